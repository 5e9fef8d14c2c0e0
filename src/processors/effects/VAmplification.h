#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <array>
#include <atomic>

/** Changes the level of each channel by a gain in dB ("Gain_0" to "Gain_31", -60 to +18 dB);
    "Link" moves every fader together in the editor. The settings keep the number of channels they
    were made for ("Channels"), so that settings of fewer channels fit a document of more: linked,
    every channel takes the first channel's gain; not linked, the channels beyond them stay at
    0 dB. During live preview only the frames inside the selection are changed (VPreviewGate). */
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

    std::unique_ptr<juce::XmlElement> saveSettingsToXml() override;
    void loadSettingsFromXml (const juce::XmlElement* element) override;

    /** The current linear gain of a channel. */
    float getGain (int channel) const;

private:
    std::array<std::atomic<float>, maximumChannelCount> gains;   // set while the audio thread plays

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmplification)
};
