#include "dsp/RunningQuantile.h"

#include "dsp/MirrorIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr std::size_t lanes = 4;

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
    // p: where the leaving key stands (its first copy); q: the keys below the entering one. The
    // padding is never below a key, so it is not counted.
    std::int32_t* const s = sorted.data();
    const auto padded = sorted.size();
    std::ptrdiff_t p = 0, q = 0;
#if defined(__SSE2__)
    const __m128i l = _mm_set1_epi32 (leaving), e = _mm_set1_epi32 (entering);
    __m128i belowLeaving = _mm_setzero_si128(), belowEntering = _mm_setzero_si128();
    for (std::size_t j = 0; j < padded; j += lanes)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + j));
        // A comparison's lanes are -1 where true: subtracting counts them.
        belowLeaving = _mm_sub_epi32 (belowLeaving, _mm_cmplt_epi32 (v, l));
        belowEntering = _mm_sub_epi32 (belowEntering, _mm_cmplt_epi32 (v, e));
    }
    alignas (16) std::int32_t counts[2][lanes];
    _mm_store_si128 (reinterpret_cast<__m128i*> (counts[0]), belowLeaving);
    _mm_store_si128 (reinterpret_cast<__m128i*> (counts[1]), belowEntering);
    p = counts[0][0] + counts[0][1] + counts[0][2] + counts[0][3];
    q = counts[1][0] + counts[1][1] + counts[1][2] + counts[1][3];
#else
    for (std::size_t j = 0; j < padded; ++j)
    {
        p += s[j] < leaving ? 1 : 0;
        q += s[j] < entering ? 1 : 0;
    }
#endif

    if (q > p)
    {
        // The keys between the two places move down over the leaving one.
        std::memmove (s + p, s + p + 1, (size_t) (q - 1 - p) * sizeof (std::int32_t));
        s[q - 1] = entering;
    }
    else
    {
        std::memmove (s + q + 1, s + q, (size_t) (p - q) * sizeof (std::int32_t));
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
