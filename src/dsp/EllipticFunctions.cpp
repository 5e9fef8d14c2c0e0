/*
 * Computes the minimum orders of classic filter designs and the elliptic functions an elliptic
 * design is built on. Complete integrals come from an arithmetic-geometric mean, while cd and sn
 * start from a plain cosine or sine and are corrected through a chain of shrinking Landen moduli.
 * The inverse of cd walks the same chain the other way. Arguments of cd and sn count quarter
 * periods, whereas the integrals take the squared modulus, so callers square k before passing it.
 */
#include "dsp/EllipticFunctions.h"

#include <cmath>
#include <limits>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr int maxIntegralSteps = 40;
constexpr int maxCdModuli = 40;
constexpr int maxSnModuli = 20;
constexpr int inverseModuli = 40;

template <typename T> T pi() { return T (3.14159265358979323846); }

// Turns a ripple or attenuation in decibels into the matching epsilon, ignoring its sign: 3 dB
// gives about 0.998 and 40 dB about 99.995.
template <typename T> T epsilonOf (T decibels)
{
    return std::sqrt (std::pow (T (10), std::abs (decibels) / T (10)) - T (1));
}

template <typename T> T arcCosh (T y) { return std::log (y + std::sqrt (y * y - T (1))); }

/** One descending Landen step, kept as modulus and complementary modulus: the next modulus is
    (k / (1 + k'))^2 = (1 - k') / (1 + k'), and its complement 2 sqrt (k') / (1 + k'). Carrying
    the complement keeps moduli near 1 exact, where 1 - k^2 would cancel. */
template <typename T> void nextLanden (T& k, T& complement)
{
    // Both results need the old complement, so next is computed before it is overwritten. From k =
    // 0.8 and complement 0.6 the step gives 0.25 and about 0.968.
    const T next = (T (1) - complement) / (T (1) + complement);
    complement = T (2) * std::sqrt (complement) / (T (1) + complement);
    k = next;
}

template <typename T> T complementOf (T k) { return std::sqrt (T (1) - k * k); }

template <typename T> uint64_t ceilToCount (T value)
{
    return (uint64_t) std::ceil (value);
}

/** Descending Landen transformations from a start value w (cos or sin of u pi / 2). */
template <typename T>
std::complex<T> descendLanden (std::complex<T> w, T k, T complement, T tolerance, int maxModuli)
{
    // Sized for the larger of the two limits passed in; a caller with a higher limit would write
    // past the end.
    T moduli[maxCdModuli];
    int count = 0;

    for (T current = k; current >= tolerance && count < maxModuli;)
    {
        nextLanden (current, complement);
        moduli[count++] = current;
    }

    // The start value is exact for modulus 0, so the correction begins at the smallest modulus and
    // works back to the largest. If k is already below the tolerance, w is returned as it is.
    for (int n = count; --n >= 0;)
        w = (T (1) + moduli[n]) * w / (T (1) + moduli[n] * w * w);

    return w;
}
} // namespace

template <typename T>
uint64_t butterworthOrder (T x, T passRippleDb, T stopAttenuationDb)
{
    // With x = 1 (an edge ratio of 2), 3 dB and 40 dB the ratio is about 100.2, and ln 100.2 / ln
    // 2 = 6.65 rounds up to 7. An x of 0 would make the divisor zero.
    const T ratio = epsilonOf (stopAttenuationDb) / epsilonOf (passRippleDb);
    return ceilToCount (std::log (ratio) / std::log (x + T (1)));
}

template <typename T>
uint64_t chebyshevOrder (T x, T passRippleDb, T stopAttenuationDb)
{
    // The same example needs only order 5 here, as the quotient is about 4.02.
    const T ratio = epsilonOf (stopAttenuationDb) / epsilonOf (passRippleDb);
    return ceilToCount (arcCosh (ratio) / arcCosh (x + T (1)));
}

template <typename T>
uint64_t ellipticOrder (T x, T passRippleDb, T stopAttenuationDb)
{
    // Far below the precision of float and double, so the means iterate until they meet or the
    // step limit ends the loop.
    const T tolerance = T (1e-24);
    const T kk = T (1) / (x + T (1));
    const T k1 = epsilonOf (passRippleDb) / epsilonOf (stopAttenuationDb);

    const T numerator = completeEllipticIntegrals (kk * kk, tolerance).first
                          * completeEllipticIntegrals (T (1) - k1 * k1, tolerance).first;
    const T denominator = completeEllipticIntegrals (k1 * k1, tolerance).first
                            * completeEllipticIntegrals (T (1) - kk * kk, tolerance).first;
    return ceilToCount (numerator / denominator);
}

template <typename T>
std::pair<T, T> completeEllipticIntegrals (T m, T tolerance)
{
    const T infinity = std::numeric_limits<T>::infinity();

    if (m > T (1))
        return { infinity, T (1) };

    // Handled apart because the mapping below would divide infinity by infinity.
    if (m == -infinity)
        return { T (0), infinity };

    T kScale = 1, eScale = 1;

    // Maps a negative m into the range 0 to 1 and remembers the factors that undo it: m = -3
    // becomes 0.75, with K halved and E doubled.
    if (m < T (0))
    {
        const T d = std::sqrt (T (1) - m);
        m = m / (m - T (1));
        kScale = T (1) / d;
        eScale = d;
    }

    T a = 1, b = std::sqrt (T (1) - m), s = m / T (2), w = T (0.5);
    T aNext = a;

    for (int step = 0; step < maxIntegralSteps; ++step)
    {
        const T c = (a - b) / T (2);
        aNext = (a + b) / T (2);
        // The geometric mean needs the old a, which is why the new one waits in aNext until the
        // end of the step.
        b = std::sqrt (a * b);
        w = T (2) * w;
        s += w * c * c;

        if (std::abs (c) < std::abs (aNext) * tolerance)
            break;

        a = aNext;
    }

    // K is pi / 2 over the common mean; s has gathered the weighted squared differences that
    // reduce K to E.
    const T k = (pi<T>() / T (2)) / aNext;
    return { k * kScale, (T (1) - s) * k * eScale };
}

template <typename T>
T ellipticDegree (int order, T k1, T tolerance)
{
    // Solves the degree equation for the modulus k that fits k1 at this order. Order 1 skips the
    // loop and returns k1 itself, up to rounding.
    const T k1Complement = std::sqrt (T (1) - k1 * k1);
    T p = 1;

    // sn with modulus k1' near 1: its complement k1 is known exactly, so hand both to Landen.
    for (int i = 1; i <= order / 2; ++i)
    {
        const T u = T (2 * i - 1) / T (order);
        p *= descendLanden (std::sin (std::complex<T> (u * pi<T>() / T (2))), k1Complement, k1, tolerance, maxSnModuli).real();
    }

    const T q = order == 2 ? k1Complement * k1Complement : std::pow (k1Complement, T (order));
    const T p4q = p * p * p * p * q;
    return std::sqrt (T (1) - p4q * p4q);
}

// A u of 0 gives 1 and a u of 1 gives 0, up to rounding, for k below 1.
template <typename T>
std::complex<T> jacobiCd (std::complex<T> u, T k, T tolerance)
{
    return descendLanden (std::cos (u * (pi<T>() / T (2))), k, complementOf (k), tolerance, maxCdModuli);
}

template <typename T>
std::complex<T> jacobiSn (std::complex<T> u, T k, T tolerance)
{
    return descendLanden (std::sin (u * (pi<T>() / T (2))), k, complementOf (k), tolerance, maxSnModuli);
}

template <typename T>
std::complex<T> inverseJacobiCd (std::complex<T> w, T k, T tolerance)
{
    T moduli[inverseModuli];
    moduli[0] = k;
    T complement = complementOf (k);

    for (int n = 1; n < inverseModuli; ++n)
    {
        moduli[n] = moduli[n - 1];
        nextLanden (moduli[n], complement);
    }

    // Undoes the correction steps of descendLanden, so it runs from the largest modulus to the
    // smallest; what remains is a plain cosine.
    for (int j = 0; j < inverseModuli - 1; ++j)
        w = T (2) * w / ((T (1) + moduli[j + 1]) * (T (1) + std::sqrt (T (1) - moduli[j] * moduli[j] * w * w)));

    std::complex<T> u;

    if (w != std::complex<T> (T (1), T (0)))
        u = (T (2) / pi<T>()) * complexArcCos (w);

    const T period = completeEllipticIntegrals (T (1) - k * k, tolerance).first
                       / completeEllipticIntegrals (k * k, tolerance).first;

    // cd repeats every 4 along the real axis and every 2 K' / K along the imaginary one, so u is
    // brought to the representative nearest 0. A real part of 3 becomes -1.
    T re = std::fmod (u.real(), T (4));
    if (std::abs (re) > T (2))
        re -= std::copysign (T (4), re);

    T im = std::fmod (u.imag(), T (2) * period);
    if (std::abs (im) > period)
        im -= std::copysign (T (2) * period, im);

    return { re, im };
}

template <typename T>
std::complex<T> complexArcCos (std::complex<T> w)
{
    const std::complex<T> j (T (0), T (1));
    // The square root is complex, so a real w beyond 1 yields an imaginary part instead of NaN.
    return pi<T>() / T (2) + j * std::log (j * w + std::sqrt (std::complex<T> (T (1)) - w * w));
}

// The templates are defined in this source file, so other files can link only to the instances
// listed here; a new function or type needs its own entry.
#define ORBALUNE_INSTANTIATE_ELLIPTIC(T)                                                        \
    template uint64_t butterworthOrder<T> (T, T, T);                                              \
    template uint64_t chebyshevOrder<T> (T, T, T);                                                \
    template uint64_t ellipticOrder<T> (T, T, T);                                                 \
    template std::pair<T, T> completeEllipticIntegrals<T> (T, T);                                 \
    template T ellipticDegree<T> (int, T, T);                                                     \
    template std::complex<T> jacobiCd<T> (std::complex<T>, T, T);                                 \
    template std::complex<T> jacobiSn<T> (std::complex<T>, T, T);                                 \
    template std::complex<T> inverseJacobiCd<T> (std::complex<T>, T, T);                          \
    template std::complex<T> complexArcCos<T> (std::complex<T>);

ORBALUNE_INSTANTIATE_ELLIPTIC (float)
ORBALUNE_INSTANTIATE_ELLIPTIC (double)
#undef ORBALUNE_INSTANTIATE_ELLIPTIC
} // namespace Orbalune::SignalProcessing
