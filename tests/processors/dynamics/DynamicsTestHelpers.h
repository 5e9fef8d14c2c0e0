#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace klangorn::test
{
/** Gives the processor its rate and block size, then prepares it. */
inline void prepare (juce::AudioProcessor& p, double rate, int block = 512)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

/** Sets a parameter by name to a plain value; fails the test when there is no such parameter. */
inline void setPlain (VInternalAudioProcessor& p, const juce::String& name, float value)
{
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (p.getParameterAt (i)->getParameterName() == name)
            return p.setParameterValue (i, value, false);
    FAIL() << "no parameter " << name;
}

/** Runs a generated signal (channel, frame) through p in blocks; returns the whole output. */
inline juce::AudioBuffer<float> run (juce::AudioProcessor& p, int channels, int frames,
                                     const std::function<float (int, int)>& signal, int block = 512)
{
    juce::AudioBuffer<float> out (channels, frames);
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < frames; start += block)
    {
        const int n = std::min (block, frames - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, signal (c, start + i));
        p.processBlock (buffer, midi);
        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, start, buffer, c, 0, n);
    }
    return out;
}
} // namespace klangorn::test
