/*
 * Feeds each block to the meter engine for true peaks and keeps the engine's rate and channel
 * count in step with the input bus. After construction, engine setup and measuring share the
 * processor lock, so a prepare or layout change cannot rebuild the windows halfway through a
 * block. The open view is called or notified after that lock is released.
 */
#include "processors/meters/VLevelMeter.h"

#include "processors/core/VProcessorIds.h"
#include "processors/meters/VMeterDisplay.h"

VLevelMeter::VLevelMeter()
    : VInternalAudioProcessor ("LevelMeter", VProcessorIds::levelMeter)
{
    engine.setup (currentSampleRate, channelCount);

    BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    setBusesLayout (stereo);
    channelCount = getTotalNumInputChannels();
}

VLevelMeter::~VLevelMeter() = default;

void VLevelMeter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmin (getTotalNumInputChannels(), maximumChannelCount);
        currentSampleRate = sampleRate;
        blockSize = maximumExpectedSamplesPerBlock;
        engine.setup (currentSampleRate, getChannelLayoutOfBus (true, 0));
    }

    // The lock is already released: the view may wait for its own painting here, and holding the
    // lock meanwhile would stall processBlock.
    if (auto* display = dynamic_cast<VMeterDisplay*> (getActiveEditor()))
        display->updateDecayCoefficients();
}

void VLevelMeter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    channelCount = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    engine.setNumChannels (channelCount);

    // engine.reset also clears the published peaks. After a prepare for 512 samples, a first block
    // of 480 restarts the engine and further blocks of 480 continue.
    if (buffer.getNumSamples() != blockSize)
    {
        blockSize = buffer.getNumSamples();
        engine.reset();
    }

    engine.processTruePeak (buffer);
}

void VLevelMeter::reset()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmin (getTotalNumInputChannels(), maximumChannelCount);
    }

    if (auto* display = dynamic_cast<VMeterDisplay*> (getActiveEditor()))
        display->resetMeter();
}

void VLevelMeter::numChannelsChanged()
{
    layoutChanged();
}

void VLevelMeter::layoutChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmin (getTotalNumInputChannels(), maximumChannelCount);
        engine.setup (currentSampleRate, getChannelLayoutOfBus (true, 0));
    }

    // The open meter view re-reads the channel count.
    if (getActiveEditor() != nullptr)
        sendChangeMessage();
}
