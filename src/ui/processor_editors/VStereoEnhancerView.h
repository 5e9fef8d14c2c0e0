#pragma once

#include "ui/controls/VLabel.h"
#include "ui/processor_editors/VParameterEditor.h"

class VStereoEnhancer;

/** The Stereo Enhancer editor: knobs for width, delay, mix, gain and panning, where panning is the
    balance knob or, with "Independent Pan" on, one level knob per side. The switch is part of the
    processor's settings: the toggle opens showing it and follows presets that change it. */
class VStereoEnhancerView : public VParameterEditor,
                            private juce::ChangeListener
{
public:
    explicit VStereoEnhancerView (VStereoEnhancer&);
    ~VStereoEnhancerView() override;

    void resized() override;

    static constexpr int editorWidth = 520, editorHeight = 260;
    static constexpr int numKnobs = 7;

    /** The knob of a parameter (VStereoEnhancer::Parameter). */
    juce::Slider& getKnob (int parameterIndex) const { return getSlider (parameterIndex); }
    juce::Button& getIndependentPanButton() noexcept { return independentPan; }
    /** Captions in reading order: "Width", "Delay", small "L", small "R", "Mix", "L", "Pan", "R",
        "Gain". */
    VLabel& getCaption (int index);

private:
    void valueShown (int control) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Shows the processor's switch and enables the knobs that act under it. */
    void showIndependentPan();
    /** With the switch off the level knobs show the balance as levels: 100 - pan and pan + 100. */
    void mirrorPanOnLevels();

    VStereoEnhancer& enhancer;
    VLabel delayLeft, delayRight;
    juce::ToggleButton independentPan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoEnhancerView)
};
