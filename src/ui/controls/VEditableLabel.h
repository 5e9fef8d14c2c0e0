#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VMenuCommands;

/** The editable time field of the selection display: a single click opens its editor, losing the
    focus commits the edit, and its right-click menu switches the time unit of the whole program.
    An editor closed while it holds the keyboard focus (Return, Escape, a new value shown) leaves the
    focus on the field, outlined, and Tab walks on from the field as the window's own traversal
    does, editor open or not. */
class VEditableLabel : public juce::Label
{
public:
    /** The unit menu's items come from, and are answered by, the given menu commands. */
    explicit VEditableLabel (VMenuCommands& commands, const juce::String& componentName = {}, const juce::String& labelText = {});
    ~VEditableLabel() override;

    /** A pop-up click shows the time-unit menu; other clicks are the label's. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A single click opens the editor once the window has taken in the focus the click gave it. */
    void mouseUp (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    /** The traversal of the window the field lies in, from the field when its editor has the focus. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    /** The label's editor in the program's dark field colours. */
    juce::TextEditor* createEditorComponent() override;
    /** An editor that closes while it holds the keyboard focus leaves it with the field. */
    void editorAboutToBeHidden (juce::TextEditor*) override;

private:
    VMenuCommands& commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEditableLabel)
};
