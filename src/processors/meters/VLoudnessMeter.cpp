/*
 * Runs the engine's full loudness measurement on the passing audio and tells an open view when a
 * prepare or channel change has restarted it. After construction, setup and measuring take the
 * same lock, so filters and sub-block lengths stay fixed during a block; the view is notified once
 * the lock is released.
 */
#include "processors/meters/VLoudnessMeter.h"

#include "document/VAudioFile.h"
#include "processors/core/VProcessorIds.h"

VLoudnessMeter::VLoudnessMeter()
    : VInternalAudioProcessor ("Loudness Meter", VProcessorIds::loudnessMeter)
{
    engine.setup (currentSampleRate, channelCount);
    addQMParameter (new QMParameter ("PeakTypeComboBoxSelectedId", 1.0f, 2.0f, 1.0f, this, false, 2, false, false, 1.0f));
    pushAllParameters();
}

VLoudnessMeter::~VLoudnessMeter() = default;

void VLoudnessMeter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const juce::ScopedLock sl (lock);

        // A ready document is measured at its own rate.
        double rate = sampleRate;
        // The rate sets the K-weighting and the sub-block length, so a 44100 Hz file under a 48000
        // Hz prepare is measured with 2205 samples per sub-block.
        if (auto* file = getAudioFile(); file != nullptr && file->getStatus() == VFileStatus::statusReady)
            rate = file->getSampleRate();

        currentSampleRate = rate;
        blockSize = maximumExpectedSamplesPerBlock;
        channelCount = juce::jmin (getTotalNumInputChannels(), maximumChannelCount);
        engine.setup (currentSampleRate, getChannelLayoutOfBus (true, 0));
    }

    notifyView();
}

void VLoudnessMeter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    if (currentSampleRate <= lowestMeasuredRate)
        return;

    channelCount = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    // A count other than the engine's swaps the layout's weights for positional ones and restarts
    // the measurement.
    engine.setNumChannels (channelCount);
    blockSize = buffer.getNumSamples();
    engine.processLoudness (buffer);
}

void VLoudnessMeter::numChannelsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmin (getTotalNumInputChannels(), maximumChannelCount);
        engine.setup (currentSampleRate, getChannelLayoutOfBus (true, 0));
    }

    notifyView();
}

void VLoudnessMeter::notifyView()
{
    if (getActiveEditor() != nullptr)
        sendChangeMessage();
}
