/*
 * Each block is recorded into one capture per channel, and a full trace is copied to the published
 * side, where the display reads it until it re-arms the channel. The processor lock guards the
 * captures and the publish lock guards the published copies; where both are needed, the processor
 * lock is taken first. Re-arming only leaves a request, which the next block that gets the publish
 * lock carries out.
 */
#include "processors/analysis/VOscilloscope.h"

#include "processors/core/VProcessorIds.h"

#include <algorithm>

VOscilloscope::VOscilloscope()
    : VInternalAudioProcessor ("Oscilloscope", VProcessorIds::oscilloscope)
{
    const juce::ScopedLock sl (lock);
    channelCount = 2;
    createCaptures();
}

VOscilloscope::~VOscilloscope() = default;

// The caller holds the processor lock. Both vectors get one entry per channel, so one index serves
// both, and each trace is sized here so that publishing later allocates nothing.
void VOscilloscope::createCaptures()
{
    const juce::ScopedLock pl (publishLock);
    captures.clear();
    published.clear();
    published.resize ((size_t) juce::jmax (0, channelCount));
    for (auto& channel : published)
    {
        captures.push_back (std::make_unique<OscilloscopeCapture> (captureRate));
        channel.trace.assign ((size_t) captures.back()->getCapacity(), 0.0f);
    }
}

void VOscilloscope::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int channels = juce::jmin ((int) captures.size(), buffer.getNumChannels());

    {
        // Requests are served before capturing, so this block can already start the new trace. If
        // the lock is busy, the request stays set for a later block.
        const juce::ScopedTryLock pl (publishLock);
        if (pl.isLocked())
            for (size_t c = 0; c < captures.size(); ++c)
                if (published[c].rearmRequested)
                {
                    captures[c]->reset();
                    published[c].rearmRequested = false;
                }
    }

    bool completed = false;
    for (int c = 0; c < channels; ++c)
    {
        captures[(size_t) c]->capture (buffer.getReadPointer (c), buffer.getNumSamples());
        completed = completed || captures[(size_t) c]->isFull();
    }
    if (! completed)
        return;

    // A full capture ignores input until re-armed, so a trace not published now is published
    // with a later block.
    const juce::ScopedTryLock pl (publishLock);
    if (! pl.isLocked())
        return;
    for (size_t c = 0; c < captures.size(); ++c)
    {
        auto& channel = published[c];
        const auto& capture = *captures[c];
        // A re-arm can arrive after the requests were served above. The capture then still holds
        // the old trace, and publishing it would mark the channel full again with stale data.
        if (capture.isFull() && ! channel.full && ! channel.rearmRequested)
        {
            std::copy (capture.getBuffer(), capture.getBuffer() + capture.getCapacity(), channel.trace.begin());
            channel.full = true;
        }
    }
}

void VOscilloscope::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
    createCaptures();
}

int VOscilloscope::getCaptureLength()
{
    const juce::ScopedLock pl (publishLock);
    return published.empty() ? 0 : (int) published.front().trace.size();
}

int VOscilloscope::getNumChannels()
{
    const juce::ScopedLock pl (publishLock);
    return (int) published.size();
}

bool VOscilloscope::isFull()
{
    const juce::ScopedLock pl (publishLock);
    return ! published.empty() && published.front().full;
}

bool VOscilloscope::copyCaptureData (int channel, float* destination)
{
    const juce::ScopedLock pl (publishLock);
    if (! juce::isPositiveAndBelow (channel, (int) published.size()))
        return false;
    const auto& trace = published[(size_t) channel].trace;
    // The destination needs room for getCaptureLength() floats. Before the first publish these are
    // zeros, and after a re-arm still the previous trace.
    std::copy (trace.begin(), trace.end(), destination);
    return true;
}

void VOscilloscope::rearm (int channel)
{
    const juce::ScopedLock pl (publishLock);
    if (! juce::isPositiveAndBelow (channel, (int) published.size()))
        return;
    published[(size_t) channel].full = false;
    published[(size_t) channel].rearmRequested = true;
}
