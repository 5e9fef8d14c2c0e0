#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's text editor, except that a key with Alt, or with Ctrl and not one of its
    editing keys (the clipboard, select all, undo and redo, word steps of the caret and deleting
    keys), is left to the components above it: a menu shortcut reaches the window's command
    manager instead of typing its character into the field. */
class VTextField : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    /** True for a key with Alt, or with Ctrl, that the field does not use for editing. */
    static bool isCommandShortcut (const juce::KeyPress& key);

    bool keyPressed (const juce::KeyPress& key) override;
};
