#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/processor_editors/VParameterEditor.h"

/** The Noise Generator editor: the noise colour ("White", "Pink"), the duration in seconds
    (0 to 3600) and the output scale (0 to 1), 250 x 180. A new colour sends the scale again. */
class VNoiseGeneratorView : public VParameterEditor
{
public:
    explicit VNoiseGeneratorView (VInternalAudioProcessor&);

    juce::ComboBox& getTypeBox() const     { return getComboBox (0); }
    juce::Slider& getDurationField() const { return getSlider (1); }
    juce::Slider& getScaleField() const    { return getSlider (2); }

private:
    void userChanged (int control, float plainValue) override;
};
