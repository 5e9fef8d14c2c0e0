/*
 * Runs one gain computer per channel in place on the audio, then records each output sample with
 * its gain reduction before the spectrum is fed. Rebuilding the cores, changing their settings and
 * processing a block take the same lock, so a block never meets a half-built set.
 */
#include "processors/dynamics/VCoreDynamicsProcessor.h"

VCoreDynamicsProcessor::VCoreDynamicsProcessor (const juce::String& processorName, const juce::String& identifier,
                                                VCompressorEngine::Defaults coreDefaults)
    : VDynamicsProcessor (processorName, identifier, 1), defaults (coreDefaults)
{
    rebuildCores();
}

VCoreDynamicsProcessor::~VCoreDynamicsProcessor() = default;

void VCoreDynamicsProcessor::rebuildCores()
{
    const juce::ScopedLock sl (lock);
    cores.clear();
    for (int c = 0; c < channelCount; ++c)
        cores.push_back (std::make_unique<VCompressorCore> (currentSampleRate, defaults));
}

const VCompressorCore* VCoreDynamicsProcessor::getCore (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) cores.size()) ? cores[(size_t) channel].get() : nullptr;
}

void VCoreDynamicsProcessor::setOnCores (double value, int which)
{
    const juce::ScopedLock sl (lock);
    for (auto& core : cores)
        core->setParameter (value, which);
}

void VCoreDynamicsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    // Buffer channels without a core stay as they are: with two channels and one core only channel
    // 0 is processed.
    const int channels = juce::jmin (buffer.getNumChannels(), (int) cores.size(), channelCount);
    const int n = buffer.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        auto& core = *cores[(size_t) c];
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float x = samples[i] * inputGain;
            const float y = core.processSample (x, x);
            samples[i] = y;
            // Read after processSample, so it is this sample's gain; the make-up gain is in y but
            // not in this value.
            const float reduction = core.getGainDb();
            record (c, y, &reduction);
        }
    }

    feedSpectrum (buffer, channels);
}
