#pragma once

#include <complex>
#include <cstdint>
#include <utility>

/** Order estimates of the IIR families and the elliptic-function toolkit of the elliptic
    prototype: complete integrals by the arithmetic-geometric mean, the degree equation, Jacobi cd
    and sn in normalised argument (u = 1 is a quarter period) by descending Landen transformations,
    and the inverse of cd by ascending ones. Instantiated for float and double.
*/
namespace Orbalune::SignalProcessing
{
/** Orders from x = (stop edge / pass edge) - 1, the pass ripple and the stop attenuation (dB). */
template <typename T> uint64_t butterworthOrder (T x, T passRippleDb, T stopAttenuationDb);
template <typename T> uint64_t chebyshevOrder (T x, T passRippleDb, T stopAttenuationDb);
template <typename T> uint64_t ellipticOrder (T x, T passRippleDb, T stopAttenuationDb);

/** (K(m), E(m)) for the parameter m = k^2. */
template <typename T> std::pair<T, T> completeEllipticIntegrals (T m, T tolerance);

/** The modulus k of an order-N elliptic design with discrimination k1. */
template <typename T> T ellipticDegree (int order, T k1, T tolerance);

template <typename T> std::complex<T> jacobiCd (std::complex<T> u, T k, T tolerance);
template <typename T> std::complex<T> jacobiSn (std::complex<T> u, T k, T tolerance);
template <typename T> std::complex<T> inverseJacobiCd (std::complex<T> w, T k, T tolerance);

template <typename T> std::complex<T> complexArcCos (std::complex<T> w);
} // namespace Orbalune::SignalProcessing
