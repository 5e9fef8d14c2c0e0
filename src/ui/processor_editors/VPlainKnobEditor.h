#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"

#include <vector>

/** An editor that is nothing but captioned knobs, knob i bound to parameter i: rotary knobs with
    vertical drag, 48 x 71, each 10 pixels right of its caption. Moving a knob writes its value to
    the parameter without notification; a value a knob only shows after its parameter changed is
    not written back. The chorus, phaser and simple reverb editors are made of it. */
class VPlainKnobEditor : public juce::AudioProcessorEditor,
                         private juce::Slider::Listener
{
public:
    static constexpr int knobWidth = 48, knobHeight = 71, knobGap = 10;
    static constexpr double knobStep = 0.01;

    struct Knob
    {
        const char* caption;
        juce::Rectangle<int> captionBounds;
        const char* suffix = "";
    };

    /** One knob per entry, for parameters 0, 1, ... in order. */
    VPlainKnobEditor (VInternalAudioProcessor&, const std::vector<Knob>&, int width, int height);
    ~VPlainKnobEditor() override;

    void resized() override;

    int getNumKnobs() const noexcept { return knobs.size(); }
    VParamSlider& getKnob (int index) const { return *knobs[index]; }
    VLabel& getCaption (int index) const    { return *captions[index]; }

private:
    void sliderValueChanged (juce::Slider*) override;

    VInternalAudioProcessor& processor;
    std::vector<juce::Rectangle<int>> captionBounds;
    juce::OwnedArray<VParamSlider> knobs;
    juce::OwnedArray<VLabel> captions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPlainKnobEditor)
};
