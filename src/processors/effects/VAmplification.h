#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <array>
#include <atomic>

/** Changes the level of each channel by a gain in dB ("Gain_0" to "Gain_31", -60 to +18 dB);
    "Link" moves every fader together in the editor. The settings name the number of channels whose
    gains they were made with ("Channels"): once the processor has more channels than settings it
    loaded describe (loaded on a wider document, or widened afterwards as a batch does), the
    channels beyond take the first channel's gain when linked and 0 dB when not. Settings without
    the count describe every channel. During live preview only the frames inside the selection are
    changed (VPreviewGate). */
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
    /** Message thread, not while processing: fits the channels the settings do not describe. */
    void numChannelsChanged() override;

    /** The current linear gain of a channel. */
    float getGain (int channel) const;

private:
    /** Under the lock: gives the channels from the described count up to count their gain. */
    void fitChannels (int count);

    int describedChannels = linkParameterIndex;   // under the lock
    std::array<std::atomic<float>, maximumChannelCount> gains;   // set while the audio thread plays

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmplification)
};
