/*
 * Draws a label's text as two pieces, the first word in the label's text colour and the second in
 * the palette's caption grey, shrinking the font until the whole text fits. The pieces are placed
 * by measuring the text rather than by a justification, so both use one font and share one
 * baseline box. A single shared instance is handed out by getInstance, and the destructor clears
 * the pointer to it.
 */
#include "VKnobLabelLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VKnobLabelLookAndFeel* VKnobLabelLookAndFeel::instance = nullptr;

VKnobLabelLookAndFeel::~VKnobLabelLookAndFeel()
{
    // An instance made apart from the singleton leaves the pointer alone when it dies.
    if (instance == this)
        instance = nullptr;
}

VKnobLabelLookAndFeel* VKnobLabelLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

void VKnobLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = enabledAlpha (label);

    // While editing, the text is left to the editor and only an enabled label gets its outline.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
            g.drawRect (label.getLocalBounds(), 1);
        }
        return;
    }

    const auto text = label.getText();
    const auto width = label.getWidth();
    const auto height = (float) label.getHeight();
    auto font = VLookAndFeel::getLabelFont (label);
    // A value box taller than the usual one gets a font to match.
    font.setHeight (juce::jmax (font.getHeight(), height - 3.0f));
    // The text sits a little right of the centre; it shrinks until it fits beside that shift
    // with two pixels clear of the box's edges, so that the unit's last letter is whole.
    constexpr float clearance = 2.0f;
    // A box 64 px wide gives a shift of 2 and a room of 64 − 2 × (2 + 2) = 56 px.
    const auto shift = (float) width * 0.03125f;
    const auto room = (float) width - 2.0f * (clearance + shift);
    // The floor of 0.1 ends the loop even when the room is zero or negative.
    while ((float) std::ceil (font.getStringWidthFloat (text)) > room && font.getHeight() > 0.1f)
        font.setHeight (juce::jmax (0.1f, font.getHeight() - 1.0f));

    const auto textWidth = (float) std::ceil (font.getStringWidthFloat (text));
    // With width 64 and text 40 px wide, the start is 32 − 20 + 2 = 14.
    const auto startX = juce::jmin ((float) (width - 1),
                                    (float) juce::roundToInt ((float) width * 0.5f - textWidth * 0.5f + shift));

    // An empty text gives no tokens, so just the background and outline appear.
    const auto parts = juce::StringArray::fromTokens (text, " ", {});
    if (parts.size() > 0)
    {
        const auto firstWidth = (float) std::ceil (font.getStringWidthFloat (parts[0]));
        drawSingleLineText (g, parts[0], label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha), font,
                            { startX, 0.0f, firstWidth, height }, juce::Justification::centredLeft);
        if (parts.size() > 1)
        {
            // The space is measured too, so the unit stands where unbroken text would put it.
            const auto secondX = startX + (float) std::ceil (font.getStringWidthFloat (parts[0] + " "));
            drawSingleLineText (g, parts[1], juce::Colour (VPalette::caption).withMultipliedAlpha (alpha), font,
                                { secondX, 0.0f, (float) std::ceil (font.getStringWidthFloat (parts[1])), height },
                                juce::Justification::centredLeft);
        }
    }

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds(), 1);
}
