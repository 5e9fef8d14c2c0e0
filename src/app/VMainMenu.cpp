#include "VMainMenu.h"

#include "document/settings/VSettings.h"

JUCE_IMPLEMENT_SINGLETON (VMainMenu)

VMainMenu::VMainMenu()
{
    setApplicationCommandManagerToWatch (&commandManager);
}

VMainMenu::~VMainMenu()
{
    setApplicationCommandManagerToWatch (nullptr);
    clearSingletonInstance();
}

void VMainMenu::addTimeUnitListener (TimeUnitListener* listener)
{
    timeUnitListeners.add (listener);
}

void VMainMenu::removeTimeUnitListener (TimeUnitListener* listener)
{
    timeUnitListeners.remove (listener);
}

int VMainMenu::getTimeUnit()
{
    return VSettings::getInstance()->getIntValue (timeUnitKey, unitTime) == unitSamples ? unitSamples : unitTime;
}

void VMainMenu::addTimeUnitItems (juce::PopupMenu& menu)
{
    const auto unit = getTimeUnit();
    menu.addItem (timeUnitTime, TRANS ("Time"), true, unit == unitTime);
    menu.addItem (timeUnitSamples, TRANS ("Samples"), true, unit == unitSamples);
}

juce::StringArray VMainMenu::getMenuBarNames()
{
    // The bar's menus belong to the main window, which is not built yet.
    return {};
}

juce::PopupMenu VMainMenu::getMenuForIndex (int, const juce::String&)
{
    return {};
}

void VMainMenu::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == timeUnitTime || menuItemID == timeUnitSamples)
    {
        const int unit = menuItemID - timeUnitTime;
        timeUnitListeners.call ([unit] (TimeUnitListener& l) { l.timeUnitChanged (unit); });
        VSettings::getInstance()->setValue (timeUnitKey, unit);
        commandManager.commandStatusChanged();
    }
}
