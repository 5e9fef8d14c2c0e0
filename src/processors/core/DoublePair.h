#pragma once

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KLANGORN_DOUBLE_PAIR_SSE2 1
#else
 #define KLANGORN_DOUBLE_PAIR_SSE2 0
#endif

/** Two doubles that take the same arithmetic side by side, for running two channels (or two bands)
    of the same filter at once. Each lane gets exactly the operations, in the same order, that
    scalar double code gives it, so the results are identical bit for bit; with SSE2 (both of
    our targets) a pair is one register. Real-time safe.
*/
struct DoublePair
{
#if KLANGORN_DOUBLE_PAIR_SSE2
    __m128d v;

    static DoublePair of (double lane0, double lane1) noexcept { return { _mm_set_pd (lane1, lane0) }; }
    static DoublePair both (double value) noexcept              { return { _mm_set1_pd (value) }; }
    static DoublePair load (const double* lanes) noexcept       { return { _mm_loadu_pd (lanes) }; }
    void store (double* lanes) const noexcept                   { _mm_storeu_pd (lanes, v); }
    void store (double& lane0, double& lane1) const noexcept    { _mm_storel_pd (&lane0, v); _mm_storeh_pd (&lane1, v); }
    double lane0() const noexcept                               { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept                               { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    /** Each lane rounded to single precision and back, as (double) (float) x. */
    friend DoublePair roundedToFloat (DoublePair a) noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (a.v)) }; }
#else
    double a, b;

    static DoublePair of (double lane0, double lane1) noexcept { return { lane0, lane1 }; }
    static DoublePair both (double value) noexcept              { return { value, value }; }
    static DoublePair load (const double* lanes) noexcept       { return { lanes[0], lanes[1] }; }
    void store (double* lanes) const noexcept                   { lanes[0] = a; lanes[1] = b; }
    void store (double& lane0, double& lane1) const noexcept    { lane0 = a; lane1 = b; }
    double lane0() const noexcept                               { return a; }
    double lane1() const noexcept                               { return b; }

    friend DoublePair operator+ (DoublePair x, DoublePair y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend DoublePair operator- (DoublePair x, DoublePair y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend DoublePair operator* (DoublePair x, DoublePair y) noexcept { return { x.a * y.a, x.b * y.b }; }
    friend DoublePair roundedToFloat (DoublePair x) noexcept { return { (double) (float) x.a, (double) (float) x.b }; }
#endif
};

/** The scalar counterpart, so one template serves one lane or two. */
inline double roundedToFloat (double x) noexcept { return (double) (float) x; }
