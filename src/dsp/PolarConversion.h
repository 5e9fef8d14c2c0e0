#pragma once

#include <complex>
#include <cstddef>

namespace Orbalune::SignalProcessing
{
/** Magnitudes and phases of a spectrum's bins and back, in branch-free float arithmetic that the
    compiler runs four or eight bins at a time. Phases lie in [-pi, pi] with atan2's signs (an
    imaginary part of -0 gives -pi on the negative real axis) and differ from atan2 by a few units
    in the last place; sine and cosine are as close for angles up to a few hundred radians.
    Magnitudes below about 1e-19 come out as 0 (their squares underflow). */
void toPolar (const std::complex<float>* bins, std::size_t numBins, float* magnitudes, float* phases) noexcept;

/** bins[k] = magnitudes[k] e^(i phases[k]). */
void fromPolar (const float* magnitudes, const float* phases, std::size_t numBins, std::complex<float>* bins) noexcept;
} // namespace Orbalune::SignalProcessing
