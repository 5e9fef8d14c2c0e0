#pragma once

#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VPalette.h"

/** The captions of the processor editors: grey, right-aligned and vertically centred beside the
    control they name. */
namespace VEditorCaption
{
constexpr juce::uint32 colour = VPalette::caption;

/** Sets the (already translated) text without notification, styles the label and shows it as a
    child of the editor. */
inline void show (juce::Component& editor, VLabel& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colour (colour));
    caption.setJustificationType (juce::Justification::centredRight);
    editor.addAndMakeVisible (caption);
}
} // namespace VEditorCaption
