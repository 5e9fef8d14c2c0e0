#pragma once

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KLANGORN_GAIN_LANES_SSE2 1
#else
 #define KLANGORN_GAIN_LANES_SSE2 0
#endif

/** Natural logarithms and exponentials of a few values side by side, for gain computers that run
    several bands at once: two doubles (or four floats) per SSE2 register instead of one library
    call each. The double functions agree with the C library's within a few units in the last
    place; the float logarithm within about 1e-7, which is what a level display needs. Arguments
    must be positive normal numbers (log) or within ±700 (exp); callers clamp. Real-time safe.
*/
namespace VGainLaneMath
{
constexpr double ln2High = 6.93147180369123816490e-01;   // ln 2 split so that e · ln2High is exact
constexpr double ln2Low = 1.90821492927058770002e-10;
constexpr double log2OfE = 1.44269504088896338700e+00;
constexpr double sqrt2 = 1.41421356237309504880;

#if KLANGORN_GAIN_LANES_SSE2
/** The polynomial with coefficients c (highest power first) at x, by Horner's scheme, unrolled. */
inline __m128d horner (__m128d, __m128d p) noexcept { return p; }
template <typename... Rest>
inline __m128d horner (__m128d x, __m128d p, double next, Rest... rest) noexcept
{
    return horner (x, _mm_add_pd (_mm_mul_pd (p, x), _mm_set1_pd (next)), rest...);
}
inline __m128 horner (__m128, __m128 p) noexcept { return p; }
template <typename... Rest>
inline __m128 horner (__m128 x, __m128 p, float next, Rest... rest) noexcept
{
    return horner (x, _mm_add_ps (_mm_mul_ps (p, x), _mm_set1_ps (next)), rest...);
}

/** ln of two positive normal doubles. */
inline __m128d logDoubleLanes (__m128d x) noexcept
{
    const __m128i bits = _mm_castpd_si128 (x);
    // Exponent and mantissa: x = m · 2^e with m in [1, 2), then m folded into [sqrt2 / 2, sqrt2).
    const __m128i biased = _mm_srli_epi64 (bits, 52);
    __m128d e = _mm_sub_pd (_mm_cvtepi32_pd (_mm_shuffle_epi32 (biased, _MM_SHUFFLE (3, 3, 2, 0))), _mm_set1_pd (1023.0));
    const __m128i mantissaMask = _mm_set_epi32 (0x000FFFFF, -1, 0x000FFFFF, -1);
    const __m128i one = _mm_set_epi32 (0x3FF00000, 0, 0x3FF00000, 0);
    __m128d m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, mantissaMask), one));
    const __m128d above = _mm_cmpgt_pd (m, _mm_set1_pd (sqrt2));
    m = _mm_sub_pd (m, _mm_and_pd (above, _mm_mul_pd (m, _mm_set1_pd (0.5))));
    e = _mm_add_pd (e, _mm_and_pd (above, _mm_set1_pd (1.0)));

    // ln m = 2 atanh (s) with s = (m - 1) / (m + 1), |s| < 0.172: the odd series to s^19.
    const __m128d s = _mm_div_pd (_mm_sub_pd (m, _mm_set1_pd (1.0)), _mm_add_pd (m, _mm_set1_pd (1.0)));
    const __m128d z = _mm_mul_pd (s, s);
    const __m128d p = horner (z, _mm_set1_pd (1.0 / 19.0), 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0,
                              1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0);
    const __m128d lnM = _mm_mul_pd (_mm_add_pd (s, s), p);
    return _mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (ln2High)), _mm_add_pd (lnM, _mm_mul_pd (e, _mm_set1_pd (ln2Low))));
}

/** 2^(j / 32) for j = 0..31, each correctly rounded. */
alignas (16) constexpr double exp2Steps[32] = {
    1.0, 1.0218971486541166, 1.0442737824274138, 1.0671404006768237,
    1.0905077326652577, 1.1143867425958924, 1.1387886347566916, 1.1637248587775775,
    1.189207115002721, 1.215247359980469, 1.241857812073484, 1.2690509571917332,
    1.2968395546510096, 1.3252366431597413, 1.3542555469368927, 1.383909881963832,
    1.4142135623730951, 1.4451808069770467, 1.4768261459394993, 1.5091644275934228,
    1.5422108254079407, 1.5759808451078865, 1.6104903319492543, 1.645755478153965,
    1.681792830507429, 1.718619298122478, 1.7562521603732995, 1.7947090750031072,
    1.8340080864093424, 1.8741676341103, 1.9152065613971474, 1.9571441241754002
};

/** e^x of two doubles within ±700. */
inline __m128d expDoubleLanes (__m128d x) noexcept
{
    // x = (32 n + j) ln 2 / 32 + r with |r| <= ln 2 / 64: e^x = 2^n · 2^(j / 32) · e^r, e^r by its
    // Taylor series to r^6.
    const __m128i k = _mm_cvtpd_epi32 (_mm_mul_pd (x, _mm_set1_pd (32.0 * log2OfE)));
    const __m128d kd = _mm_cvtepi32_pd (k);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (kd, _mm_set1_pd (ln2High / 32.0))),
                                  _mm_mul_pd (kd, _mm_set1_pd (ln2Low / 32.0)));
    const __m128d p = horner (r, _mm_set1_pd (1.0 / 720.0), 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 1.0 / 2.0, 1.0, 1.0);

    const __m128i j = _mm_and_si128 (k, _mm_set1_epi32 (31));
    const __m128d steps = _mm_set_pd (exp2Steps[_mm_cvtsi128_si32 (_mm_shuffle_epi32 (j, _MM_SHUFFLE (1, 1, 1, 1)))],
                                      exp2Steps[_mm_cvtsi128_si32 (j)]);
    const __m128i biased = _mm_add_epi32 (_mm_srai_epi32 (k, 5), _mm_set1_epi32 (1023));
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52));
    return _mm_mul_pd (_mm_mul_pd (p, steps), scale);
}

/** ln of four positive normal floats. */
inline __m128 logFloatLanes (__m128 x) noexcept
{
    const __m128i bits = _mm_castps_si128 (x);
    __m128 e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)));
    __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF)), _mm_set1_epi32 (0x3F800000)));
    const __m128 above = _mm_cmpgt_ps (m, _mm_set1_ps ((float) sqrt2));
    m = _mm_sub_ps (m, _mm_and_ps (above, _mm_mul_ps (m, _mm_set1_ps (0.5f))));
    e = _mm_add_ps (e, _mm_and_ps (above, _mm_set1_ps (1.0f)));

    const __m128 s = _mm_div_ps (_mm_sub_ps (m, _mm_set1_ps (1.0f)), _mm_add_ps (m, _mm_set1_ps (1.0f)));
    const __m128 z = _mm_mul_ps (s, s);
    const __m128 p = horner (z, _mm_set1_ps (1.0f / 9.0f), 1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f, 1.0f);
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (s, s), p), _mm_mul_ps (e, _mm_set1_ps ((float) (ln2High + ln2Low))));
}
#endif

/** n rounded up to what the in-place functions take: a multiple of 4. */
constexpr int roundUpToLanes (int n) noexcept { return (n + 3) & ~3; }

/** ln of n doubles in place; n a multiple of 4 (roundUpToLanes). */
inline void logInPlace (double* values, int n) noexcept
{
#if KLANGORN_GAIN_LANES_SSE2
    for (int i = 0; i < n; i += 2)
        _mm_storeu_pd (values + i, logDoubleLanes (_mm_loadu_pd (values + i)));
#else
    for (int i = 0; i < n; ++i)
        values[i] = std::log (values[i]);
#endif
}

/** e^x of n doubles in place; n a multiple of 4. */
inline void expInPlace (double* values, int n) noexcept
{
#if KLANGORN_GAIN_LANES_SSE2
    for (int i = 0; i < n; i += 2)
        _mm_storeu_pd (values + i, expDoubleLanes (_mm_loadu_pd (values + i)));
#else
    for (int i = 0; i < n; ++i)
        values[i] = std::exp (values[i]);
#endif
}

/** ln of n floats in place; n a multiple of 4. */
inline void logInPlace (float* values, int n) noexcept
{
#if KLANGORN_GAIN_LANES_SSE2
    for (int i = 0; i < n; i += 4)
        _mm_storeu_ps (values + i, logFloatLanes (_mm_loadu_ps (values + i)));
#else
    for (int i = 0; i < n; ++i)
        values[i] = std::log (values[i]);
#endif
}
} // namespace VGainLaneMath
