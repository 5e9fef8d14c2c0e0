#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace klangorn::test
{
/** A play head that answers a fixed position and loop state. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::int64 position = 0;
    bool looping = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setIsLooping (looping);
        return info;
    }
};

/** A stereo buffer of constant values per channel. */
inline juce::AudioBuffer<float> makeConstantBuffer (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value + 0.125f * (float) c, numSamples);
    return buffer;
}
} // namespace klangorn::test
