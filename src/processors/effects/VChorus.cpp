/*
 * Passes stereo frames through one chorus engine and routes three parameters to it by index.
 * Preparing, processing and channel changes each hold the processor lock, so the engine is not
 * rebuilt while a block runs through it.
 */
#include "processors/effects/VChorus.h"

#include "processors/core/StereoFrames.h"
#include "processors/core/VProcessorIds.h"

VChorus::VChorus()
    : VInternalAudioProcessor ("Chorus", VProcessorIds::chorus)
{
    // The order of these calls gives the parameters their indices, so it has to match the
    // Parameter enum that parameterChanged switches on.
    addQMParameter (new QMParameter ("Frequency", 0.01f, 4.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Mod_Depth", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Mix", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VChorus::~VChorus() = default;

void VChorus::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentSampleRate = sampleRate;
    // The clamp comes before the cast: -1 turned straight into an unsigned value would read as
    // 4294967295.
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    engine.prepare (sampleRate);
    // Preparing must not bring back fixed oscillator rates: the user's Frequency holds.
    engine.setFrequency (getParameterAt (frequencyParameter)->getPlainValue());
}

void VChorus::parameterChanged (int index, double plainValue)
{
    const auto value = (float) plainValue;
    switch (index)
    {
        case frequencyParameter: engine.setFrequency (value); break;
        case depthParameter:     engine.setDepth (value); break;
        case mixParameter:       engine.setMix (value); break;
        default: break;
    }
}

void VChorus::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // The block's own channel count replaces the one numChannelsChanged took from the layout.
    channelCount = buffer.getNumChannels();
    processStereoFrames (buffer, [this] (float& left, float& right) { engine.processFrame (left, right); });
}

void VChorus::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
}
