/*
 * Builds digital IIR filters as zeros, poles and a gain in decibels. A call to designIirFilter or
 * to a named wrapper goes to one of four routines by kind, which warps the edges, estimates the
 * order if the spec gives a negative one, and writes an analog prototype into result. A frequency
 * transform then moves that prototype to the wanted band in scratch, and bilinearTransform writes
 * the digital filter back into result, so the two records must be distinct. Each transform maps
 * the roots and moves the constant factors of its substitution into the gain, working from the
 * untouched input record.
 */
#include "dsp/IirDesign.h"

#include "dsp/AnalogPrototypes.h"
#include "dsp/EllipticFunctions.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace
{
// designIirFilter casts (designType - 7) / 4 to this type, so the order of the enumerators is part
// of the design numbering.
enum class Family { butterworth, chebyshev1, chebyshev2, elliptic };

template <typename T> T pi() { return T (3.14159265358979323846); }

/** The bilinear transform's frequency warping at sampling rate 2. */
template <typename T> T warp (T f) { return T (4) * std::tan (pi<T>() * f / T (2)); }

// A value of zero gives minus infinity, so the gain sums below need every root to differ from its
// reference point.
template <typename T> T decibelsOf (const std::complex<T>& value) { return T (20) * std::log10 (std::abs (value)); }

// For low- and high-pass designs x is how far the stop edge lies beyond the pass edge once the
// latter is scaled to 1: a ratio of 1.57 gives 0.57. Band designs pass half of such a distance.
// Both Chebyshev families share one estimate.
template <typename T>
int estimateOrder (Family family, T x, const IirDesignSpec<T>& spec)
{
    const T ripple = spec.passRippleDecibels, attenuation = spec.stopAttenuationDecibels;

    switch (family)
    {
        case Family::butterworth: return (int) butterworthOrder (x, ripple, attenuation);
        case Family::chebyshev1:
        case Family::chebyshev2:  return (int) chebyshevOrder (x, ripple, attenuation);
        case Family::elliptic:    return (int) ellipticOrder (x, ripple, attenuation);
    }

    // Reached only by a value outside the four enumerators.
    return 0;
}

template <typename T>
void prototype (Family family, int order, const IirDesignSpec<T>& spec, ZeroPoleGain<T>& result)
{
    const T ripple = spec.passRippleDecibels, attenuation = spec.stopAttenuationDecibels;
    const T g = spec.referenceGainDecibels, g0 = spec.stopGainDecibels;

    switch (family)
    {
        case Family::butterworth: butterworthPrototype (result, order, ripple, g, g0); return;
        case Family::chebyshev1:  chebyshev1Prototype (result, order, ripple, g, g0); return;
        case Family::chebyshev2:  chebyshev2Prototype (result, order, ripple, attenuation, g, g0); return;
        case Family::elliptic:    ellipticPrototype (result, order, ripple, attenuation, g, g0); return;
    }

    // For a value outside the enumerators the record is emptied, so that an earlier design is not
    // handed on to the transforms.
    result.clear();
}

// Takes the spec by value because it replaces it with the output of normaliseShelvingSpec; the
// other three kinds use the spec as passed.
template <typename T>
void designLowPass (Family family, T cutoff, IirDesignSpec<T> spec, ZeroPoleGain<T>& result, ZeroPoleGain<T>& scratch)
{
    spec = normaliseShelvingSpec (spec);
    const T w = warp (cutoff);
    int order = spec.order;

    if (order < 0)
    {
        // The transition is a fraction of the cutoff: 0.2 with a ratio of 0.5 puts the stop edge
        // at 0.3. The cap holds it at half the sample rate.
        const T stopEdge = std::min ((T (1) + spec.transitionRatio) * cutoff, T (1));
        // The ratio is taken between warped edges, since the prototype is analog: for 0.2 and 0.3
        // it is 2.04 / 1.30, which passes about 0.57.
        order = estimateOrder (family, warp (stopEdge) / w - T (1), spec);
    }

    prototype (family, order, spec, result);
    lowPassToLowPass (result, w, scratch);
    bilinearTransform (scratch, T (2), result);
}

template <typename T>
void designHighPass (Family family, T cutoff, const IirDesignSpec<T>& spec, ZeroPoleGain<T>& result,
                     ZeroPoleGain<T>& scratch)
{
    const T w = warp (cutoff);
    int order = spec.order;

    if (order < 0)
    {
        // Here the transition is a fraction of the band above the cutoff: 0.6 with a ratio of 0.5
        // gives 0.6 - 0.4 * 0.5 = 0.4. The floor keeps the warped edge above zero, because the
        // next line divides by it.
        const T stopEdge = std::max (cutoff - (T (1) - cutoff) * spec.transitionRatio, T (1e-16));
        // The ratio is inverted against the low-pass case, as the stop edge lies below the cutoff.
        order = estimateOrder (family, w / warp (stopEdge) - T (1), spec);
    }

    prototype (family, order, spec, result);
    lowPassToHighPass (result, w, scratch);
    bilinearTransform (scratch, T (2), result);
}

/** The smaller of two ratios, or the larger when the smaller is not positive (r1 on ties). */
template <typename T> T chooseRatio (T r1, T r2)
{
    // For -2.76 and 0.76 the smaller is negative, so 0.76 is returned; for 2.90 and 0.90 the
    // smaller is used directly.
    T u = r2 < r1 ? r2 : r1;

    if (u <= T (0))
        u = r2 > r1 ? r2 : r1;

    return u;
}

template <typename T>
void designBandPass (Family family, T edgeA, T edgeB, const IirDesignSpec<T>& spec, ZeroPoleGain<T>& result,
                     ZeroPoleGain<T>& scratch)
{
    // The edges may arrive in either order; the transforms need w1 below w2.
    const T lo = std::min (edgeA, edgeB), hi = std::max (edgeA, edgeB);
    const T w1 = warp (lo), w2 = warp (hi);
    const T e = (hi - lo) * spec.transitionRatio;
    // The stop edges lie outside the pass band by e and are held within the normalised range.
    // Edges 0.2 and 0.4 with a ratio of 0.5 give 0.1 and 0.5, warped to 0.63 and 4.
    T s1 = warp (std::max (lo - e, T (1e-32)));
    T s2 = warp (std::min (hi + e, T (1)));
    const T p = w1 * w2;

    // Moves one stop edge so that s1 * s2 equals w1 * w2, the symmetry that lowPassToBandPass
    // imposes. In the example p is 3.78, so s1 rises from 0.63 to 3.78 / 4 = 0.94.
    if (p <= s1 * s1)
        s2 = p / s1;
    else
        s1 = p / s2;

    int order = spec.order;

    if (order < 0)
    {
        // (s - p / s) / (w2 - w1) is the prototype frequency that the band-pass mapping assigns to
        // s. In the example s2 gives 3.06 / 1.61 - 1 = 0.90 and s1 gives 2.90 after the absolute
        // value, so 0.45 goes to the estimate.
        const T r2 = std::abs ((s2 - p / s2) / (w2 - w1) - T (1));
        const T r1 = std::abs ((s1 - p / s1) / (w2 - w1) - T (1));
        order = estimateOrder (family, chooseRatio (r1, r2) * T (0.5), spec);
    }

    prototype (family, order, spec, result);
    lowPassToBandPass (result, w1, w2, scratch);
    bilinearTransform (scratch, T (2), result);
}

template <typename T>
void designBandStop (Family family, T edgeA, T edgeB, const IirDesignSpec<T>& spec, ZeroPoleGain<T>& result,
                     ZeroPoleGain<T>& scratch)
{
    const T lo = std::min (edgeA, edgeB), hi = std::max (edgeA, edgeB);
    const T w1 = warp (lo), w2 = warp (hi);
    const T e = (hi - lo) * spec.transitionRatio;
    // The stop edges lie inside the pass edges here, so e is added to the lower one and subtracted
    // from the upper one.
    T s1 = warp (std::max (lo + e, T (1e-32)));
    T s2 = warp (std::min (hi - e, T (1)));
    const T p = w1 * w2;

    // Widens the stop band towards s1 * s2 = w1 * w2, but only if the moved edge stays strictly
    // between its old place and the pass edge. Edges 0.6 and 0.8 with a ratio of 0.25 give s1 =
    // 6.53, s2 = 9.66 and p = 67.8, so s2 moves to 10.38, below w2 = 12.31.
    if (s1 * s1 <= p)
    {
        const T q = p / s1;
        if (s2 < q && q < w2)
            s2 = q;
    }
    else
    {
        const T q = p / s2;
        if (w1 < q && q < s1)
            s1 = q;
    }

    int order = spec.order;

    if (order < 0)
    {
        // These ratios keep their sign, unlike the band-pass ones. In the example r2 is 6.81 /
        // 3.86 - 1 = 0.76 and r1 is -2.76, so chooseRatio falls back to r2 and 0.38 is passed on.
        const T r2 = (w2 - s2 * s1 / w2) / (s2 - s1) - T (1);
        const T r1 = (w1 - s2 * s1 / w1) / (s2 - s1) - T (1);
        order = estimateOrder (family, chooseRatio (r1, r2) * T (0.5), spec);
    }

    prototype (family, order, spec, result);
    lowPassToBandStop (result, w1, w2, scratch);
    bilinearTransform (scratch, T (2), result);
}

/** Sum of 20 log10 |offset - root| over zeros minus poles, pairwise first, then the surplus. */
template <typename T>
T rootGainDecibels (const ZeroPoleGain<T>& record, std::complex<T> offset, bool negateRoots)
{
    // Without negateRoots the offset is ignored and the term is the root's own magnitude.
    auto term = [&] (const std::complex<T>& root) { return decibelsOf (negateRoots ? offset - root : root); };
    const auto common = std::min (record.zeros.size(), record.poles.size());
    T sum = 0;

    // Taking each zero together with a pole lets their terms offset each other, which keeps the
    // running sum small.
    for (size_t i = 0; i < common; ++i)
        sum += term (record.zeros[i]) - term (record.poles[i]);

    for (size_t i = common; i < record.poles.size(); ++i)
        sum -= term (record.poles[i]);

    for (size_t i = common; i < record.zeros.size(); ++i)
        sum += term (record.zeros[i]);

    return sum;
}
} // namespace

// Substitutes s / w for s, which multiplies every root by w; w must be positive for the logarithm.
template <typename T>
void lowPassToLowPass (const ZeroPoleGain<T>& prototype, T w, ZeroPoleGain<T>& result)
{
    result.assign (prototype);

    for (auto& z : result.zeros) z *= w;
    for (auto& p : result.poles) p *= w;

    // Each factor s / w - r leaves 1 / w behind, so four poles without zeros at w = 10 add 80 dB.
    // The casts to int matter because the difference is usually negative and would wrap as an
    // unsigned size.
    result.gainDecibels -= T (20) * std::log10 (w) * T ((int) prototype.zeros.size() - (int) prototype.poles.size());
}

// Substitutes w / s for s, which inverts the roots, so no prototype root may be zero.
template <typename T>
void lowPassToHighPass (const ZeroPoleGain<T>& prototype, T w, ZeroPoleGain<T>& result)
{
    result.assign (prototype);

    for (auto& z : result.zeros) z = w / z;
    for (auto& p : result.poles) p = w / p;

    // Each pole without a matching zero leaves a factor s in the numerator, that is a zero at the
    // origin.
    for (size_t i = prototype.zeros.size(); i < prototype.poles.size(); ++i)
        result.zeros.push_back ({});

    // A factor w / s - r leaves the constant r behind, so the gain needs the prototype's roots,
    // not the inverted ones.
    result.gainDecibels += rootGainDecibels (prototype, {}, false);
}

// Substitutes (s^2 + w1 w2) / (s (w2 - w1)) for s, so that each root r becomes the two solutions
// of s^2 - bw r s + p = 0.
template <typename T>
void lowPassToBandPass (const ZeroPoleGain<T>& prototype, T w1, T w2, ZeroPoleGain<T>& result)
{
    using Complex = std::complex<T>;
    // Equals w2 - w1: edges 2 and 8 give (64 - 16) / 8 = 6.
    const T bw = (w2 * w2 - w1 * w2) / w2;
    const T p = w1 * w2;

    result.clear();
    result.linearGain = prototype.linearGain;

    auto transform = [&] (const std::vector<Complex>& roots, std::vector<Complex>& out)
    {
        for (auto& r : roots)
            for (auto& x : solveQuadratic (Complex (1), -bw * r, Complex (p)))
                out.push_back (x);
    };

    transform (prototype.zeros, result.zeros);
    transform (prototype.poles, result.poles);

    // Only one zero per surplus pole goes to the origin. The remaining surplus of poles stays
    // until bilinearTransform fills it with zeros at -1.
    for (size_t i = prototype.zeros.size(); i < prototype.poles.size(); ++i)
        result.zeros.push_back ({});

    result.gainDecibels = prototype.gainDecibels
                          - T (20) * std::log10 (std::abs (bw)) * T ((int) prototype.zeros.size() - (int) prototype.poles.size());
}

// Substitutes s (w2 - w1) / (s^2 + w1 w2) for s, so that each root r becomes the two solutions of
// c r s^2 - s + c r p = 0. The edges must differ, as c divides by their distance.
template <typename T>
void lowPassToBandStop (const ZeroPoleGain<T>& prototype, T w1, T w2, ZeroPoleGain<T>& result)
{
    using Complex = std::complex<T>;
    const T p = w1 * w2;
    // Equals 1 / (w2 - w1): edges 2 and 8 give 2 / (16 - 4) = 1 / 6.
    const T c = w1 / (p - w1 * w1);

    result.clear();
    result.linearGain = prototype.linearGain;

    auto transform = [&] (const std::vector<Complex>& roots, std::vector<Complex>& out)
    {
        for (auto& r : roots)
            for (auto& x : solveQuadratic (c * r, Complex (-1), c * r * p))
                out.push_back (x);
    };

    transform (prototype.zeros, result.zeros);
    transform (prototype.poles, result.poles);

    const T centre = std::sqrt (p);

    for (size_t i = prototype.zeros.size(); i < prototype.poles.size(); ++i)
    {
        // The denominator s^2 + p of the substitution turns each surplus pole into a pair of zeros
        // on the imaginary axis, at 4 for edges 2 and 8. This pair makes the notch.
        result.zeros.push_back ({ T (0), -centre });
        result.zeros.push_back ({ T (0), centre });
    }

    result.gainDecibels = prototype.gainDecibels + rootGainDecibels (prototype, {}, false);
}

// Maps each root s to (1 + s / k) / (1 - s / k), which takes the left half plane into the unit
// circle. A root equal to k would divide by zero.
template <typename T>
void bilinearTransform (const ZeroPoleGain<T>& analog, T samplingRate, ZeroPoleGain<T>& result)
{
    using Complex = std::complex<T>;
    // With samplingRate 2 this is 4, the same factor as in warp; the two must agree or the edges
    // land at wrong frequencies.
    const T k = T (2) * samplingRate;
    result.assign (analog);

    for (auto& z : result.zeros) z = (T (1) + z / k) / (T (1) - z / k);
    for (auto& p : result.poles) p = (T (1) + p / k) / (T (1) - p / k);

    // Surplus poles mean zeros at infinity, which the mapping places at -1, half the sample rate.
    for (size_t i = analog.zeros.size(); i < analog.poles.size(); ++i)
        result.zeros.push_back (Complex (T (-1)));

    // Each factor leaves k - root behind. A pole at -4 with k = 4 moves to 0 and contributes -20
    // log10 (8) = -18.06 dB.
    result.gainDecibels += rootGainDecibels (analog, Complex (k), true);
}

template <typename T>
ZeroPoleGain<T> lowPassToLowPass (const ZeroPoleGain<T>& prototype, T w)
{
    ZeroPoleGain<T> result;
    lowPassToLowPass (prototype, w, result);
    return result;
}

template <typename T>
ZeroPoleGain<T> lowPassToHighPass (const ZeroPoleGain<T>& prototype, T w)
{
    ZeroPoleGain<T> result;
    lowPassToHighPass (prototype, w, result);
    return result;
}

template <typename T>
ZeroPoleGain<T> lowPassToBandPass (const ZeroPoleGain<T>& prototype, T w1, T w2)
{
    ZeroPoleGain<T> result;
    lowPassToBandPass (prototype, w1, w2, result);
    return result;
}

template <typename T>
ZeroPoleGain<T> lowPassToBandStop (const ZeroPoleGain<T>& prototype, T w1, T w2)
{
    ZeroPoleGain<T> result;
    lowPassToBandStop (prototype, w1, w2, result);
    return result;
}

template <typename T>
ZeroPoleGain<T> bilinearTransform (const ZeroPoleGain<T>& analog, T samplingRate)
{
    ZeroPoleGain<T> result;
    bilinearTransform (analog, samplingRate, result);
    return result;
}

template <typename T>
std::array<std::complex<T>, 2> solveQuadratic (std::complex<T> a, std::complex<T> b, std::complex<T> c)
{
    using Complex = std::complex<T>;
    constexpr int maxRefinements = 10;
    const T tiny = T (1e-32);

    const Complex d = b * b - T (4) * a * c;
    // The tiny imaginary part keeps the divisor nonzero when a is zero. One start value is then 0,
    // from which the refinement reaches the linear solution -c / b, while the other is a huge
    // number.
    const Complex q = T (2) * a + Complex (T (0), T (1e-24));
    const Complex s = std::sqrt (d);

    auto value = [&] (Complex x) { return a * x * x + b * x + c; };

    auto refine = [&] (Complex x0)
    {
        Complex x = x0;

        for (int step = 0; step < maxRefinements; ++step)
        {
            const Complex px = value (x);

            if (std::abs (px) < tiny)
                break;

            Complex slope = b + T (2) * a * x;

            // A zero slope is nudged so that the step has no zero divisor.
            if (std::abs (slope) == T (0))
                slope += Complex (tiny, tiny);

            // Scales the Newton step for roots that lie close together. For x^2 at x = e the slope
            // is 2e and rho is 4e^2 / 2e^2 = 2, so one step reaches the double root where plain
            // Newton would only halve the error.
            const T rho = std::abs (slope * slope) / (std::abs (slope * slope - T (2) * a * px) + tiny);
            x -= rho * px / slope;
        }

        // Keeps the start value unless the residual really shrank; a NaN also fails the comparison
        // and falls back to x0.
        return std::abs (value (x)) < std::abs (value (x0)) ? x : x0;
    };

    return { refine ((-b - s) / q), refine ((-b + s) / q) };
}

// Each wrapper owns its two records and so allocates on every call. The unnamed int of the band
// designs is ignored.
#define ORBALUNE_DESIGN_FAMILY(Name, family)                                                          \
    template <typename T> ZeroPoleGain<T> design##Name##LowPass (T cutoff, IirDesignSpec<T> spec)   \
    { ZeroPoleGain<T> r, s; designLowPass (family, cutoff, spec, r, s); return r; }                   \
    template <typename T> ZeroPoleGain<T> design##Name##HighPass (T cutoff, const IirDesignSpec<T>& spec) \
    { ZeroPoleGain<T> r, s; designHighPass (family, cutoff, spec, r, s); return r; }                  \
    template <typename T> ZeroPoleGain<T> design##Name##BandPass (T a, T b, const IirDesignSpec<T>& spec, int) \
    { ZeroPoleGain<T> r, s; designBandPass (family, a, b, spec, r, s); return r; }                    \
    template <typename T> ZeroPoleGain<T> design##Name##BandStop (T a, T b, const IirDesignSpec<T>& spec, int) \
    { ZeroPoleGain<T> r, s; designBandStop (family, a, b, spec, r, s); return r; }

ORBALUNE_DESIGN_FAMILY (Butterworth, Family::butterworth)
ORBALUNE_DESIGN_FAMILY (Chebyshev1, Family::chebyshev1)
ORBALUNE_DESIGN_FAMILY (Chebyshev2, Family::chebyshev2)
ORBALUNE_DESIGN_FAMILY (Elliptic, Family::elliptic)
#undef ORBALUNE_DESIGN_FAMILY

template <typename T>
void designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpec<T>& spec,
                      ZeroPoleGain<T>& result, ZeroPoleGain<T>& scratch)
{
    // Must come before the division: type 5 would otherwise give family 0 and remainder -2, and
    // run as a Butterworth band-stop.
    if (designType < 7 || designType > 22)
    {
        result.clear();
        return;
    }

    // Type 13 gives 6 / 4 = 1, Chebyshev I, and 6 % 4 = 2, band-pass.
    const auto family = (Family) ((designType - 7) / 4);

    switch ((designType - 7) % 4)
    {
        case 0:  designLowPass (family, lowerEdge, spec, result, scratch); break;
        case 1:  designHighPass (family, lowerEdge, spec, result, scratch); break;
        case 2:  designBandPass (family, lowerEdge, upperEdge, spec, result, scratch); break;
        default: designBandStop (family, lowerEdge, upperEdge, spec, result, scratch); break;
    }
}

template <typename T>
ZeroPoleGain<T> designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpec<T>& spec)
{
    ZeroPoleGain<T> result, scratch;
    designIirFilter (designType, lowerEdge, upperEdge, spec, result, scratch);
    return result;
}

#define ORBALUNE_INSTANTIATE_FAMILY(Name, T)                                                            \
    template ZeroPoleGain<T> design##Name##LowPass<T> (T, IirDesignSpec<T>);                           \
    template ZeroPoleGain<T> design##Name##HighPass<T> (T, const IirDesignSpec<T>&);                   \
    template ZeroPoleGain<T> design##Name##BandPass<T> (T, T, const IirDesignSpec<T>&, int);           \
    template ZeroPoleGain<T> design##Name##BandStop<T> (T, T, const IirDesignSpec<T>&, int);

// The template bodies are visible only here, so other sources can link only to the types and
// signatures listed; a new public template needs its own line.
#define ORBALUNE_INSTANTIATE_DESIGN(T)                                                                   \
    ORBALUNE_INSTANTIATE_FAMILY (Butterworth, T)                                                         \
    ORBALUNE_INSTANTIATE_FAMILY (Chebyshev1, T)                                                          \
    ORBALUNE_INSTANTIATE_FAMILY (Chebyshev2, T)                                                          \
    ORBALUNE_INSTANTIATE_FAMILY (Elliptic, T)                                                            \
    template ZeroPoleGain<T> designIirFilter<T> (int, T, T, const IirDesignSpec<T>&);                  \
    template void designIirFilter<T> (int, T, T, const IirDesignSpec<T>&, ZeroPoleGain<T>&, ZeroPoleGain<T>&); \
    template void lowPassToLowPass<T> (const ZeroPoleGain<T>&, T, ZeroPoleGain<T>&);                   \
    template void lowPassToHighPass<T> (const ZeroPoleGain<T>&, T, ZeroPoleGain<T>&);                  \
    template void lowPassToBandPass<T> (const ZeroPoleGain<T>&, T, T, ZeroPoleGain<T>&);               \
    template void lowPassToBandStop<T> (const ZeroPoleGain<T>&, T, T, ZeroPoleGain<T>&);               \
    template void bilinearTransform<T> (const ZeroPoleGain<T>&, T, ZeroPoleGain<T>&);                  \
    template ZeroPoleGain<T> lowPassToLowPass<T> (const ZeroPoleGain<T>&, T);                          \
    template ZeroPoleGain<T> lowPassToHighPass<T> (const ZeroPoleGain<T>&, T);                         \
    template ZeroPoleGain<T> lowPassToBandPass<T> (const ZeroPoleGain<T>&, T, T);                      \
    template ZeroPoleGain<T> lowPassToBandStop<T> (const ZeroPoleGain<T>&, T, T);                      \
    template ZeroPoleGain<T> bilinearTransform<T> (const ZeroPoleGain<T>&, T);                         \
    template std::array<std::complex<T>, 2> solveQuadratic<T> (std::complex<T>, std::complex<T>, std::complex<T>);

ORBALUNE_INSTANTIATE_DESIGN (float)
ORBALUNE_INSTANTIATE_DESIGN (double)
#undef ORBALUNE_INSTANTIATE_DESIGN
#undef ORBALUNE_INSTANTIATE_FAMILY
} // namespace Orbalune::SignalProcessing
