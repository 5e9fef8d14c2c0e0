#pragma once

#include "dsp/BlockwiseFilter.h"
#include "dsp/Rational.h"

#include <cmath>
#include <cstdint>

namespace Orbalune::SignalProcessing
{
/** Output samples between two synthesised frames: hopSize * T / c exactly, with c frames per
    hop (ceil (T P / maxFramesPerHop), at least 1) and T approximated with terms up to 4000. */
inline Rational computeSynthesisHop (std::int64_t hopSize, float timeRatio, float pitchRatio, float maxFramesPerHop)
{
    const auto framesPerHop = std::max<std::int64_t> (1, (std::int64_t) std::ceil (timeRatio * pitchRatio / maxFramesPerHop));
    const auto t = approximateRational ((double) timeRatio, 4000, 40);
    return addRational ({ hopSize * t.numerator, framesPerHop * t.denominator }, { 0, 1 });
}

namespace Internal
{
/** The phase vocoder's overlap-add accumulator: a block filter without input whose output ring
    takes whole rate-changed frames at its read position and gives back one finished slot per
    processSample, clearing each slot once it has been read. The ring holds frames grown by the
    growth length beyond a block. */
template <typename T>
class PhaseVocoderSynthesizer : public BlockwiseFilter<T>
{
public:
    PhaseVocoderSynthesizer (std::uint64_t blockLength, std::uint64_t padLength, std::uint64_t growthLength)
        : BlockwiseFilter<T> (1, blockLength, 0, 1, growthLength + padLength + 1)
    {
    }

    void processBlock() override {}

    /** Adds a frame starting at the slot the next readOutput returns. */
    void addFrame (const T* frame, std::uint64_t length) noexcept { this->addToOutput (frame, length); }
};
} // namespace Internal
} // namespace Orbalune::SignalProcessing
