#pragma once

#include "processors/core/VInternalAudioProcessor.h"

#include <atomic>
#include <vector>

/** Widens or narrows the stereo image by weighting side against mid, pans, mixes with the dry
    signal, applies a gain and delays one side against the other by up to 100 ms ("Width" 0-200,
    "Pan" -100-100, "Pan_L"/"Pan_R" 0-200, "Gain" -6-6 dB, "Mix" 0-100, "Delay" -100-100). Every
    setting glides over 10 ms. A mono block runs as a pair whose right half is dropped; channels
    beyond the first two pass unchanged. */
class VStereoEnhancer : public VInternalAudioProcessor
{
public:
    enum Parameter { widthParameter = 0, panParameter, panLeftParameter, panRightParameter, gainParameter,
                     mixParameter, delayParameter };

    VStereoEnhancer();
    ~VStereoEnhancer() override;

    /** The settings attribute of the independent-pan switch (0 or 1; missing reads as off). */
    static constexpr const char* independentPanAttribute = "IndependentPan_ToggleState";

    /** Separate left and right levels (Pan_L, Pan_R) instead of Pan. Part of the settings, so
        presets, "Last used" and batch jobs keep it; the audio thread reads it atomically. Tells
        the independent-pan listeners when it changes. */
    void setIndependentPan (bool shouldBeIndependent);
    bool isIndependentPan() const noexcept { return independentPan.load (std::memory_order_relaxed); }
    /** Sends a change message whenever the switch changes (editors follow presets with it). */
    juce::ChangeBroadcaster independentPanChanges;

    std::unique_ptr<juce::XmlElement> saveSettingsToXml() override;
    void loadSettingsFromXml (const juce::XmlElement* element) override;
    /** The parameters' defaults and the switch off. */
    void resetParametersToDefault() override;

    /** Under the processor lock: a new rate rebuilds the lines and settles every glide. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    void numChannelsChanged() override;

    int getLeftDelayLength() const noexcept { return leftLength; }
    int getRightDelayLength() const noexcept { return rightLength; }
    int getDelayCapacity() const noexcept { return (int) leftLine.size(); }
    /** Where each line writes next; always below max(1, its delay length). */
    int getLeftWriteIndex() const noexcept { return leftIndex; }
    int getRightWriteIndex() const noexcept { return rightIndex; }

private:
    void rebuildDelayLines();
    void updateDelayLengths();
    void processFrame (float& left, float& right) noexcept;
    static float runLine (std::vector<float>& line, int& index, int length, float input) noexcept;

    juce::LinearSmoothedValue<float> width { 1.0f }, pan { 0.0f }, leftLevel { 1.0f }, rightLevel { 1.0f },
                                     gain { 1.0f }, mix { 0.5f };
    std::vector<float> leftLine, rightLine;
    int leftIndex = 0, rightIndex = 0;
    int leftLength = 0, rightLength = 0;
    float delaySetting = 0.0f;
    std::atomic<bool> independentPan { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoEnhancer)
};
