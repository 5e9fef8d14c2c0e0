#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"

#include <array>
#include <memory>

class VReverb;

/** The Reverb editor: fourteen knobs, knob i bound to parameter i. Seven are always shown; the
    other seven (cut-offs, density, modulation, diffusers) appear below them while "Advanced" is
    pressed, which makes the editor (and the window that follows it) 210 pixels taller. Every new
    editor starts collapsed, 580 x 230. */
class VReverbView : public juce::AudioProcessorEditor,
                    public juce::Slider::Listener,
                    public juce::Button::Listener
{
public:
    explicit VReverbView (VReverb&);
    ~VReverbView() override;

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    static constexpr int numKnobs = 14;
    static constexpr int editorWidth = 580, collapsedHeight = 230, advancedExtraHeight = 210;

    VParamSlider& getKnob (int index) const { return *knobs[(size_t) index]; }
    VLabel& getCaption (int index) const    { return *captions[(size_t) index]; }
    juce::Button& getAdvancedButton() noexcept { return advancedButton; }
    bool isExpanded() const;
    static bool isAdvanced (int index);

private:
    void showAdvanced (bool shouldShow);

    VReverb& reverb;
    std::array<std::unique_ptr<VParamSlider>, numKnobs> knobs;
    std::array<std::unique_ptr<VLabel>, numKnobs> captions;
    juce::TextButton advancedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VReverbView)
};
