#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/effects/PhaserEngine.h"

#include <array>

/** Six-stage phaser on every channel ("Rate" 0.01-10 Hz, "Feedback" 0-0.88, "Depth" 0-1), one
    engine per channel. Every frame is processed (no preview gate). */
class VPhaser : public VInternalAudioProcessor
{
public:
    enum Parameter { rateParameter = 0, feedbackParameter, depthParameter };

    VPhaser();
    ~VPhaser() override;

    /** Under the processor lock: a new rate moves the sweep and the LFO step; the same rate keeps
        every state. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    const PhaserEngine& getEngine (int channel) const { return engines[(size_t) channel]; }

private:
    void createEngines();
    void setSweepRange (PhaserEngine& engine) const noexcept;

    std::array<PhaserEngine, maximumChannelCount> engines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhaser)
};
