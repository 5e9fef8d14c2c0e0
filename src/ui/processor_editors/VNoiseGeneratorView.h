#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/controls/VParamNumberSlider.h"

/** The Noise Generator editor: the noise colour ("White", "Pink"), the duration in seconds
    (0 to 3600) and the output scale (0 to 1), 250 x 180. */
class VNoiseGeneratorView : public juce::AudioProcessorEditor,
                            private juce::Slider::Listener,
                            private juce::ComboBox::Listener
{
public:
    explicit VNoiseGeneratorView (VInternalAudioProcessor&);
    ~VNoiseGeneratorView() override;

    void resized() override;

    juce::ComboBox& getTypeBox() noexcept           { return typeBox; }
    VParamNumberSlider& getDurationField() noexcept { return durationField; }
    VParamNumberSlider& getScaleField() noexcept    { return scaleField; }

private:
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    VInternalAudioProcessor& processor;
    VLabel typeCaption, durationCaption, scaleCaption;
    VParamComboBox typeBox;
    VParamNumberSlider durationField, scaleField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNoiseGeneratorView)
};
