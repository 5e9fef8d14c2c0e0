#include "VEditableLabel.h"
#include "ui/controls/VTextField.h"

#include "ui/commands/VMenuCommands.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

namespace
{
/** The traversal of the field's focus container (the window's, which leaves out the views that
    only hold controls), taken from the field itself while its editor has the focus. */
class FieldTraverser : public juce::ComponentTraverser
{
public:
    explicit FieldTraverser (juce::Label& fieldToUse) : field (fieldToUse) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        auto* scope = scopeOf (parent);
        auto traverser = traverserOf (scope);
        return traverser != nullptr ? traverser->getDefaultComponent (scope) : nullptr;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        auto traverser = traverserOf (field.findKeyboardFocusContainer());
        return traverser != nullptr ? traverser->getNextComponent (fromField (current)) : nullptr;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        auto traverser = traverserOf (field.findKeyboardFocusContainer());
        return traverser != nullptr ? traverser->getPreviousComponent (fromField (current)) : nullptr;
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        auto* scope = scopeOf (parent);
        auto traverser = traverserOf (scope);
        return traverser != nullptr ? traverser->getAllComponents (scope) : std::vector<juce::Component*>();
    }

private:
    juce::Component* fromField (juce::Component* current) const
    {
        return current != nullptr && current == field.getCurrentTextEditor() ? &field : current;
    }

    /** While the editor is open the field stands for its container, as the framework's label does. */
    juce::Component* scopeOf (juce::Component* parent) const
    {
        return parent == &field && field.getCurrentTextEditor() != nullptr ? field.findKeyboardFocusContainer() : parent;
    }

    /** The field's own children have the framework's traversal; any other scope its own. */
    std::unique_ptr<juce::ComponentTraverser> traverserOf (juce::Component* scope) const
    {
        if (scope == nullptr)
            return nullptr;
        if (scope == &field)
            return std::make_unique<juce::KeyboardFocusTraverser>();
        return scope->createKeyboardFocusTraverser();
    }

    juce::Label& field;
};
} // namespace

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

void VEditableLabel::paint (juce::Graphics& g)
{
    juce::Label::paint (g);
    VLookAndFeel::drawFocusOutline (g, *this, getLocalBounds().toFloat());
}

void VEditableLabel::focusGained (FocusChangeType cause)
{
    juce::Label::focusGained (cause);
    repaint();
}

void VEditableLabel::focusLost (FocusChangeType cause)
{
    juce::Label::focusLost (cause);
    repaint();
}

void VEditableLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    // The editor gives the focus away as it goes, to no control. An editor closed while it holds
    // the focus (Return, Escape, Tab's commit, a new value shown) leaves it with the field; one
    // closed because the focus went elsewhere leaves it there.
    const bool editorHadFocus = editor != nullptr && editor->hasKeyboardFocus (true);
    const juce::Component::SafePointer<VEditableLabel> field (this);
    juce::Label::editorAboutToBeHidden (editor);
    if (field != nullptr && editorHadFocus && field->isShowing())
        field->grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> VEditableLabel::createKeyboardFocusTraverser()
{
    return std::make_unique<FieldTraverser> (*this);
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
