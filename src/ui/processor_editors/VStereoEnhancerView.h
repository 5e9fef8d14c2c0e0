#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VLabel;
class VParamSlider;
class VStereoEnhancer;

/** The Stereo Enhancer editor: knobs for width, delay, mix, gain and panning, where panning is the
    balance knob or, with "Independent Pan" on, one level knob per side. The switch is part of the
    processor's settings: the toggle opens showing it and follows presets that change it. */
class VStereoEnhancerView : public juce::AudioProcessorEditor,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            private juce::ChangeListener
{
public:
    explicit VStereoEnhancerView (VStereoEnhancer&);
    ~VStereoEnhancerView() override;

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    static constexpr int editorWidth = 520, editorHeight = 260;
    static constexpr int numKnobs = 7;

    /** The knob of a parameter (VStereoEnhancer::Parameter). */
    juce::Slider& getKnob (int parameterIndex) const;
    juce::Button& getIndependentPanButton() const;
    /** Captions in order: "Width", "Delay", small "L", small "R", "Mix", "L", "Pan", "R", "Gain". */
    juce::Label& getCaption (int index) const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Shows the processor's switch and enables the knobs that act under it. */
    void showIndependentPan();
    /** With the switch off the level knobs show the balance as levels: 100 - pan and pan + 100. */
    void mirrorPanOnLevels();

    VStereoEnhancer& enhancer;
    std::unique_ptr<VParamSlider> knobs[numKnobs];
    std::unique_ptr<VLabel> captions[9];
    std::unique_ptr<juce::ToggleButton> independentPan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoEnhancerView)
};
