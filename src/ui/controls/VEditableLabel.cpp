#include "VEditableLabel.h"
#include "ui/controls/VTextField.h"

#include "ui/commands/VMenuCommands.h"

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

    juce::PopupMenu menu;
    commands.addTimeUnitItems (menu);

    juce::Component::SafePointer<VEditableLabel> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (
                            juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition())),
                        [self] (int itemId)
                        {
                            if (self == nullptr)
                                return;
                            self->commands.chooseItem (itemId);
                        });
}

juce::TextEditor* VEditableLabel::createEditorComponent()
{
    // The framework label's editor, as a field that leaves Ctrl and Alt shortcuts to the commands.
    auto* editor = new VTextField (getName());
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff232527));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff22424b));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff292b2f));
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xff9a9ca1));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff272a2c));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff9a9ca1));
    return editor;
}
