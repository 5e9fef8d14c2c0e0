/*
 * Manages what surrounds the gain computers of a derived processor: their rebuilding and the
 * per-channel displays. A rebuild fixes the rate or channel count first, then calls rebuildCores,
 * which reads them, and last pushes the parameters into the new cores. Views read through atomics
 * for the channel count and rate instead of taking the lock.
 */
#include "processors/dynamics/VDynamicsProcessor.h"

#include "document/VAudioFile.h"

VDynamicsProcessor::VDynamicsProcessor (const juce::String& processorName, const juce::String& identifier, int traces)
    : VInternalAudioProcessor (processorName, identifier), numTraces (traces)
{
    recorders.reserve ((size_t) maximumChannelCount);
    spectra.reserve ((size_t) maximumChannelCount);
    // The upper clamp keeps the reservations above sufficient; the lower one gives a processor
    // without inputs one channel.
    channelCount = juce::jlimit (1, maximumChannelCount, getTotalNumInputChannels());
    // rebuildCores is pure virtual and cannot be called from here, so derived constructors build
    // their own cores.
    ensureDisplays (channelCount);
}

VDynamicsProcessor::~VDynamicsProcessor() = default;

void VDynamicsProcessor::ensureDisplays (int channels)
{
    // Reserved for every channel, so adding never moves the pointers a view may hold.
    while ((int) recorders.size() < channels)
    {
        recorders.push_back (std::make_unique<VScrollscopeRecorder> (numTraces));
        auto frame = std::make_unique<VSpectrumFrame>();
        frame->setSize (fftSize);
        spectra.push_back (std::move (frame));
    }

    // Stored last, so a reader that sees the new count finds the entries in place. Going from 6
    // channels to 2 lowers the count but keeps all 6 displays for later use.
    numDisplayChannels.store (channels);
}

void VDynamicsProcessor::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock sl (lock);

    // A ready document is processed at its own rate.
    double rate = sampleRate;
    // With a host rate of 48000 and a ready file at 44100, the cores are built for 44100.
    if (auto* file = getAudioFile(); file != nullptr && file->getStatus() == VFileStatus::statusReady)
        rate = file->getSampleRate();

    // Every prepare starts a new stream: fresh gain computers, so what was previewed before does not
    // shape the start of an Apply. The parameters carry over.
    currentSampleRate = rate;
    displayRate.store (rate);
    rebuildCores();
    pushAllParameters();
}

void VDynamicsProcessor::numChannelsChanged()
{
    rebuildForLayout();
}

void VDynamicsProcessor::rebuildForLayout()
{
    const juce::ScopedLock sl (lock);
    channelCount = juce::jlimit (1, maximumChannelCount, getTotalNumInputChannels());
    ensureDisplays (channelCount);
    rebuildCores();
    pushAllParameters();
}

void VDynamicsProcessor::feedSpectrum (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    // Tested once, so a switch during the block cannot feed some channels and skip others.
    if (! spectrumMode.load())
        return;

    for (int c = 0; c < channels; ++c)
        spectra[(size_t) c]->pushSamples (buffer.getReadPointer (c), buffer.getNumSamples());
}

const double* VDynamicsProcessor::getSpectrumData (int channel)
{
    // The check is against the current count, not the vector size, so displays kept from a wider
    // layout are not handed out.
    return juce::isPositiveAndBelow (channel, numDisplayChannels.load()) ? spectra[(size_t) channel]->getSpectrum() : nullptr;
}

const float* VDynamicsProcessor::getScrollscopeData (int channel)
{
    return juce::isPositiveAndBelow (channel, numDisplayChannels.load()) ? recorders[(size_t) channel]->getMinMaxA() : nullptr;
}

std::vector<const float*> VDynamicsProcessor::copyScrollscopeHistory (int channel)
{
    if (! juce::isPositiveAndBelow (channel, numDisplayChannels.load()))
        return {};
    return recorders[(size_t) channel]->copyTraces();
}
