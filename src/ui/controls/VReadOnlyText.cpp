/*
 * Sets up the inherited editor once, in its constructor, for showing text only.
 */
#include "VReadOnlyText.h"

#include "ui/lookandfeel/VPalette.h"

VReadOnlyText::VReadOnlyText (const juce::String& componentName, Focus focus)
    : VMLTextEditor (componentName)
{
    setMultiLine (true, true);
    setReadOnly (true);
    setCaretVisible (false);
    setScrollbarsShown (true);
    if (focus == Focus::never)
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }
    // Each change reaches VMLTextEditor::colourChanged, which also re-reads whether the background
    // is opaque.
    for (auto id : { backgroundColourId, outlineColourId, focusedOutlineColourId, shadowColourId })
        setColour (id, juce::Colour (VPalette::transparent));
}
