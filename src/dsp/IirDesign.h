#pragma once

#include "dsp/ZeroPoleGain.h"

#include <array>

/** The digital IIR designs: four families (Butterworth, Chebyshev I, Chebyshev II, elliptic)
    times four kinds (low-pass, high-pass, band-pass, band-stop). Frequencies are normalised
    (1.0 is half the sample rate); edges are pre-warped with 4 tan (pi f / 2) and mapped with the
    bilinear transform at sampling rate 2. A negative spec order asks for an estimated order.
    Band designs return twice the prototype order. Instantiated for float and double.
*/
namespace Orbalune::SignalProcessing
{
template <typename T> ZeroPoleGain<T> designButterworthLowPass (T cutoff, IirDesignSpec<T> spec);
template <typename T> ZeroPoleGain<T> designButterworthHighPass (T cutoff, const IirDesignSpec<T>& spec);
template <typename T> ZeroPoleGain<T> designButterworthBandPass (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);
template <typename T> ZeroPoleGain<T> designButterworthBandStop (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);

template <typename T> ZeroPoleGain<T> designChebyshev1LowPass (T cutoff, IirDesignSpec<T> spec);
template <typename T> ZeroPoleGain<T> designChebyshev1HighPass (T cutoff, const IirDesignSpec<T>& spec);
template <typename T> ZeroPoleGain<T> designChebyshev1BandPass (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);
template <typename T> ZeroPoleGain<T> designChebyshev1BandStop (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);

template <typename T> ZeroPoleGain<T> designChebyshev2LowPass (T cutoff, IirDesignSpec<T> spec);
template <typename T> ZeroPoleGain<T> designChebyshev2HighPass (T cutoff, const IirDesignSpec<T>& spec);
template <typename T> ZeroPoleGain<T> designChebyshev2BandPass (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);
template <typename T> ZeroPoleGain<T> designChebyshev2BandStop (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);

template <typename T> ZeroPoleGain<T> designEllipticLowPass (T cutoff, IirDesignSpec<T> spec);
template <typename T> ZeroPoleGain<T> designEllipticHighPass (T cutoff, const IirDesignSpec<T>& spec);
template <typename T> ZeroPoleGain<T> designEllipticBandPass (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);
template <typename T> ZeroPoleGain<T> designEllipticBandStop (T edgeA, T edgeB, const IirDesignSpec<T>& spec, int unused = 0);

/** Design numbers 7 + 4 * family + kind (family 0 Butterworth, 1 Chebyshev I, 2 Chebyshev II,
    3 elliptic; kind 0 low-pass, 1 high-pass, 2 band-pass, 3 band-stop). Low- and high-pass
    designs read only lowerEdge. Returns an empty record for any other type.
*/
template <typename T>
ZeroPoleGain<T> designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpec<T>& spec);

/** The same design written into result, with scratch as work storage (two distinct records).
    Allocates nothing when both have room for twice the order's roots (ZeroPoleGain::reserve),
    so that the audio thread can redesign a filter of known order.
*/
template <typename T>
void designIirFilter (int designType, T lowerEdge, T upperEdge, const IirDesignSpec<T>& spec,
                      ZeroPoleGain<T>& result, ZeroPoleGain<T>& scratch);

template <typename T> ZeroPoleGain<T> lowPassToLowPass (const ZeroPoleGain<T>& prototype, T w);
template <typename T> ZeroPoleGain<T> lowPassToHighPass (const ZeroPoleGain<T>& prototype, T w);
template <typename T> ZeroPoleGain<T> lowPassToBandPass (const ZeroPoleGain<T>& prototype, T w1, T w2);
template <typename T> ZeroPoleGain<T> lowPassToBandStop (const ZeroPoleGain<T>& prototype, T w1, T w2);
template <typename T> ZeroPoleGain<T> bilinearTransform (const ZeroPoleGain<T>& analog, T samplingRate);

/** The transforms writing into result, which must be another record than the input. */
template <typename T> void lowPassToLowPass (const ZeroPoleGain<T>& prototype, T w, ZeroPoleGain<T>& result);
template <typename T> void lowPassToHighPass (const ZeroPoleGain<T>& prototype, T w, ZeroPoleGain<T>& result);
template <typename T> void lowPassToBandPass (const ZeroPoleGain<T>& prototype, T w1, T w2, ZeroPoleGain<T>& result);
template <typename T> void lowPassToBandStop (const ZeroPoleGain<T>& prototype, T w1, T w2, ZeroPoleGain<T>& result);
template <typename T> void bilinearTransform (const ZeroPoleGain<T>& analog, T samplingRate, ZeroPoleGain<T>& result);

/** Both roots of a x^2 + b x + c, each polished by Newton-like steps. */
template <typename T>
std::array<std::complex<T>, 2> solveQuadratic (std::complex<T> a, std::complex<T> b, std::complex<T> c);
} // namespace Orbalune::SignalProcessing
