/*
 * Computes the zeros, poles and decibel gain of analog low-pass prototypes, or of shelves when the
 * stop gain is finite. Each design first turns its decibel figures into epsilon values, places the
 * poles, then the zeros, and last sets the gain from their magnitudes so that the response at zero
 * frequency comes out right. The overloads returning a value only wrap those that fill a caller's
 * result. normaliseShelvingSpec stands apart and converts shelf tolerances into those of an
 * equivalent plain low-pass.
 */
#include "dsp/AnalogPrototypes.h"

#include "dsp/EllipticFunctions.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace
{
template <typename T> T pi() { return T (3.14159265358979323846); }

// Solves 1 / (1 + eps^2) = 10^(-|dB| / 10) for eps, so about 3.01 dB gives 1. The sign of the
// argument is ignored. 0 dB gives 0, and the designs divide by the pass-band value, so the ripple
// must not be zero.
template <typename T> T epsilonOf (T decibels)
{
    return std::sqrt (std::pow (T (10), std::abs (decibels) / T (10)) - T (1));
}

template <typename T> T arcSinh (T y) { return std::log (y + std::sqrt (y * y + T (1))); }
// Real only for y >= 1; chebyshev2Prototype therefore needs a stop attenuation no smaller than its
// pass ripple.
template <typename T> T arcCosh (T y) { return std::log (y + std::sqrt (y * y - T (1))); }

template <typename T> T decibelsOf (const std::complex<T>& value) { return T (20) * std::log10 (std::abs (value)); }

// Minus infinity, or NaN, stands for a plain low-pass without a shelf floor.
template <typename T> bool isFinite (T stopGainDb)
{
    return ! std::isnan (stopGainDb) && stopGainDb != -std::numeric_limits<T>::infinity();
}

/** Angle of root k of an order-N Chebyshev prototype. */
template <typename T> T chebyshevAngle (int order, int k)
{
    // Order 2 gives 135 and 225 degrees. For every k below order the angle lies strictly between
    // 90 and 270 degrees, so its cosine is negative.
    return pi<T>() * T (order + 1 + 2 * k) / T (2 * order);
}

// A point on an ellipse with half-axes sinh(mu) and cosh(mu). A positive mu with the angles above
// puts it in the left half-plane, which keeps the poles stable.
template <typename T> std::complex<T> chebyshevRoot (T mu, T angle)
{
    return { std::sinh (mu) * std::cos (angle), std::cosh (mu) * std::sin (angle) };
}

// Small enough for double yet still a normal number in float, so the cast to T does not turn it
// into zero.
constexpr double ellipticTolerance = 1e-32;
} // namespace

template <typename T>
void butterworthPrototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T referenceGainDb, T stopGainDb)
{
    result.clear();
    const T eps = epsilonOf (passRippleDb);
    // Poles lie on a circle of radius eps^(-1/order), which makes the response fall by exactly the
    // pass ripple at 1 rad/s.
    const T radius = std::pow (eps, T (1) / T (order));

    for (int k = 0; k < order; ++k)
    {
        const T phi = T (2 * k + 1) * pi<T>() / T (2 * order) + pi<T>() / T (2);
        result.poles.push_back (std::complex<T> (std::cos (phi), std::sin (phi)) / radius);
    }

    if (isFinite (stopGainDb))
    {
        // Each zero is a pole moved outwards by the same factor, and together the zeros make up
        // the whole drop. With order 2 and a drop of 40 dB the factor is 10, or 20 dB per zero.
        const T scale = std::pow (T (10), (referenceGainDb - stopGainDb) / T (20 * order));

        for (auto& p : result.poles)
            result.zeros.push_back (p * scale);

        result.gainDecibels = stopGainDb;
    }
    else
    {
        // The pole magnitudes multiply to 1 / eps, so this gain brings zero frequency to the
        // reference gain.
        result.gainDecibels = referenceGainDb - T (20) * std::log10 (eps);
    }
}

template <typename T>
ZeroPoleGain<T> butterworthPrototype (int order, T passRippleDb, T referenceGainDb, T stopGainDb)
{
    ZeroPoleGain<T> result;
    butterworthPrototype (result, order, passRippleDb, referenceGainDb, stopGainDb);
    return result;
}

template <typename T>
void chebyshev1Prototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T referenceGainDb, T stopGainDb)
{
    result.clear();
    const T e = T (1) / epsilonOf (passRippleDb);
    T sum = 0;

    if (order > 0)
    {
        const T mu = arcSinh (e) / T (order);

        for (int k = 0; k < order; ++k)
            result.poles.push_back (chebyshevRoot (mu, chebyshevAngle<T> (order, k)));
    }

    if (isFinite (stopGainDb))
    {
        // The zeros use the same angles as the poles but a larger ellipse when the shelf falls: a
        // 20 dB drop makes eShelf ten times e.
        const T eShelf = e * std::pow (T (10), (referenceGainDb - stopGainDb) / T (20));
        const T mu = arcSinh (eShelf) / T (order);

        for (int k = 0; k < order; ++k)
            result.zeros.push_back (chebyshevRoot (mu, chebyshevAngle<T> (order, k)));

        for (int k = 0; k < order; ++k)
            sum += decibelsOf (result.poles[(size_t) k]) - decibelsOf (result.zeros[(size_t) k]);
    }
    else
    {
        for (auto& p : result.poles)
            sum += decibelsOf (p);
    }

    // Odd orders start at the top of the ripple at zero frequency, even orders at the bottom. With
    // 1 dB of ripple an order 4 design therefore starts 1 dB below the reference gain.
    result.gainDecibels = (order % 2 != 0 ? sum : sum - std::abs (passRippleDb)) + referenceGainDb;
}

template <typename T>
ZeroPoleGain<T> chebyshev1Prototype (int order, T passRippleDb, T referenceGainDb, T stopGainDb)
{
    ZeroPoleGain<T> result;
    chebyshev1Prototype (result, order, passRippleDb, referenceGainDb, stopGainDb);
    return result;
}

template <typename T>
void chebyshev2Prototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T stopAttenuationDb,
                          T referenceGainDb, T stopGainDb)
{
    result.clear();
    const T epsP = epsilonOf (passRippleDb);
    const T epsS = epsilonOf (stopAttenuationDb);
    // r is the stop-band edge relative to the pass-band edge at 1. For order 2 and epsS / epsP = 7
    // it is 2, as the second Chebyshev polynomial gives 2 * 2 * 2 - 1 = 7.
    const T r = std::cosh (arcCosh (epsS / epsP) / T (order));
    const T mu = arcSinh (epsS) / T (order);

    for (int k = 0; k < order; ++k)
        result.poles.push_back (r / chebyshevRoot (mu, chebyshevAngle<T> (order, k)));

    if (isFinite (stopGainDb))
    {
        const T muShelf = arcSinh (epsS * std::pow (T (10), -(referenceGainDb - stopGainDb) / T (20))) / T (order);

        for (int k = 0; k < order; ++k)
            result.zeros.push_back (r / chebyshevRoot (muShelf, chebyshevAngle<T> (order, k)));
    }
    else
    {
        // Only odd i below order are used, which gives conjugate pairs on the imaginary axis.
        // Order 3 gets one pair at r / cos(30 degrees); stopping before i = order avoids dividing
        // by cos(90 degrees), and that zero stays at infinity.
        for (int i = 1; i < order; i += 2)
        {
            const T a = r / std::cos (T (i) * pi<T>() / T (2 * order));
            result.zeros.push_back ({ T (0), a });
            result.zeros.push_back ({ T (0), -a });
        }
    }

    // Runs after all roots are in place, since the pole and zero magnitudes together fix the gain
    // at zero frequency.
    T gain = referenceGainDb;

    for (auto& p : result.poles)
        gain += decibelsOf (p);

    for (auto& z : result.zeros)
        gain -= decibelsOf (z);

    result.gainDecibels = gain;
}

template <typename T>
ZeroPoleGain<T> chebyshev2Prototype (int order, T passRippleDb, T stopAttenuationDb,
                                      T referenceGainDb, T stopGainDb)
{
    ZeroPoleGain<T> result;
    chebyshev2Prototype (result, order, passRippleDb, stopAttenuationDb, referenceGainDb, stopGainDb);
    return result;
}

template <typename T>
void ellipticPrototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T stopAttenuationDb,
                        T referenceGainDb, T stopGainDb)
{
    using Complex = std::complex<T>;
    const Complex j (T (0), T (1));
    const T tolerance = T (ellipticTolerance);

    result.clear();
    const T epsP = epsilonOf (passRippleDb);
    const T epsS = epsilonOf (stopAttenuationDb);
    const T k1 = epsP / epsS;
    // k is the selectivity that goes with this order and k1; poles and zeros below must all use
    // the same k.
    const T k = ellipticDegree (order, k1, tolerance);
    const bool shelf = isFinite (stopGainDb);

    const Complex w = inverseJacobiCd (j / epsP, k1, tolerance);
    // nu0 shifts the arguments of the pole functions off the real axis, which moves the poles off
    // the imaginary axis.
    const Complex nu0 = -j * (T (1) - w) / T (order);
    T gain = 0;

    for (int i = 1; i <= order / 2; ++i)
    {
        const T u = T (2 * i - 1) / T (order);
        const Complex p = j * jacobiCd (Complex (u) - j * nu0, k, tolerance);
        result.poles.push_back (p);
        result.poles.push_back (std::conj (p));
        // A conjugate pair has two equal magnitudes, so its decibels count twice.
        gain += T (2) * decibelsOf (p);

        if (! shelf)
        {
            const Complex z = j / (k * jacobiCd (Complex (u), k, tolerance));
            result.zeros.push_back (z);
            result.zeros.push_back (std::conj (z));
            gain -= T (2) * decibelsOf (z);
        }
    }

    // The loop above yields only pairs, so an odd order still lacks its single real pole. An even
    // order has none, and starts at the bottom of the ripple instead.
    if (order % 2 != 0)
    {
        const Complex p0 = j * jacobiSn (j * nu0, k, tolerance);
        result.poles.push_back (p0);
        gain += decibelsOf (p0);
    }
    else
    {
        gain -= std::abs (passRippleDb);
    }

    if (shelf)
    {
        // Repeats the pole construction with epsP divided by the shelf's drop as an amplitude
        // ratio, so the zeros follow the poles' pattern with another shift.
        const Complex wShelf = inverseJacobiCd (j * std::pow (T (10), (referenceGainDb - stopGainDb) / T (20)) / epsP,
                                                k1, tolerance);
        const Complex nuShelf = -j * (T (1) - wShelf) / T (order);

        for (int i = 1; i <= order / 2; ++i)
        {
            const T u = T (2 * i - 1) / T (order);
            const Complex z = j * jacobiCd (Complex (u) - j * nuShelf, k, tolerance);
            result.zeros.push_back (z);
            result.zeros.push_back (std::conj (z));
            gain -= T (2) * decibelsOf (z);
        }

        if (order % 2 != 0)
        {
            const Complex z0 = j * jacobiSn (j * nuShelf, k, tolerance);
            result.zeros.push_back (z0);
            gain -= decibelsOf (z0);
        }
    }

    result.gainDecibels = gain + referenceGainDb;
}

template <typename T>
ZeroPoleGain<T> ellipticPrototype (int order, T passRippleDb, T stopAttenuationDb,
                                    T referenceGainDb, T stopGainDb)
{
    ZeroPoleGain<T> result;
    ellipticPrototype (result, order, passRippleDb, stopAttenuationDb, referenceGainDb, stopGainDb);
    return result;
}

template <typename T>
IirDesignSpec<T> normaliseShelvingSpec (IirDesignSpec<T> spec)
{
    const T g0 = spec.stopGainDecibels;

    if (! isFinite (g0))
        return spec;

    // The shelf's power response is seen as a floor g plus h times a low-pass. For a drop of 10
    // dB, g is 0.1 and h is 0.9. The reference and stop gains must differ, or h is zero.
    const T g = std::pow (T (10), -(spec.referenceGainDecibels - g0) / T (10));
    const T h = T (1) - g;
    const T ripple = std::abs (spec.passRippleDecibels);
    const T attenuation = std::abs (spec.stopAttenuationDecibels);

    // Removes the floor and rescales: with g = 0.1 a ripple of 3.01 dB means power 0.5, so (0.5 -
    // 0.1) / 0.9 = 0.444, or about 3.52 dB.
    spec.passRippleDecibels = T (-10) * std::log10 (std::abs ((std::pow (T (10), -ripple / T (10)) - g) / h));
    // The attenuation is read as decibels above the floor. In the same example 3.01 dB means power
    // 0.2, so 0.1 / 0.9 = 0.111, or about 9.54 dB.
    spec.stopAttenuationDecibels = T (-10) * std::log10 (std::abs (std::pow (T (10), (g0 - spec.referenceGainDecibels + attenuation) / T (10)) - g)
                                                         / std::abs (h));
    return spec;
}

// The template bodies live in this source file, so other files can link only to the instantiations
// listed here; a new template needs its own entry.
#define ORBALUNE_INSTANTIATE_PROTOTYPES(T)                                                        \
    template ZeroPoleGain<T> butterworthPrototype<T> (int, T, T, T);                               \
    template ZeroPoleGain<T> chebyshev1Prototype<T> (int, T, T, T);                                \
    template ZeroPoleGain<T> chebyshev2Prototype<T> (int, T, T, T, T);                             \
    template ZeroPoleGain<T> ellipticPrototype<T> (int, T, T, T, T);                               \
    template void butterworthPrototype<T> (ZeroPoleGain<T>&, int, T, T, T);                        \
    template void chebyshev1Prototype<T> (ZeroPoleGain<T>&, int, T, T, T);                         \
    template void chebyshev2Prototype<T> (ZeroPoleGain<T>&, int, T, T, T, T);                      \
    template void ellipticPrototype<T> (ZeroPoleGain<T>&, int, T, T, T, T);                        \
    template IirDesignSpec<T> normaliseShelvingSpec<T> (IirDesignSpec<T>);

ORBALUNE_INSTANTIATE_PROTOTYPES (float)
ORBALUNE_INSTANTIATE_PROTOTYPES (double)
#undef ORBALUNE_INSTANTIATE_PROTOTYPES
} // namespace Orbalune::SignalProcessing
