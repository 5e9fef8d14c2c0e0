#pragma once

#include "ui/lookandfeel/VNumberSliderLookAndFeel.h"

/** The quick-amplification number slider: name and suffix in the slider's label background colour. */
class VAmpSliderNumberSliderLookAndFeel : public VNumberSliderLookAndFeel
{
public:
    VAmpSliderNumberSliderLookAndFeel() = default;
    ~VAmpSliderNumberSliderLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VAmpSliderNumberSliderLookAndFeel* getInstance();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    static VAmpSliderNumberSliderLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmpSliderNumberSliderLookAndFeel)
};
