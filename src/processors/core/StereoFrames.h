#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Runs frame (float& left, float& right) over every frame of a block's first two channels. A mono
    block runs as a pair whose right half starts as a copy of the left and is dropped afterwards;
    channels beyond the first two pass unchanged, and a block without channels is left alone.
    Audio thread: allocates nothing. */
template <typename Frame>
void processStereoFrames (juce::AudioBuffer<float>& buffer, Frame&& frame)
{
    const int numFrames = buffer.getNumSamples();
    if (buffer.getNumChannels() == 1)
    {
        auto* samples = buffer.getWritePointer (0);
        for (int i = 0; i < numFrames; ++i)
        {
            float right = samples[i];
            frame (samples[i], right);
        }
    }
    else if (buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < numFrames; ++i)
            frame (left[i], right[i]);
    }
}
