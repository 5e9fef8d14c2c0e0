#include "dsp/RunningQuantile.h"

#include "dsp/MirrorIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
 #define KLANGORN_QUANTILE_X86 1
 #include <immintrin.h>
#else
 #define KLANGORN_QUANTILE_X86 0
#endif

namespace Orbalune::SignalProcessing
{
namespace
{
// The sorted keys are padded to whole vectors of the widest version.
constexpr std::size_t lanes = 8;

/** How many of the sorted keys (padded with the largest key) lie below each of two keys. */
struct Counts
{
    std::ptrdiff_t belowLeaving, belowEntering;
};
using CountFunction = Counts (*) (const std::int32_t* sorted, std::size_t padded, std::int32_t leaving, std::int32_t entering) noexcept;

Counts countPortable (const std::int32_t* s, std::size_t padded, std::int32_t leaving, std::int32_t entering) noexcept
{
    Counts counts { 0, 0 };
    for (std::size_t j = 0; j < padded; ++j)
    {
        counts.belowLeaving += s[j] < leaving ? 1 : 0;
        counts.belowEntering += s[j] < entering ? 1 : 0;
    }
    return counts;
}

#if KLANGORN_QUANTILE_X86
inline std::ptrdiff_t sumOfLanes (__m128i v) noexcept
{
    v = _mm_add_epi32 (v, _mm_shuffle_epi32 (v, _MM_SHUFFLE (1, 0, 3, 2)));
    v = _mm_add_epi32 (v, _mm_shuffle_epi32 (v, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtsi128_si32 (v);
}

Counts countSse2 (const std::int32_t* s, std::size_t padded, std::int32_t leaving, std::int32_t entering) noexcept
{
    const __m128i l = _mm_set1_epi32 (leaving), e = _mm_set1_epi32 (entering);
    __m128i belowLeaving = _mm_setzero_si128(), belowEntering = _mm_setzero_si128();
    for (std::size_t j = 0; j < padded; j += 4)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + j));
        // A comparison's lanes are -1 where true: subtracting counts them.
        belowLeaving = _mm_sub_epi32 (belowLeaving, _mm_cmplt_epi32 (v, l));
        belowEntering = _mm_sub_epi32 (belowEntering, _mm_cmplt_epi32 (v, e));
    }
    return { sumOfLanes (belowLeaving), sumOfLanes (belowEntering) };
}

__attribute__ ((target ("avx2"))) Counts countAvx2 (const std::int32_t* s, std::size_t padded, std::int32_t leaving, std::int32_t entering) noexcept
{
    const __m256i l = _mm256_set1_epi32 (leaving), e = _mm256_set1_epi32 (entering);
    __m256i belowLeaving = _mm256_setzero_si256(), belowEntering = _mm256_setzero_si256();
    for (std::size_t j = 0; j < padded; j += 8)
    {
        const __m256i v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (s + j));
        belowLeaving = _mm256_sub_epi32 (belowLeaving, _mm256_cmpgt_epi32 (l, v));
        belowEntering = _mm256_sub_epi32 (belowEntering, _mm256_cmpgt_epi32 (e, v));
    }
    return { sumOfLanes (_mm_add_epi32 (_mm256_castsi256_si128 (belowLeaving), _mm256_extracti128_si256 (belowLeaving, 1))),
             sumOfLanes (_mm_add_epi32 (_mm256_castsi256_si128 (belowEntering), _mm256_extracti128_si256 (belowEntering, 1))) };
}

CountFunction bestCount() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? countAvx2 : countSse2;
}
#else
CountFunction bestCount() noexcept
{
    return countPortable;
}
#endif

// The widest version this processor runs, chosen once.
const CountFunction count = bestCount();

/** Moves s[from + 1 ... to] one place down (from < to), without a library call for these short runs. */
inline void shiftDown (std::int32_t* s, std::ptrdiff_t from, std::ptrdiff_t to) noexcept
{
    auto i = from;
#if KLANGORN_QUANTILE_X86
    for (; i + 4 <= to; i += 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (s + i), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i + 1)));
#endif
    for (; i < to; ++i)
        s[i] = s[i + 1];
}

/** Moves s[to ... from - 1] one place up (to < from). */
inline void shiftUp (std::int32_t* s, std::ptrdiff_t from, std::ptrdiff_t to) noexcept
{
    auto i = from;
#if KLANGORN_QUANTILE_X86
    for (; i - 4 >= to; i -= 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (s + i - 3), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i - 4)));
#endif
    for (; i > to; --i)
        s[i] = s[i - 1];
}

/** The float's bits as a signed key of the same order: the negatives' magnitudes reversed. */
inline std::int32_t keyOf (float x) noexcept
{
    const float v = x + 0.0f; // -0 to +0
    std::int32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits >= 0 ? bits : bits ^ 0x7fffffff;
}

inline float valueOf (std::int32_t key) noexcept
{
    const std::int32_t bits = key >= 0 ? key : key ^ 0x7fffffff;
    float v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}
} // namespace

RunningQuantile::RunningQuantile (std::uint64_t windowLength)
    : k (std::max<std::uint64_t> (windowLength, 1)),
      window ((size_t) k, 0),
      sorted ((size_t) ((k + lanes - 1) / lanes * lanes), std::numeric_limits<std::int32_t>::max())
{
}

Eigen::VectorXf RunningQuantile::filter (const Eigen::VectorXf& x, float quantile)
{
    Eigen::VectorXf y (x.size());
    filter (x, quantile, y);
    return y;
}

void RunningQuantile::replace (std::int32_t leaving, std::int32_t entering) noexcept
{
    // p: where the leaving key stands (its first copy); q: the keys below the entering one.
    std::int32_t* const s = sorted.data();
    const auto counts = count (s, sorted.size(), leaving, entering);
    const auto p = counts.belowLeaving, q = counts.belowEntering;
    if (q > p)
    {
        // The keys between the two places move down over the leaving one.
        shiftDown (s, p, q - 1);
        s[q - 1] = entering;
    }
    else
    {
        shiftUp (s, p, q);
        s[q] = entering;
    }
}

void RunningQuantile::filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y)
{
    const auto n = std::int64_t (x.size());
    if (y.size() != x.size())
        y.resize (x.size());
    if (n == 0)
        return;

    const int size = int (k);
    const int rank = std::clamp (int (float (size) * quantile), 0, size - 1);
    const auto half = std::int64_t (k / 2);
    const float* const in = x.data();
    auto at = [in, n] (std::int64_t j) { return in[mirrorIndex (j, n)]; };

    // Slot s holds the window's key at positions congruent to s mod k, starting at -half.
    for (int j = 0; j < size; ++j)
        window[(size_t) j] = keyOf (at (j - half));
    std::copy (window.begin(), window.end(), sorted.begin());
    std::sort (sorted.begin(), sorted.begin() + size);
    y[0] = valueOf (sorted[(size_t) rank]);

    int slot = 0; // where the key leaving the window sits
    for (std::int64_t i = 1; i < n; ++i)
    {
        const std::int32_t entering = keyOf (at (i - half + size - 1));
        replace (window[(size_t) slot], entering);
        window[(size_t) slot] = entering;
        slot = slot + 1 == size ? 0 : slot + 1;
        y[i] = valueOf (sorted[(size_t) rank]);
    }
}
} // namespace Orbalune::SignalProcessing
