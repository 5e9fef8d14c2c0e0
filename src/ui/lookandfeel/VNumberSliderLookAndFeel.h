#pragma once

#include "ui/lookandfeel/VLookAndFeel.h"

/** Number sliders: the value drawn as text with its suffix (and optionally the name), no track. */
class VNumberSliderLookAndFeel : public VLookAndFeel
{
public:
    VNumberSliderLookAndFeel() = default;
    ~VNumberSliderLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VNumberSliderLookAndFeel* getInstance();

    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                     const juce::Slider::SliderStyle, juce::Slider&) override {}
    void drawLinearSliderThumb (juce::Graphics&, int, int, int, int, float, float, float,
                                const juce::Slider::SliderStyle, juce::Slider&) override {}

    /** Decimals shown for a step size: the digits after "." in the interval written out ("0.5": 1, "1": 0). */
    static int decimalsForInterval (double interval);

protected:
    /** Draws the value text; name and suffix take nameColour. */
    void drawNumber (juce::Graphics&, int x, int y, int width, int height, juce::Slider&, juce::Colour nameColour);

private:
    static VNumberSliderLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNumberSliderLookAndFeel)
};
