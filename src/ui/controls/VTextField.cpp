#include "ui/controls/VTextField.h"

bool VTextField::isCommandShortcut (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Alt edits nothing in a field.
    if (modifiers.isAltDown())
        return true;
    if (! modifiers.isCtrlDown())
        return false;

    // Ctrl with the caret and deleting keys moves or deletes by words.
    const int code = key.getKeyCode();
    for (const int editingKey : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey,
                                  juce::KeyPress::downKey, juce::KeyPress::homeKey, juce::KeyPress::endKey,
                                  juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey, juce::KeyPress::backspaceKey,
                                  juce::KeyPress::deleteKey, juce::KeyPress::insertKey })
        if (code == editingKey)
            return false;

    // Ctrl with the clipboard, select-all, undo and redo letters.
    return ! (code < 256 && juce::String ("acvxyz").containsChar (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code)));
}

bool VTextField::keyPressed (const juce::KeyPress& key)
{
    if (isCommandShortcut (key))
        return false;
    return juce::TextEditor::keyPressed (key);
}
