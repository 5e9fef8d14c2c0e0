/*
 * Keeps the reverb's settings in one struct that outlives engine resets and hands it over whole,
 * both when a parameter changes and when the engine is set up for a new rate. Blocks are processed
 * in place under the processor lock, with the mono or stereo path chosen from the buffer of the
 * moment.
 */
#include "processors/reverb/VSimpleStereoReverb.h"

#include "processors/core/VProcessorIds.h"

VSimpleStereoReverb::VSimpleStereoReverb()
    : VInternalAudioProcessor ("Simple Reverb", VProcessorIds::simpleStereoReverb)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        channelCount = 2;
        engine = std::make_unique<StereoReverbEngine>();
        // The engine has to exist before the parameters are pushed, because parameterChanged
        // dereferences it without a null check.
        setUpEngine();
    }

    addQMParameter (new QMParameter ("RoomSize", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Damping", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Mix", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Width", 0.0f, 1.0f, 1.0f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VSimpleStereoReverb::~VSimpleStereoReverb() = default;

// Both callers hold the lock. The settings go in last, so the engine ends up with them after the
// reset and the rate change.
void VSimpleStereoReverb::setUpEngine()
{
    engine->reset();
    engine->setSampleRate (currentSampleRate);
    engine->updateFilterSampleRate (currentSampleRate);
    engine->setParameters (settings);
}

void VSimpleStereoReverb::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    if (sampleRate == currentSampleRate)
        return;
    currentSampleRate = sampleRate;
    setUpEngine();
}

void VSimpleStereoReverb::parameterChanged (int index, double v)
{
    switch (index)
    {
        case roomSizeParameter: settings.roomSize = (float) v; break;
        case dampingParameter:  settings.damping = (float) v; break;
        // One value drives both levels, which sum to 1: a mix of 0.25 gives wet 0.25 and dry 0.75.
        case mixParameter:      settings.wetLevel = (float) v; settings.dryLevel = (float) (1.0 - v); break;
        case widthParameter:    settings.width = (float) v; break;
        default: return;
    }
    engine->setParameters (settings);
}

void VSimpleStereoReverb::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // Taken from each buffer. Zero channels match neither branch, and channels past the second
    // stay unchanged.
    channelCount = buffer.getNumChannels();
    if (channelCount == 1)
        engine->processMono (buffer.getWritePointer (0), buffer.getNumSamples());
    else if (channelCount >= 2)
        engine->processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}
