#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <array>
#include <atomic>

/** Changes the level of each channel by a gain in dB ("Gain_0" to "Gain_31", -60 to +18 dB);
    "Link" is an editor option only. During live preview only the frames inside the selection
    are changed (VPreviewGate). */
class VAmplification : public VInternalAudioProcessor
{
public:
    VAmplification();
    ~VAmplification() override;

    static constexpr int linkParameterIndex = 32;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: multiplies the frames that pass the preview gate; takes no lock. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void parameterChanged (int index, double plainValue) override;
    /** The gains are atomics the audio thread reads without a lock. */
    bool parameterChangesTakeLock() const override { return false; }

    /** The current linear gain of a channel. */
    float getGain (int channel) const;

private:
    std::array<std::atomic<float>, maximumChannelCount> gains;   // set while the audio thread plays

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmplification)
};
