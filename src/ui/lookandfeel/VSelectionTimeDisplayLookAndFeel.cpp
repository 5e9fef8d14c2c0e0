/*
 * Paints a time label whose font is shrunk to the label's width before its single line is drawn,
 * while the rounded field and the text colour still come from the base look's drawDisplayField.
 */
#include "VSelectionTimeDisplayLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

VSelectionTimeDisplayLookAndFeel* VSelectionTimeDisplayLookAndFeel::instance = nullptr;

VSelectionTimeDisplayLookAndFeel::~VSelectionTimeDisplayLookAndFeel()
{
    if (instance == this)
        instance = nullptr;
}

VSelectionTimeDisplayLookAndFeel* VSelectionTimeDisplayLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

void VSelectionTimeDisplayLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The open editor shows the text itself, so nothing is painted behind it.
    if (label.isBeingEdited())
        return;

    const auto colour = drawDisplayField (g, label);
    const auto text = label.getText();
    const auto font = shrunkToFit (juce::Font (label.getFont().getHeight()), text, label.getWidth());
    drawSingleLineText (g, text, colour, font, label.getLocalBounds().toFloat(), label.getJustificationType());
}
