/*
 * Computes the dot product of two float arrays in a portable, an SSE2 and an AVX version, and best
 * picks one for the running processor. All three spread the products over 32 partial sums and fold
 * them in the same order, at distances 16, 8, 4, 2 and 1. Float addition is not associative, so
 * changing the grouping in one version alone can make its results differ from the others.
 */
#include "dsp/PhaseDotProduct.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
 // GCC or Clang is required because the code uses their target attribute and processor query
 // builtins.
 #define KLANGORN_PHASE_DOT_X86 1
 #include <immintrin.h>
#else
 #define KLANGORN_PHASE_DOT_X86 0
#endif

namespace Orbalune::SignalProcessing::Resample::PhaseDotProduct
{
// The vector versions handle a remainder as exactly one block of 16, so length must be a multiple
// of 16; a length of 40 would make them read up to element 47.
static_assert (lengthStep == 16, "the versions below add 16 products per step");

float dotPortable (const float* a, const float* b, int length) noexcept
{
    float sums[32] = {};
    for (int i = 0; i < length; ++i)
    {
        const float product = a[i] * b[i];
        // Product 35 goes to sum 3, the lane it has in the vector versions.
        sums[i & 31] = sums[i & 31] + product;
    }
    // Each pass adds the upper half onto the lower half, leaving the total in sums[0]; a length of
    // zero gives 0.
    for (int width = 16; width >= 1; width /= 2)
        for (int k = 0; k < width; ++k)
            sums[k] = sums[k] + sums[k + width];
    return sums[0];
}

#if KLANGORN_PHASE_DOT_X86

namespace
{
/** The last three folds of the 4 partial sums left in v (k with k + 2, then with k + 1). */
inline float foldFour (__m128 v) noexcept
{
    const __m128 w = _mm_add_ps (v, _mm_movehl_ps (v, v));
    // For v = (1, 2, 3, 4) the low lanes of w are 4 and 6, and the result is 10.
    return _mm_cvtss_f32 (_mm_add_ss (w, _mm_shuffle_ps (w, w, 1)));
}

// The loads are unaligned, so neither array needs any alignment.
inline __m128 mulAdd (__m128 sum, const float* a, const float* b) noexcept
{
    return _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (a), _mm_loadu_ps (b)));
}

__attribute__ ((target ("avx"))) inline __m256 mulAdd (__m256 sum, const float* a, const float* b) noexcept
{
    return _mm256_add_ps (sum, _mm256_mul_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b)));
}
} // namespace

float dotSse2 (const float* a, const float* b, int length) noexcept
{
    // s0 holds partial sums 0..3, s1 4..7, ... s7 28..31.
    __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    int i = 0;
    for (; i + 32 <= length; i += 32)
    {
        s0 = mulAdd (s0, a + i, b + i);
        s1 = mulAdd (s1, a + i + 4, b + i + 4);
        s2 = mulAdd (s2, a + i + 8, b + i + 8);
        s3 = mulAdd (s3, a + i + 12, b + i + 12);
        s4 = mulAdd (s4, a + i + 16, b + i + 16);
        s5 = mulAdd (s5, a + i + 20, b + i + 20);
        s6 = mulAdd (s6, a + i + 24, b + i + 24);
        s7 = mulAdd (s7, a + i + 28, b + i + 28);
    }
    // The last 16 products belong to sums 0..15, so s4 to s7 stay as they are.
    if (i < length)
    {
        s0 = mulAdd (s0, a + i, b + i);
        s1 = mulAdd (s1, a + i + 4, b + i + 4);
        s2 = mulAdd (s2, a + i + 8, b + i + 8);
        s3 = mulAdd (s3, a + i + 12, b + i + 12);
    }
    const __m128 t0 = _mm_add_ps (s0, s4), t1 = _mm_add_ps (s1, s5); // k + 16
    const __m128 t2 = _mm_add_ps (s2, s6), t3 = _mm_add_ps (s3, s7);
    const __m128 u0 = _mm_add_ps (t0, t2), u1 = _mm_add_ps (t1, t3); // k + 8
    return foldFour (_mm_add_ps (u0, u1));                            // k + 4, k + 2, k + 1
}

// The attribute enables AVX for this function alone, so it may be called only where hasAvx returns
// true.
__attribute__ ((target ("avx"))) float dotAvx (const float* a, const float* b, int length) noexcept
{
    // s0 holds partial sums 0..7, s1 8..15, s2 16..23, s3 24..31.
    __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 32 <= length; i += 32)
    {
        s0 = mulAdd (s0, a + i, b + i);
        s1 = mulAdd (s1, a + i + 8, b + i + 8);
        s2 = mulAdd (s2, a + i + 16, b + i + 16);
        s3 = mulAdd (s3, a + i + 24, b + i + 24);
    }
    if (i < length)
    {
        s0 = mulAdd (s0, a + i, b + i);
        s1 = mulAdd (s1, a + i + 8, b + i + 8);
    }
    const __m256 u = _mm256_add_ps (_mm256_add_ps (s0, s2), _mm256_add_ps (s1, s3)); // k + 16, k + 8
    const __m128 v = _mm_add_ps (_mm256_castps256_ps128 (u), _mm256_extractf128_ps (u, 1)); // k + 4
    return foldFour (v);
}

// The enclosing condition already requires SSE2 at compile time, so no query is needed.
bool hasSse2() noexcept
{
    return true;
}

bool hasAvx() noexcept
{
    // Prepares the processor data, so the query also works during static initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

#else

// Other targets keep the same functions, forwarding to the portable version, and both queries
// report false.
float dotSse2 (const float* a, const float* b, int length) noexcept { return dotPortable (a, b, length); }
float dotAvx (const float* a, const float* b, int length) noexcept { return dotPortable (a, b, length); }
bool hasSse2() noexcept { return false; }
bool hasAvx() noexcept { return false; }

#endif

// The choice is made once, on the first call, and the static's initialisation is thread-safe;
// later calls return the stored pointer.
Function best() noexcept
{
    static const Function chosen = hasAvx() ? dotAvx : hasSse2() ? dotSse2 : dotPortable;
    return chosen;
}
} // namespace Orbalune::SignalProcessing::Resample::PhaseDotProduct
