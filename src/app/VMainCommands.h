#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One command of the main view: its identifier, how the menus and the key editor show it, when
    it is enabled or ticked, and what it does. */
struct VMainCommand
{
    juce::CommandID id;
    /** The shown name, asked each time (some names follow the program's state). */
    std::function<juce::String()> name;
    /** The category, untranslated. */
    const char* category;
    std::vector<juce::KeyPress> keys;
    bool readOnlyInKeyEditor = false;
    /** Null: always enabled. */
    std::function<bool()> enabled;
    /** Null: never ticked. */
    std::function<bool()> ticked;
    std::function<void()> perform;
};

/** The main view's command table, one row per command, answering the command target's three
    questions. Message thread only. */
class VMainCommands
{
public:
    explicit VMainCommands (std::vector<VMainCommand> rows);

    /** A name translated as it stands. */
    static std::function<juce::String()> text (const char* name);
    /** A name translated, with "..." after it (the item opens a window). */
    static std::function<juce::String()> opensWindow (const char* name);

    void getAllCommands (juce::Array<juce::CommandID>&) const;
    /** Leaves the info as it is for an identifier without a row. */
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) const;
    /** False for an identifier without a row. */
    bool perform (juce::CommandID) const;

private:
    const VMainCommand* find (juce::CommandID) const;

    std::vector<VMainCommand> rows;
};
