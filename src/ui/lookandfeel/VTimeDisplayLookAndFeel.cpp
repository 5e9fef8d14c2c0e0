/*
 * Draws time labels as a rounded field with one line of text, and buttons as the base look's face
 * with a one-pixel outline. drawDisplayField fills the field and hands back the text colour, so a
 * derived look can reuse it and draw the text its own way.
 */
#include "VTimeDisplayLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VTimeDisplayLookAndFeel* VTimeDisplayLookAndFeel::instance = nullptr;

VTimeDisplayLookAndFeel::~VTimeDisplayLookAndFeel()
{
    // Another instance, such as the base part of a derived look, has a different address and
    // leaves the shared pointer alone when it is destroyed.
    if (instance == this)
        instance = nullptr;
}

VTimeDisplayLookAndFeel* VTimeDisplayLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

void VTimeDisplayLookAndFeel::styleOutlinedButton (juce::Button& button)
{
    button.setLookAndFeel (getInstance());
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (outlinedButtonTextColour));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (outlinedButtonColour));
}

void VTimeDisplayLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour, bool isHighlighted,
                                                    bool isDown)
{
    VLookAndFeel::drawButtonBackground (g, button, backgroundColour, isHighlighted, isDown);
    // Drawn after the base look's background, which would otherwise cover the outline.
    g.setColour (juce::Colour (VPalette::timeDisplayOutline));
    g.drawRect (button.getLocalBounds(), 1);
}

juce::Font VTimeDisplayLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return languageFont (13.0f, 17.0f);
}

juce::Colour VTimeDisplayLookAndFeel::drawDisplayField (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 20.0f);

    auto colour = label.findColour (juce::Label::textColourId);
    return label.isEnabled() ? colour : colour.darker (0.3f);
}

void VTimeDisplayLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
        return;

    g.setColour (drawDisplayField (g, label));
    // Only the height of the label's font is used; its typeface and style do not carry over.
    g.setFont (juce::Font (label.getFont().getHeight()));
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}
