#include "ui/controls/VCommandKeyListener.h"

#include "ui/commands/VCommandIds.h"

int VCommandKeyListener::getCommandForKey (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
        return VCommandIds::playPause;

    // The letter as a key code in either case; the text character is the letter or none, as X
    // sends it with Ctrl held.
    const auto code = key.getKeyCode();
    const auto text = key.getTextCharacter();
    if ((code != 'z' && code != 'Z') || (text != 0 && text != 'z' && text != 'Z'))
        return 0;

    const auto modifiers = key.getModifiers().withoutMouseButtons().getRawFlags();
    if (modifiers == juce::ModifierKeys::ctrlModifier)
        return VCommandIds::undo;
    if (modifiers == (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier))
        return VCommandIds::redo;
    return 0;
}

bool VCommandKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto command = getCommandForKey (key);
    if (command == 0)
        return false;

    // Handled whatever the command does: the key must not also reach the window's own controls.
    commandManager.invokeDirectly (command, false);
    return true;
}
