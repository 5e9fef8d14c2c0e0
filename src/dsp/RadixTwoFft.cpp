#include "dsp/RadixTwoFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace Orbalune::SignalProcessing
{
namespace
{
/** The butterflies of one pass with stride s and twiddle w = wr + i wi (conjugated when
    inverse): a = x[q + s p], b = x[q + s (p + m)] give y[q + 2 s p] = a + b and
    y[q + s (2 p + 1)] = (a - b) w, for q < s and p < m. */
template <typename T>
void scalarPass (std::uint64_t m, std::uint64_t s, const T* wr, const T* wi, T sign,
                 const T* xr, const T* xi, T* yr, T* yi) noexcept
{
    for (std::uint64_t p = 0; p < m; ++p)
    {
        const T cr = wr[p], ci = sign * wi[p];
        for (std::uint64_t q = 0; q < s; ++q)
        {
            const auto a = q + s * p, b = a + s * m;
            const T ar = xr[a], ai = xi[a], br = xr[b], bi = xi[b];
            const T dr = ar - br, di = ai - bi;
            const auto sum = q + 2 * s * p, difference = sum + s;
            yr[sum] = ar + br;
            yi[sum] = ai + bi;
            yr[difference] = dr * cr - di * ci;
            yi[difference] = dr * ci + di * cr;
        }
    }
}

/** Whether vectorPass runs this pass four butterflies at a time (else it is scalarPass). */
template <typename T>
bool hasVectorPass (std::uint64_t, std::uint64_t) noexcept
{
    return false;
}

template <typename T>
void vectorPass (std::uint64_t m, std::uint64_t s, const T* wr, const T* wi, T sign,
                 const T* xr, const T* xi, T* yr, T* yi) noexcept
{
    scalarPass (m, s, wr, wi, sign, xr, xi, yr, yi);
}

#if defined(__SSE2__)
template <>
bool hasVectorPass<float> (std::uint64_t m, std::uint64_t s) noexcept
{
    return s >= 4 || m % 4 == 0;
}

/** The butterflies (a - b) w and a + b of four lanes. */
struct Butterflies
{
    __m128 sumRe, sumIm, differenceRe, differenceIm;
};

inline Butterflies butterflies (__m128 are, __m128 aim, __m128 bre, __m128 bim, __m128 cr, __m128 ci) noexcept
{
    const __m128 xre = _mm_sub_ps (are, bre), xim = _mm_sub_ps (aim, bim);
    return { _mm_add_ps (are, bre), _mm_add_ps (aim, bim),
             _mm_sub_ps (_mm_mul_ps (xre, cr), _mm_mul_ps (xim, ci)),
             _mm_add_ps (_mm_mul_ps (xre, ci), _mm_mul_ps (xim, cr)) };
}

template <>
void vectorPass<float> (std::uint64_t m, std::uint64_t s, const float* wr, const float* wi, float sign,
                        const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    const __m128 signs = _mm_set1_ps (sign);
    if (s == 1)
    {
        // Lanes p ... p + 3; the sums and differences interleave into y[2 p ...].
        for (std::uint64_t p = 0; p < m; p += 4)
        {
            const __m128 cr = _mm_loadu_ps (wr + p), ci = _mm_mul_ps (signs, _mm_loadu_ps (wi + p));
            const auto f = butterflies (_mm_loadu_ps (xr + p), _mm_loadu_ps (xi + p),
                                        _mm_loadu_ps (xr + p + m), _mm_loadu_ps (xi + p + m), cr, ci);
            _mm_storeu_ps (yr + 2 * p, _mm_unpacklo_ps (f.sumRe, f.differenceRe));
            _mm_storeu_ps (yr + 2 * p + 4, _mm_unpackhi_ps (f.sumRe, f.differenceRe));
            _mm_storeu_ps (yi + 2 * p, _mm_unpacklo_ps (f.sumIm, f.differenceIm));
            _mm_storeu_ps (yi + 2 * p + 4, _mm_unpackhi_ps (f.sumIm, f.differenceIm));
        }
        return;
    }
    if (s == 2)
    {
        // Lanes (p, 0), (p, 1), (p + 1, 0), (p + 1, 1): x[2 p ...] and x[2 p + 2 m ...].
        for (std::uint64_t p = 0; p < m; p += 2)
        {
            const __m128 cr = _mm_setr_ps (wr[p], wr[p], wr[p + 1], wr[p + 1]);
            const __m128 ci = _mm_mul_ps (signs, _mm_setr_ps (wi[p], wi[p], wi[p + 1], wi[p + 1]));
            const auto f = butterflies (_mm_loadu_ps (xr + 2 * p), _mm_loadu_ps (xi + 2 * p),
                                        _mm_loadu_ps (xr + 2 * p + 2 * m), _mm_loadu_ps (xi + 2 * p + 2 * m), cr, ci);
            _mm_storeu_ps (yr + 4 * p, _mm_movelh_ps (f.sumRe, f.differenceRe));
            _mm_storeu_ps (yr + 4 * p + 4, _mm_movehl_ps (f.differenceRe, f.sumRe));
            _mm_storeu_ps (yi + 4 * p, _mm_movelh_ps (f.sumIm, f.differenceIm));
            _mm_storeu_ps (yi + 4 * p + 4, _mm_movehl_ps (f.differenceIm, f.sumIm));
        }
        return;
    }

    // s is a multiple of 4: the four butterflies q ... q + 3 share the twiddle of p.
    for (std::uint64_t p = 0; p < m; ++p)
    {
        const __m128 cr = _mm_set1_ps (wr[p]), ci = _mm_set1_ps (sign * wi[p]);
        const float* ar = xr + s * p;
        const float* ai = xi + s * p;
        const float* br = ar + s * m;
        const float* bi = ai + s * m;
        float* sr = yr + 2 * s * p;
        float* si = yi + 2 * s * p;
        float* dr = sr + s;
        float* di = si + s;
        for (std::uint64_t q = 0; q < s; q += 4)
        {
            const auto f = butterflies (_mm_loadu_ps (ar + q), _mm_loadu_ps (ai + q),
                                        _mm_loadu_ps (br + q), _mm_loadu_ps (bi + q), cr, ci);
            _mm_storeu_ps (sr + q, f.sumRe);
            _mm_storeu_ps (si + q, f.sumIm);
            _mm_storeu_ps (dr + q, f.differenceRe);
            _mm_storeu_ps (di + q, f.differenceIm);
        }
    }
}
#endif
} // namespace

template <typename T>
RadixTwoFft<T>::RadixTwoFft (std::uint64_t length)
    : size (std::max<std::uint64_t> (length, 1))
{
    twiddleRe.reserve (size);
    twiddleIm.reserve (size);
    for (std::uint64_t n = size; n >= 2; n /= 2)
        for (std::uint64_t p = 0; p < n / 2; ++p)
        {
            const double phase = -2.0 * 3.14159265358979323846 * double (p) / double (n);
            twiddleRe.push_back (T (std::cos (phase)));
            twiddleIm.push_back (T (std::sin (phase)));
        }
}

template <typename T>
void RadixTwoFft<T>::transform (T* re, T* im, T* workRe, T* workIm, bool inverse) const noexcept
{
    int passes = 0;
    for (std::uint64_t n = size; n >= 2; n /= 2)
        ++passes;
    if (passes == 0)
        return;

    // The last pass must write into re/im: with an odd number of passes start from a copy.
    T *xr = re, *xi = im, *yr = workRe, *yi = workIm;
    if (passes % 2 == 1)
    {
        std::copy (re, re + size, workRe);
        std::copy (im, im + size, workIm);
        std::swap (xr, yr);
        std::swap (xi, yi);
    }

    const T sign = inverse ? T (-1) : T (1);
    std::uint64_t offset = 0, s = 1;
    for (std::uint64_t n = size; n >= 2; n /= 2, s *= 2)
    {
        const auto m = n / 2;
        const T* wr = twiddleRe.data() + offset;
        const T* wi = twiddleIm.data() + offset;
        if (hasVectorPass<T> (m, s))
            vectorPass (m, s, wr, wi, sign, xr, xi, yr, yi);
        else
            scalarPass (m, s, wr, wi, sign, xr, xi, yr, yi);
        offset += m;
        std::swap (xr, yr);
        std::swap (xi, yi);
    }
}

template class RadixTwoFft<float>;
template class RadixTwoFft<double>;
} // namespace Orbalune::SignalProcessing
