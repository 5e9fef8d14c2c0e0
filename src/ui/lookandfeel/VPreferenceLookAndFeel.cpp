/*
 * Paints labels and a segmented level meter in the preferences style. drawLabel fills the
 * background, draws the text in the font from getLabelFont and finishes with the outline;
 * drawLevelMeter asks litBlocks how many segments to light. Both work from their arguments alone,
 * and the singleton pointer is the sole shared state.
 */
#include "VPreferenceLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VPreferenceLookAndFeel* VPreferenceLookAndFeel::instance = nullptr;

VPreferenceLookAndFeel::~VPreferenceLookAndFeel()
{
    if (instance == this)
        instance = nullptr;
}

VPreferenceLookAndFeel* VPreferenceLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

juce::Font VPreferenceLookAndFeel::getLabelFont (juce::Label&)
{
    return languageFont (13.0f, 16.0f);
}

void VPreferenceLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = enabledAlpha (label);

    // The text is left out during editing, so it doesn't show behind the editor.
    if (! label.isBeingEdited())
    {
        auto colour = juce::Colour (VPalette::caption).withMultipliedAlpha (alpha);
        if (! label.isEnabled())
            colour = colour.darker (0.3f);
        drawSingleLineText (g, label.getText(), colour, getLabelFont (label), label.getLocalBounds().toFloat(),
                            label.getJustificationType());
    }
    else if (! label.isEnabled())
    {
        return;
    }
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds(), 1);
}

int VPreferenceLookAndFeel::litBlocks (float level)
{
    // NaN would pass through jlimit, and converting it to int is undefined. Otherwise 0.5 gives
    // 3.5, which rounds to 4, and 2.0 is clamped to 7.
    if (std::isnan (level))
        return 0;
    return (int) std::nearbyint (juce::jlimit (0.0f, 7.0f, 7.0f * level));
}

void VPreferenceLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (juce::Colours::transparentBlack);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 3.0f, 1.0f);

    constexpr int blocks = 7;
    const auto lit = litBlocks (level);
    // At width 76 the pitch is 10: each block is 8 wide with 1 free on either side, the first
    // starting at x = 4 and the last ending at 72.
    const auto b = (w - 6.0f) / (float) blocks;
    const auto blue = juce::Colour (VPalette::levelBlock);
    for (int i = 0; i < blocks; ++i)
    {
        // The last block takes the over colour, so it appears only when all seven are lit.
        if (i < lit)
            g.setColour (i < blocks - 1 ? blue : juce::Colour (VPalette::levelBlockOver));
        else
            g.setColour (blue.darker (0.4f).withAlpha (0.3f));
        g.fillRoundedRectangle (3.0f + (float) i * b + 0.1f * b, 3.0f, 0.8f * b, h - 6.0f, 0.4f * b);
    }
}
