#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VLabel;
class VNumberSlider;
class VParamSlider;
class VPhaseVocoder;

/** The Time and Pitch editor: a time-stretch knob ("Time_Ratio", a speed factor), a frequency
    knob ("Freq_Ratio"), the resulting duration of the whole file in seconds, which can also be
    typed, and "Live Preview". The duration comes from the processor's document; with none, or an
    empty one, the duration field is idle and no ratio is derived from it. */
class VPhaseVocoderView : public juce::AudioProcessorEditor,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    explicit VPhaseVocoderView (VPhaseVocoder&);
    ~VPhaseVocoderView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    static constexpr int editorWidth = 310, editorHeight = 230;

    juce::Slider& getTimeKnob() const;
    juce::Slider& getFrequencyKnob() const;
    VNumberSlider& getTargetField() const;
    juce::Button& getLivePreviewButton() const;

private:
    /** The document's duration in seconds; 0 without a usable document. */
    double getFileDuration() const;
    /** Shows duration / ratio in the target field, its range following the duration. */
    void showTarget (double duration, double ratio);

    VPhaseVocoder& vocoder;
    juce::TooltipWindow tooltips;
    std::unique_ptr<VParamSlider> timeKnob, frequencyKnob;
    std::unique_ptr<VNumberSlider> target;
    std::unique_ptr<VLabel> ratioCaption, targetCaption, timeCaption, frequencyCaption;
    std::unique_ptr<juce::ToggleButton> livePreview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhaseVocoderView)
};
