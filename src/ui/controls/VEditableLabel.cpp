#include "VEditableLabel.h"
#include "ui/controls/VTextField.h"

#include "ui/commands/VMenuCommands.h"
#include "ui/lookandfeel/VPalette.h"

VEditableLabel::VEditableLabel (VMenuCommands& commandsToUse, const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText), commands (commandsToUse)
{
    setEditable (true, false, false);
}

VEditableLabel::~VEditableLabel() = default;

void VEditableLabel::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
    {
        juce::Label::mouseDown (e);
        return;
    }

    // The items are commands: the menu invokes the one chosen, and every time display follows.
    juce::PopupMenu menu;
    commands.addTimeUnitItems (menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (
        juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition())));
}

void VEditableLabel::mouseUp (const juce::MouseEvent& e)
{
    if (! isEditableOnSingleClick() || ! isEnabled() || ! contains (e.getPosition()) || e.mouseWasDraggedSinceMouseDown()
        || e.mods.isPopupMenu())
        return;
    // The editor opens after the X events that came with the click. A click into a window without
    // the keyboard focus asks the server for it, and when JUCE 7.0.5 reads the focus-in it hands the
    // focus back to the component that had it when the window lost it: read after the release, it
    // took the keys from an editor opened at once, which stayed open without them.
    juce::MessageManager::callAsync ([label = juce::Component::SafePointer<VEditableLabel> (this)]
                                     {
                                         if (label != nullptr && label->isShowing())
                                             label->showEditor();
                                     });
}

juce::TextEditor* VEditableLabel::createEditorComponent()
{
    // The framework label's editor, as a field that leaves Ctrl and Alt shortcuts to the commands.
    auto* editor = new VTextField (getName());
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (VPalette::fieldBackground));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (VPalette::fieldFocusOutline));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (VPalette::fieldOutline));
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (VPalette::text));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (VPalette::fieldSelectedText));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (VPalette::fieldSelection));
    return editor;
}
