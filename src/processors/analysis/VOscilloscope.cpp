#include "processors/analysis/VOscilloscope.h"

VOscilloscope::VOscilloscope()
    : VInternalAudioProcessor ("Oscilloscope")
{
    const juce::ScopedLock sl (lock);
    channelCount = 2;
    createCaptures();
}

VOscilloscope::~VOscilloscope() = default;

void VOscilloscope::createCaptures()
{
    captures.clear();
    for (int c = 0; c < channelCount; ++c)
        captures.push_back (std::make_unique<OscilloscopeCapture> (captureRate));
}

void VOscilloscope::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int channels = juce::jmin ((int) captures.size(), buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        captures[(size_t) c]->capture (buffer.getReadPointer (c), buffer.getNumSamples());
}

void VOscilloscope::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
    createCaptures();
}

void VOscilloscope::processorLayoutsChanged()
{
    numChannelsChanged();
}

int VOscilloscope::getCaptureLength()
{
    const juce::ScopedLock sl (lock);
    return captures.empty() ? 0 : captures.front()->getCapacity();
}

int VOscilloscope::getNumChannels()
{
    const juce::ScopedLock sl (lock);
    return channelCount;
}

bool VOscilloscope::isFull()
{
    const juce::ScopedLock sl (lock);
    return ! captures.empty() && captures.front()->isFull();
}

bool VOscilloscope::copyCaptureData (int channel, float* destination)
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (channel, (int) captures.size()))
        return false;
    const auto& capture = *captures[(size_t) channel];
    std::copy (capture.getBuffer(), capture.getBuffer() + capture.getCapacity(), destination);
    return true;
}

void VOscilloscope::rearm (int channel)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (channel, (int) captures.size()))
        captures[(size_t) channel]->reset();
}
