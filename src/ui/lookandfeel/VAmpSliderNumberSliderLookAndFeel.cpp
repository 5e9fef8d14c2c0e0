/*
 * Draws a linear slider as a number on the slider's label background colour, ignoring the slider
 * position. The focus outline follows the number so that it lies on top.
 */
#include "VAmpSliderNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

VAmpSliderNumberSliderLookAndFeel* VAmpSliderNumberSliderLookAndFeel::instance = nullptr;

VAmpSliderNumberSliderLookAndFeel::~VAmpSliderNumberSliderLookAndFeel()
{
    // Destroying the shared object clears the pointer, so getInstance() cannot return a dead one;
    // other objects leave it alone.
    if (instance == this)
        instance = nullptr;
}

VAmpSliderNumberSliderLookAndFeel* VAmpSliderNumberSliderLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

void VAmpSliderNumberSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                          float, float, float, const juce::Slider::SliderStyle,
                                                          juce::Slider& slider)
{
    drawNumber (g, x, y, width, height, slider, slider.findColour (juce::Label::backgroundColourId));
    drawFocusOutline (g, slider, slider.getLocalBounds().toFloat());
}
