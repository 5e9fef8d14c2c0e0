#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/SecondOrderSections.h"
#include "dsp/ZeroPoleGain.h"

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** The single-precision anti-alias and smoothing low-pass of a frame's rate change: a fourth-order
    Chebyshev type II low-pass (30 dB ripple, 75 dB attenuation) at the narrower of the two rates.
    With a ratio of exactly 1 the cascade is empty and passes samples unchanged.

    A ratio change redesigns the filter in place, and resample works in storage sized at
    construction for ratios up to maximumRateRatio, so neither allocates after construction.
*/
class ResamplingLowPass
{
public:
    /** Largest ratio the work storage holds without growing (a frame rate-changed 16 times). */
    static constexpr float maximumRateRatio = 16.0f;
    /** Zeros run through the zero-phase filter beyond each frame's end. */
    static constexpr int filterTail = 24;

    ResamplingLowPass (uint64_t inputLength, float rateRatio);

    /** Redesigns for another ratio; nothing happens when it is unchanged. Allocates only for a
        ratio above maximumRateRatio. */
    void setRateRatio (float rateRatio);

    uint64_t getInputLength() const noexcept  { return inputLength; }
    uint64_t getOutputLength() const noexcept { return outputLength; }
    float getRateRatio() const noexcept        { return ratio; }

    /** Normalised cutoff of the design (1 is half the sample rate); 1 when nothing is filtered. */
    float getCutoff() const noexcept { return cutoff; }

    BiquadCascade<float>& getCascade() noexcept { return cascade; }

    /** Reads the input length's samples of y at s0, s0 + 1/r, ... (three-point Lagrange, ends
        mirrored) into getOutputLength() samples of output; zero-phase low-pass before the reading
        when r < 1, after it when r > 1. */
    void resample (const float* y, float s0, float* output);
    Eigen::VectorXf resample (const Eigen::VectorXf& y, float s0);

private:
    void design();
    void runZeroPhase (float* z, uint64_t length);

    uint64_t inputLength;
    uint64_t outputLength;
    float ratio;
    float cutoff = 1.0f;
    BiquadCascade<float> cascade;

    ZeroPoleGain<float> designResult, designScratch;
    SecondOrderSectionWorkspace<float> sectionWork;
    std::vector<Biquad<float>> sections;
    Eigen::VectorXf work; // the filtered frame, or the read samples, plus the filter's tail
};
} // namespace Orbalune::SignalProcessing
