#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VParameterEditor.h"

class VPhaseVocoder;

/** The Time and Pitch editor: a time-stretch knob ("Time_Ratio", a speed factor), a frequency
    knob ("Freq_Ratio"), the resulting duration in seconds of what Apply processes (the
    selection, or the whole file without one), which can also be typed, and "Live Preview". The
    duration comes from the processor's document and follows its selection; with none, or an
    empty one, the duration field is idle and no ratio is derived from it. */
class VPhaseVocoderView : public VParameterEditor
{
public:
    explicit VPhaseVocoderView (VPhaseVocoder&);
    ~VPhaseVocoderView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int editorWidth = 310, editorHeight = 230;

    juce::Slider& getTimeKnob() const      { return getSlider (timeControl); }
    juce::Slider& getFrequencyKnob() const { return getSlider (frequencyControl); }
    VNumberSlider& getTargetField() noexcept { return target; }
    juce::Button& getLivePreviewButton() noexcept { return livePreview; }

private:
    static constexpr int timeControl = 0, frequencyControl = 1;

    void valueShown (int control) override;
    /** The processed duration in seconds; 0 without a usable document. */
    double getInputDuration() const;
    /** Shows duration / ratio in the target field, its range following the duration. */
    void showTarget (double duration, double ratio);
    /** A typed or dragged target: writes the ratio that gives it. */
    void targetChanged();

    VPhaseVocoder& vocoder;
    juce::TooltipWindow tooltips;
    FieldListener targetListener;
    VNumberSlider target { &targetListener };
    VLabel ratioCaption, targetCaption;
    juce::ToggleButton livePreview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhaseVocoderView)
};
