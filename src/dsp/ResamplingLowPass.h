#pragma once

#include "dsp/BiquadCascade.h"

#include <cstdint>

/** The single-precision anti-alias and smoothing low-pass of a frame's rate change: a fourth-order
    Chebyshev type II low-pass (30 dB ripple, 75 dB attenuation) at the narrower of the two rates.
    With a ratio of exactly 1 the cascade is empty and passes samples unchanged.
*/
class ResamplingLowPass
{
public:
    ResamplingLowPass (uint64_t inputLength, float rateRatio);

    uint64_t getInputLength() const noexcept  { return inputLength; }
    uint64_t getOutputLength() const noexcept { return outputLength; }
    float getRateRatio() const noexcept        { return ratio; }

    /** Normalised cutoff of the design (1 is half the sample rate); 1 when nothing is filtered. */
    float getCutoff() const noexcept { return cutoff; }

    BiquadCascadeFloat& getCascade() noexcept { return cascade; }

private:
    uint64_t inputLength;
    uint64_t outputLength;
    float ratio;
    float cutoff = 1.0f;
    BiquadCascadeFloat cascade;
};
