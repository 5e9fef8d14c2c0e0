/*
 * Paints a slider as plain text: background, optional name on the left, value, suffix on the
 * right, then the focus outline. drawLinearSlider hands the work to drawNumber, which takes its
 * decimals from the slider's interval, so the step size decides the precision shown. Painting
 * keeps no state; the class shares just the singleton pointer.
 */
#include "VNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VNumberSliderLookAndFeel* VNumberSliderLookAndFeel::instance = nullptr;

VNumberSliderLookAndFeel::~VNumberSliderLookAndFeel()
{
    // Destroying another instance leaves the singleton's pointer alone; after the singleton itself
    // goes, null lets getInstance build a new one.
    if (instance == this)
        instance = nullptr;
}

VNumberSliderLookAndFeel* VNumberSliderLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

juce::Slider::SliderLayout VNumberSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // The text box bounds stay empty whatever the style; styles other than LinearVertical get an
    // empty slider area too.
    if (slider.getSliderStyle() == juce::Slider::LinearVertical)
        layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

int VNumberSliderLookAndFeel::decimalsForInterval (double interval)
{
    if (! std::isfinite (interval))
        return 0;
    // 0.25 is written "0.2500000000" and trimmed to "0.25", giving 2; an interval of 0 leaves "0."
    // and gives 0.
    auto text = juce::String (interval, 10);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0");
    return text.fromFirstOccurrenceOf (".", false, false).length();
}

void VNumberSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                 float, float, const juce::Slider::SliderStyle, juce::Slider& slider)
{
    drawNumber (g, x, y, width, height, slider, juce::Colour (VPalette::text));
    // Comes last because drawNumber's fill would cover the outline.
    drawFocusOutline (g, slider, slider.getLocalBounds().toFloat());
}

void VNumberSliderLookAndFeel::drawNumber (juce::Graphics& g, int x, int y, int w, int h, juce::Slider& slider,
                                           juce::Colour nameColour)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    const auto alpha = enabledAlpha (slider);
    if (alpha < 1.0f)
        g.setOpacity (alpha);

    const auto decimals = decimalsForInterval (slider.getInterval());
    const auto value = juce::String::formatted ("%.*f", decimals, slider.getValue());
    const auto suffix = slider.getTextValueSuffix();
    const juce::Font font (13.0f);

    if ((bool) slider.getProperties().getWithDefault (showNameProperty, false))
    {
        const auto nameWidth = (int) ((float) w * 0.4f);
        drawAttributedText (g, slider.getName(), nameColour, 13.0f,
                            juce::Rectangle<int> (x, y, nameWidth, h).toFloat(), juce::Justification::centred, false);
        x += nameWidth;
        w -= nameWidth;
    }

    const auto suffixWidth = (int) std::ceil (font.getStringWidthFloat (suffix));
    g.setFont (font);
    g.setColour (slider.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.drawFittedText (value, x, y, w - suffixWidth, h, juce::Justification::centred, 1);

    // The extra space keeps the suffix off the edge: a 12 px suffix and 4 px space start the box
    // 16 px from the right and end it 4 px short.
    const auto s1 = (int) std::ceil (font.getStringWidthFloat (suffix + " "));
    g.setColour (nameColour);
    g.drawFittedText (suffix, x + w - s1, y, suffixWidth, h, juce::Justification::centredRight, 1);
}
