#pragma once

#include "dsp/ZeroPoleGain.h"

#include <array>

/** The digital IIR designs: four families (Butterworth, Chebyshev I, Chebyshev II, elliptic)
    times four kinds (low-pass, high-pass, band-pass, band-stop). Frequencies are normalised
    (1.0 is half the sample rate); edges are pre-warped with 4 tan (pi f / 2) and mapped with the
    bilinear transform at sampling rate 2. A negative spec order asks for an estimated order.
    Band designs return twice the prototype order. Instantiated for float and double.
*/
namespace Orbalune
{
template <typename T> ZeroPoleGainT<T> designButterworthLowPass (T cutoff, IirDesignSpecT<T> spec);
template <typename T> ZeroPoleGainT<T> designButterworthHighPass (T cutoff, const IirDesignSpecT<T>& spec);
template <typename T> ZeroPoleGainT<T> designButterworthBandPass (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);
template <typename T> ZeroPoleGainT<T> designButterworthBandStop (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);

template <typename T> ZeroPoleGainT<T> designChebyshev1LowPass (T cutoff, IirDesignSpecT<T> spec);
template <typename T> ZeroPoleGainT<T> designChebyshev1HighPass (T cutoff, const IirDesignSpecT<T>& spec);
template <typename T> ZeroPoleGainT<T> designChebyshev1BandPass (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);
template <typename T> ZeroPoleGainT<T> designChebyshev1BandStop (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);

template <typename T> ZeroPoleGainT<T> designChebyshev2LowPass (T cutoff, IirDesignSpecT<T> spec);
template <typename T> ZeroPoleGainT<T> designChebyshev2HighPass (T cutoff, const IirDesignSpecT<T>& spec);
template <typename T> ZeroPoleGainT<T> designChebyshev2BandPass (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);
template <typename T> ZeroPoleGainT<T> designChebyshev2BandStop (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);

template <typename T> ZeroPoleGainT<T> designEllipticLowPass (T cutoff, IirDesignSpecT<T> spec);
template <typename T> ZeroPoleGainT<T> designEllipticHighPass (T cutoff, const IirDesignSpecT<T>& spec);
template <typename T> ZeroPoleGainT<T> designEllipticBandPass (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);
template <typename T> ZeroPoleGainT<T> designEllipticBandStop (T edgeA, T edgeB, const IirDesignSpecT<T>& spec, int unused = 0);

/** Design numbers 7 + 4 * family + kind (family 0 Butterworth, 1 Chebyshev I, 2 Chebyshev II,
    3 elliptic; kind 0 low-pass, 1 high-pass, 2 band-pass, 3 band-stop). Low- and high-pass
    designs read only lowerEdge. Returns an empty record for any other type.
*/
template <typename T>
ZeroPoleGainT<T> designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpecT<T>& spec);

/** The same design written into result, with scratch as work storage (two distinct records).
    Allocates nothing when both have room for twice the order's roots (ZeroPoleGainT::reserve),
    so that the audio thread can redesign a filter of known order.
*/
template <typename T>
void designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpecT<T>& spec,
                      ZeroPoleGainT<T>& result, ZeroPoleGainT<T>& scratch);

template <typename T> ZeroPoleGainT<T> lowPassToLowPass (const ZeroPoleGainT<T>& prototype, T w);
template <typename T> ZeroPoleGainT<T> lowPassToHighPass (const ZeroPoleGainT<T>& prototype, T w);
template <typename T> ZeroPoleGainT<T> lowPassToBandPass (const ZeroPoleGainT<T>& prototype, T w1, T w2);
template <typename T> ZeroPoleGainT<T> lowPassToBandStop (const ZeroPoleGainT<T>& prototype, T w1, T w2);
template <typename T> ZeroPoleGainT<T> bilinearTransform (const ZeroPoleGainT<T>& analog, T samplingRate);

/** The transforms writing into result, which must be another record than the input. */
template <typename T> void lowPassToLowPass (const ZeroPoleGainT<T>& prototype, T w, ZeroPoleGainT<T>& result);
template <typename T> void lowPassToHighPass (const ZeroPoleGainT<T>& prototype, T w, ZeroPoleGainT<T>& result);
template <typename T> void lowPassToBandPass (const ZeroPoleGainT<T>& prototype, T w1, T w2, ZeroPoleGainT<T>& result);
template <typename T> void lowPassToBandStop (const ZeroPoleGainT<T>& prototype, T w1, T w2, ZeroPoleGainT<T>& result);
template <typename T> void bilinearTransform (const ZeroPoleGainT<T>& analog, T samplingRate, ZeroPoleGainT<T>& result);

/** Both roots of a x^2 + b x + c, each polished by Newton-like steps. */
template <typename T>
std::array<std::complex<T>, 2> solveQuadratic (std::complex<T> a, std::complex<T> b, std::complex<T> c);
} // namespace Orbalune
