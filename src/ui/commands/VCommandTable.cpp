/*
 * Answers a command target from a list of rows. Lookups by identifier go through find, and a row's
 * functions run at each query, so its name and its enabled and ticked states are current.
 */
#include "ui/commands/VCommandTable.h"

VCommandTable::VCommandTable (std::vector<VCommandRow> table) : rows (std::move (table)) {}

std::function<juce::String()> VCommandTable::text (const char* name)
{
    // Captures only the pointer, so the text must outlive the returned function, as a literal
    // does.
    return [name] { return TRANS (name); };
}

std::function<juce::String()> VCommandTable::opensWindow (const char* name)
{
    return [name] { return TRANS (name) + "..."; };
}

const VCommandRow* VCommandTable::find (juce::CommandID id) const
{
    // If two rows share an identifier, the first one wins.
    for (auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

void VCommandTable::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    for (auto& row : rows)
        commands.add (row.id);
}

void VCommandTable::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    const auto* row = find (id);
    if (row == nullptr)
        return;
    // Replaces all the flags at once, so the active and ticked states must be set after it.
    info.setInfo (row->name(), {}, TRANS (row->category), row->readOnlyInKeyEditor ? juce::ApplicationCommandInfo::readOnlyInKeyEditor : 0);
    for (auto& key : row->keys)
        info.addDefaultKeypress (key.getKeyCode(), key.getModifiers());
    if (row->enabled)
        info.setActive (row->enabled());
    if (row->ticked)
        info.setTicked (row->ticked());
}

bool VCommandTable::perform (juce::CommandID id) const
{
    const auto* row = find (id);
    if (row == nullptr)
        return false;
    // Does not consult enabled.
    row->perform();
    return true;
}
