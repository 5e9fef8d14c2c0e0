#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class VLabel;
class VNoiseReduction;
class VParamToggleButton;

/** The Noise Reduction editor: "Estimate Noise Profile" learns from the current file's selection,
    the plot shows the learnt profile (minimum red, maximum yellow, tuned blue between them), and
    eight sliders set the spectral subtraction of one channel at a time, or of every channel with
    "Apply to all channels". "Advanced" shows four more rows and makes the window taller.

    The sliders are bound to channel 0's parameters but show and write the current channel's. A
    change from outside (a preset, a reset) refreshes them from the current channel and writes
    nothing back, so a preset's per-channel values stay as loaded. */
class VNoiseReductionView : public juce::AudioProcessorEditor,
                            public juce::Button::Listener,
                            public juce::Slider::Listener,
                            public juce::ComboBox::Listener
{
public:
    explicit VNoiseReductionView (VNoiseReduction&);
    ~VNoiseReductionView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    enum Row { profileTuning = 0, smoothing, filterWidth, filterFactor, wienerGain, spectralDecay, subtractStrength,
               subtractIterations, numRows };

    static constexpr int editorWidth = 700, collapsedHeight = 430, advancedExtra = 135;
    static constexpr int plotLeft = 50, plotTop = 50, plotWidth = 600, plotHeight = 150;

    juce::Slider& getSlider (int row) const;
    juce::Label& getCaption (int row) const;
    juce::Button& getEstimateButton() const;
    juce::Button& getAdvancedButton() const;
    juce::Button& getApplyToAllButton() const;
    juce::ComboBox& getChannelBox() const;
    int getCurrentChannel() const noexcept { return currentChannel; }
    /** The profile curves in dB, one value per bin. */
    const std::vector<float>& getMinimumProfile() const noexcept { return minimum; }
    const std::vector<float>& getMaximumProfile() const noexcept { return maximum; }
    const std::vector<float>& getTunedProfile() const noexcept { return tuned; }
    bool isExpanded() const;

private:
    class RowSlider;

    /** Shows the current channel's values on every row without notification. */
    void showCurrentChannel();
    /** A row's parameter changed outside the editor: show it, write nothing. */
    void rowRefreshed();
    void fetchProfiles();
    void recomputeTuned();
    int rowOf (const juce::Slider*) const;

    VNoiseReduction& noiseReduction;
    int currentChannel = 0;
    std::vector<std::unique_ptr<RowSlider>> sliders;
    std::vector<std::unique_ptr<VLabel>> captions;
    std::unique_ptr<juce::TextButton> estimateButton, advancedButton;
    std::unique_ptr<juce::ComboBox> channelBox;
    std::unique_ptr<VLabel> channelCaption;
    std::unique_ptr<VParamToggleButton> applyToAll;
    std::vector<float> minimum, maximum, tuned;
    float scale;
    int editorHeight = collapsedHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNoiseReductionView)
};
