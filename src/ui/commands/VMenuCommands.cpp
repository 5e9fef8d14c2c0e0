/*
 * Shares one set of command items and two display units between the menu bar, the context menus
 * and the views. The setters write a unit to the settings and then announce that command states
 * changed; the getters read it back from the settings, so no second copy is kept here that could
 * disagree. Followers listen to the same settings and pass on a new unit to their view, whoever
 * stored it. The settings must outlive this object and its followers.
 */
#include "ui/commands/VMenuCommands.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"

VMenuCommands::VMenuCommands (VSettings& settingsToUse) : settings (settingsToUse)
{
}

VMenuCommands::~VMenuCommands()
{
    // A menu bar still attached stops watching the command manager that goes now.
    if (menuBar != nullptr)
        menuBar->setApplicationCommandManagerToWatch (nullptr);
}

VMenuItemIds::TimeUnit VMenuCommands::getTimeUnit() const
{
    // Anything but the stored number of unitSamples falls back to time: a stored 1 gives samples,
    // while 0, 7 or no entry gives unitTime, so a caller needs no range check.
    return settings.getIntValue (VSettingKeys::timeUnit, unitTime) == unitSamples ? unitSamples : unitTime;
}

VMenuItemIds::AmplitudeUnit VMenuCommands::getAmplitudeUnit() const
{
    return settings.getIntValue (VSettingKeys::amplitudeUnit, unitNormalized) == unitDecibels ? unitDecibels : unitNormalized;
}

void VMenuCommands::setTimeUnit (TimeUnit unit)
{
    // Stored before the announcement, because the ticks are worked out by reading the unit back
    // from the settings.
    settings.setValue (VSettingKeys::timeUnit, (int) unit);
    commandStatesChanged();
}

void VMenuCommands::setAmplitudeUnit (AmplitudeUnit unit)
{
    settings.setValue (VSettingKeys::amplitudeUnit, (int) unit);
    commandStatesChanged();
}

void VMenuCommands::addTimeUnitItems (juce::PopupMenu& menu)
{
    menu.addCommandItem (&commandManager, VCommandIds::timeUnitTime);
    menu.addCommandItem (&commandManager, VCommandIds::timeUnitSamples);
}

void VMenuCommands::addAmplitudeUnitItems (juce::PopupMenu& menu)
{
    menu.addCommandItem (&commandManager, VCommandIds::amplitudeNormalized);
    menu.addCommandItem (&commandManager, VCommandIds::amplitudeDecibels);
}

void VMenuCommands::addSpectralResolutionItems (juce::PopupMenu& menu)
{
    menu.addCommandItem (&commandManager, VCommandIds::spectralResolutionUp);
    menu.addCommandItem (&commandManager, VCommandIds::spectralResolutionDown);
}

void VMenuCommands::addEditItems (juce::PopupMenu& menu)
{
    menu.addCommandItem (&commandManager, VCommandIds::undo);
    menu.addCommandItem (&commandManager, VCommandIds::redo);
    menu.addSeparator();
    menu.addCommandItem (&commandManager, VCommandIds::selectAll);
    menu.addSeparator();
    menu.addCommandItem (&commandManager, VCommandIds::cut);
    menu.addCommandItem (&commandManager, VCommandIds::copy);
    menu.addCommandItem (&commandManager, VCommandIds::paste);
    menu.addCommandItem (&commandManager, VCommandIds::deleteSelection);
}

void VMenuCommands::describeShortcuts (juce::PopupMenu& menu)
{
    // The true makes the iterator go into sub-menus as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        // Plain items and separators have no command to look up. A text that is already set is
        // kept, so a second call on the same menu changes nothing.
        if (item.commandManager == nullptr || item.itemID == 0 || item.shortcutKeyDescription.isNotEmpty())
            continue;
        juce::StringArray keys;
        for (const auto& key : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
            keys.add (key.getTextDescriptionWithIcons());
        // A command with two keys shows both, separated by a comma; one without keys keeps an
        // empty text.
        item.shortcutKeyDescription = keys.joinIntoString (", ");
    }
}

void VMenuCommands::commandStatesChanged()
{
    commandManager.commandStatusChanged();
}

void VMenuCommands::setMenuBar (juce::MenuBarModel* menuBarToUse)
{
    menuBar = menuBarToUse;
}

//==============================================================================
template <typename Unit>
VMenuCommands::UnitFollower<Unit>::UnitFollower (VMenuCommands& commandsToUse, std::function<void (Unit)> showUnit)
    : commands (commandsToUse), show (std::move (showUnit)), shown (read())
{
    // The unit shown was read before listening began, so the first announcement calls show only if
    // the unit differs from it. That read goes through commands, which must stay declared before
    // shown.
    commands.settings.addChangeListener (this);
}

template <typename Unit>
VMenuCommands::UnitFollower<Unit>::~UnitFollower()
{
    commands.settings.removeChangeListener (this);
}

// The general template has no body for read(), so a further unit needs its own specialisation here
// and its own instantiation below.
template <>
VMenuItemIds::TimeUnit VMenuCommands::UnitFollower<VMenuItemIds::TimeUnit>::read() const
{
    return commands.getTimeUnit();
}

template <>
VMenuItemIds::AmplitudeUnit VMenuCommands::UnitFollower<VMenuItemIds::AmplitudeUnit>::read() const
{
    return commands.getAmplitudeUnit();
}

template <typename Unit>
void VMenuCommands::UnitFollower<Unit>::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The settings announce every key's changes; only a change of the unit is shown.
    const auto stored = read();
    if (stored == shown)
        return;
    // Recorded before the call, so an announcement that arrives while show runs is compared with
    // the new unit.
    shown = stored;
    show (stored);
}

// The member bodies are in this source file alone, so other sources can link to a follower only
// through these two instantiations.
template class VMenuCommands::UnitFollower<VMenuItemIds::TimeUnit>;
template class VMenuCommands::UnitFollower<VMenuItemIds::AmplitudeUnit>;
