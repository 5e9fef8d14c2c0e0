#include "VLabel.h"

#include "ui/lookandfeel/VLookAndFeel.h"

VLabel::VLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
    // The default typeface has no Chinese glyphs; the program's typeface is drawn a little larger
    // so that its characters match the Latin text around them.
    juce::Font font (plainFontHeight, juce::Font::plain);
    if (VLookAndFeel::isChineseLanguage())
        font = VLookAndFeel::getInstance()->typefaceFont.withHeight (typefaceFontHeight);
    setFont (font);
}

VLabel::~VLabel() = default;
