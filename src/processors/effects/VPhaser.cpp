/*
 * Runs each channel through its own PhaserEngine and keeps all engines on the same settings.
 * Parameter changes go to the whole array, so a channel that joins later is already set, while
 * processBlock runs only the engines the buffer has channels for. createEngines starts them
 * afresh; prepareToPlay adjusts them in place.
 */
#include "processors/effects/VPhaser.h"

#include "processors/core/VProcessorIds.h"

namespace
{
constexpr float lowestSweepHz = 20.0f;
} // namespace

VPhaser::VPhaser()
    : VInternalAudioProcessor ("Phaser", VProcessorIds::phaser)
{
    createEngines();
    addQMParameter (new QMParameter ("Rate", 0.01f, 10.0f, 0.7f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Feedback", 0.0f, 0.88f, 0.11f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Depth", 0.0f, 1.0f, 0.6f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VPhaser::~VPhaser() = default;

// The range is given in fractions of Nyquist, from 20 Hz up to Nyquist itself: at 44100 Hz the low
// end is 20 / 22050, about 0.0009. It reads currentSampleRate, so callers have to store a new rate
// first.
void VPhaser::setSweepRange (PhaserEngine& engine) const noexcept
{
    engine.setRange (lowestSweepHz / ((float) currentSampleRate * 0.5f), 1.0f);
}

void VPhaser::createEngines()
{
    // Fresh states with the present settings (none while the constructor has not added them).
    const auto plain = [this] (int index) { return getParameterAt (index) != nullptr ? getParameterAt (index)->getPlainValue() : 0.0f; };
    for (auto& engine : engines)
    {
        engine = PhaserEngine();
        setSweepRange (engine);
        engine.setRate (plain (rateParameter), currentSampleRate);
        engine.setFeedback (plain (feedbackParameter));
        engine.setDepth (plain (depthParameter));
    }
}

void VPhaser::parameterChanged (int index, double plainValue)
{
    const auto value = (float) plainValue;
    for (auto& engine : engines)
    {
        switch (index)
        {
            case rateParameter:     engine.setRate (value, currentSampleRate); break;
            case feedbackParameter: engine.setFeedback (value); break;
            case depthParameter:    engine.setDepth (value); break;
            default: break;
        }
    }
}

void VPhaser::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    if (sampleRate == currentSampleRate)
        return;

    currentSampleRate = sampleRate;
    for (auto& engine : engines)
    {
        setSweepRange (engine);
        engine.updateSampleRate (sampleRate);
    }
}

void VPhaser::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    // There are maximumChannelCount engines; channels beyond them pass unchanged.
    channelCount = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    const int numFrames = buffer.getNumSamples();
    for (int c = 0; c < channelCount; ++c)
    {
        auto& engine = engines[(size_t) c];
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numFrames; ++i)
            samples[i] = engine.process (samples[i]);
    }
}

// Replacing the engines drops their states, so no channel carries on with the sound of the old
// layout.
void VPhaser::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    channelCount = getTotalNumInputChannels();
    createEngines();
}
