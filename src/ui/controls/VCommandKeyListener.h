#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Lets the play and undo keys reach the main window's commands while another window (the
    preferences, a processor or the batch window) has the keyboard focus: Space plays or pauses,
    Ctrl+Z undoes and Ctrl+Shift+Z redoes, each invoked at once through VMenuCommands' command
    manager. Any other key is left to the window. Message thread. */
class VCommandKeyListener : public juce::KeyListener
{
public:
    /** The keys invoke their commands through this manager (the menu commands'). */
    explicit VCommandKeyListener (juce::ApplicationCommandManager& manager) : commandManager (manager) {}

    /** The command a key stands for, or 0 for a key this listener leaves alone. */
    static int getCommandForKey (const juce::KeyPress& key);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    juce::ApplicationCommandManager& commandManager;
};
