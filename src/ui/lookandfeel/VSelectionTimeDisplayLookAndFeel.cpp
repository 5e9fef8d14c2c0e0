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
    if (label.isBeingEdited())
        return;

    const auto colour = drawDisplayField (g, label);
    const auto text = label.getText();
    auto font = juce::Font (label.getFont().getHeight());
    while (font.getStringWidthFloat (text) > (float) label.getWidth() && font.getHeight() > 0.1f)
        font.setHeight (juce::jmax (0.1f, font.getHeight() - 1.0f));
    drawSingleLineText (g, text, colour, font, label.getLocalBounds().toFloat(), label.getJustificationType());
}
