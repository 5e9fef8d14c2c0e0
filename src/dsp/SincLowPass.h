#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Windowed-sinc low-pass with a Dolph-Chebyshev window. attenuation is the stop-band level in dB
    (negative), transitionWidth and cutoff are relative to the Nyquist frequency. The taps are
    normalised so that the centre tap is 1; the length is odd. */
std::vector<float> designSincLowPass (double attenuation, double transitionWidth, double cutoff);

/** Length that a Dolph-Chebyshev window needs for the given side-lobe level (dB, negative) and
    main-lobe width (relative to the Nyquist frequency). */
double estimateDolphChebyshevLength (double attenuation, double width);

/** Dolph-Chebyshev window of N points (N odd) with side lobes at attenuation dB (negative), built
    through its discrete Fourier construction; the largest value is 1. */
Eigen::VectorXd dolphChebyshevWindow (int N, double attenuation);

/** Block size for an FFT convolution of a signal of S samples with P taps that minimises the
    estimated work; block size + P - 1 is a power of two. P itself when S < P. */
int findOptimalBlockSize (int P, int S);

/** Modified Bessel function of the first kind of order 0, twenty terms of its power series in
    single precision (enough for the display's window table). */
float besselI0 (float x);

/** The same to full double precision for any argument, for long Kaiser windows. */
double besselI0Precise (double x);

/** Kaiser-windowed sinc low-pass of odd length with its stop band at least attenuationDb (positive)
    down from stopEdge on and its pass band up to passEdge (both relative to the Nyquist frequency).
    The cutoff lies midway; the taps carry the plain sinc gain (their sum is about 1). */
std::vector<double> designKaiserLowPass (double attenuationDb, double passEdge, double stopEdge);
} // namespace Orbalune::SignalProcessing
