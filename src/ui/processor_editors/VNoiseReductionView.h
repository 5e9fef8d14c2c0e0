#pragma once

#include "ui/controls/VLabel.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <vector>

class VNoiseReduction;

/** The Noise Reduction editor: "Estimate Noise Profile" learns from the current file's selection,
    the plot shows the learnt profile (minimum red, maximum yellow, tuned blue between them), and
    eight sliders set the spectral subtraction of one channel at a time, or of every channel with
    "Apply to all channels". "Advanced" shows four more rows and makes the window taller.

    The sliders are bound to the current channel's parameters. A change from outside (a preset, a
    reset) refreshes them and writes nothing back, so a preset's per-channel values stay as
    loaded. */
class VNoiseReductionView : public VParameterEditor
{
public:
    explicit VNoiseReductionView (VNoiseReduction&);
    ~VNoiseReductionView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Control indexes: the rows, then "Apply to all channels". */
    enum Row { profileTuning = 0, smoothing, filterWidth, filterFactor, wienerGain, spectralDecay, subtractStrength,
               subtractIterations, numRows };

    static constexpr int editorWidth = 700, collapsedHeight = 430, advancedExtra = 135;
    static constexpr int plotLeft = 50, plotTop = 50, plotWidth = 600, plotHeight = 150;

    juce::Button& getEstimateButton() noexcept { return estimateButton; }
    juce::Button& getAdvancedButton() noexcept { return advancedButton; }
    juce::Button& getApplyToAllButton() const { return getButton (numRows); }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    int getCurrentChannel() const noexcept { return currentChannel; }
    /** The profile curves in dB, one value per bin. */
    const std::vector<float>& getMinimumProfile() const noexcept { return minimum; }
    const std::vector<float>& getMaximumProfile() const noexcept { return maximum; }
    const std::vector<float>& getTunedProfile() const noexcept { return tuned; }
    bool isExpanded() const;

private:
    /** Writes the current channel's parameter of a row, or every channel's with "Apply to all
        channels" on. */
    void userChanged (int control, float plainValue) override;
    void valueShown (int control) override;
    /** Binds the rows to the chosen channel's parameters and shows them. */
    void showChosenChannel();
    void estimate();
    void toggleAdvanced();
    void fetchProfiles();
    void recomputeTuned();

    VNoiseReduction& noiseReduction;
    int currentChannel = 0;
    juce::TextButton estimateButton, advancedButton;
    juce::ComboBox channelBox;
    VLabel channelCaption;
    std::vector<float> minimum, maximum, tuned;
    float scale;
    int editorHeight = collapsedHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNoiseReductionView)
};
