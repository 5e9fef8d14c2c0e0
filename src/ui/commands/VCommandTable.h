#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One command: its identifier, how the menus and the key editor show it, when it is enabled or
    ticked, and what it does. */
struct VCommandRow
{
    juce::CommandID id;
    /** The shown name, asked each time (some names follow the program's state). */
    std::function<juce::String()> name;
    /** The category, untranslated (VCommandIds::Category); menus list commands by it. */
    const char* category;
    std::vector<juce::KeyPress> keys;
    bool readOnlyInKeyEditor = false;
    /** Null: always enabled. */
    std::function<bool()> enabled;
    /** Null: never ticked. */
    std::function<bool()> ticked;
    std::function<void()> perform;
};

/** A table of commands, one row per command, answering a command target's three questions.
    Message thread only. */
class VCommandTable
{
public:
    explicit VCommandTable (std::vector<VCommandRow> rows);

    /** A name translated as it stands. */
    static std::function<juce::String()> text (const char* name);
    /** A name translated, with "..." after it (the item opens a window). */
    static std::function<juce::String()> opensWindow (const char* name);

    /** The identifiers in the table's order. */
    void getAllCommands (juce::Array<juce::CommandID>&) const;
    /** Leaves the info as it is for an identifier without a row. */
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) const;
    /** False for an identifier without a row. */
    bool perform (juce::CommandID) const;

private:
    const VCommandRow* find (juce::CommandID) const;

    std::vector<VCommandRow> rows;
};
