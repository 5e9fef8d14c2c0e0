/*
 * Lists the table's identifiers, and answers a query or an invocation by finding the row and
 * calling its functions at that moment, so that names, enabled states and ticks are current each
 * time they are asked for.
 */
#include "VMainCommands.h"

VMainCommands::VMainCommands (std::vector<VMainCommand> table) : rows (std::move (table)) {}

std::function<juce::String()> VMainCommands::text (const char* name)
{
    // Captures the pointer, not the characters, so name must outlive the returned function;
    // translating at each call follows a change of language.
    return [name] { return TRANS (name); };
}

std::function<juce::String()> VMainCommands::opensWindow (const char* name)
{
    return [name] { return TRANS (name) + "..."; };
}

const VMainCommand* VMainCommands::find (juce::CommandID id) const
{
    // With duplicate identifiers the first row wins.
    for (auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

void VMainCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    for (auto& row : rows)
        commands.add (row.id);
}

void VMainCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    const auto* row = find (id);
    if (row == nullptr)
        return;
    info.setInfo (row->name(), {}, TRANS (row->category), row->readOnlyInKeyEditor ? juce::ApplicationCommandInfo::readOnlyInKeyEditor : 0);
    for (auto& key : row->keys)
        info.addDefaultKeypress (key.getKeyCode(), key.getModifiers());
    if (row->enabled)
        info.setActive (row->enabled());
    if (row->ticked)
        info.setTicked (row->ticked());
}

bool VMainCommands::perform (juce::CommandID id) const
{
    const auto* row = find (id);
    if (row == nullptr)
        return false;
    row->perform();
    return true;
}
