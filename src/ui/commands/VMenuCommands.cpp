#include "ui/commands/VMenuCommands.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"

VMenuCommands::VMenuCommands (VAudioEngine& engineToUse, VSettings& settingsToUse)
    : engine (engineToUse), settings (settingsToUse)
{
}

VMenuCommands::~VMenuCommands()
{
    // A menu bar still attached stops watching the command manager that goes now.
    if (menuBar != nullptr)
        menuBar->setApplicationCommandManagerToWatch (nullptr);
}

void VMenuCommands::addTimeUnitListener (TimeUnitListener* listener)           { timeUnitListeners.add (listener); }
void VMenuCommands::removeTimeUnitListener (TimeUnitListener* listener)        { timeUnitListeners.remove (listener); }
void VMenuCommands::addAmplitudeUnitListener (AmplitudeUnitListener* listener) { amplitudeUnitListeners.add (listener); }
void VMenuCommands::removeAmplitudeUnitListener (AmplitudeUnitListener* listener)
{
    amplitudeUnitListeners.remove (listener);
}

int VMenuCommands::getTimeUnit() const
{
    return settings.getIntValue (VSettingKeys::timeUnit, unitTime) == unitSamples ? unitSamples : unitTime;
}

int VMenuCommands::getAmplitudeUnit() const
{
    return settings.getIntValue (VSettingKeys::amplitudeUnit, unitNormalized) == unitDecibels ? unitDecibels
                                                                                                      : unitNormalized;
}

void VMenuCommands::addTimeUnitItems (juce::PopupMenu& menu)
{
    const auto unit = getTimeUnit();
    menu.addItem (timeUnitTime, TRANS ("Time"), true, unit == unitTime);
    menu.addItem (timeUnitSamples, TRANS ("Samples"), true, unit == unitSamples);
}

void VMenuCommands::addAmplitudeUnitItems (juce::PopupMenu& menu)
{
    const auto unit = getAmplitudeUnit();
    menu.addItem (amplitudeNormalized, TRANS ("Normalized"), true, unit == unitNormalized);
    menu.addItem (amplitudeDecibels, TRANS ("Decibels"), true, unit == unitDecibels);
}

void VMenuCommands::addSpectralResolutionItems (juce::PopupMenu& menu)
{
    auto* file = engine.getCurrentFile();
    const bool shown = settings.getBoolValue (VSettingKeys::showSpectralView, false) && file != nullptr
                       && file->getStatus() == statusReady;
    const auto fftSize = settings.getIntValue (VSettingKeys::spectralFftSize, 0);
    menu.addItem (spectralResolutionUp, TRANS ("Spectral Resolution Up"), shown && fftSize < maxSpectralFftSize, false);
    menu.addItem (spectralResolutionDown, TRANS ("Spectral Resolution Down"), shown && fftSize > minSpectralFftSize, false);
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
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.commandManager == nullptr || item.itemID == 0 || item.shortcutKeyDescription.isNotEmpty())
            continue;
        juce::StringArray keys;
        for (const auto& key : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
            keys.add (key.getTextDescriptionWithIcons());
        item.shortcutKeyDescription = keys.joinIntoString (", ");
    }
}

void VMenuCommands::chooseItem (int itemId)
{
    if (commandManager.invokeDirectly (itemId, false) || handleItem (itemId))
        return;
    if (menuBar != nullptr)
        menuBar->menuItemSelected (itemId, 0);
}

bool VMenuCommands::handleItem (int itemId)
{
    if (itemId == timeUnitTime || itemId == timeUnitSamples)
    {
        const int unit = itemId - timeUnitTime;
        settings.setValue (VSettingKeys::timeUnit, unit);
        timeUnitListeners.call ([unit] (TimeUnitListener& l) { l.timeUnitChanged (unit); });
        commandStatesChanged();
        return true;
    }
    if (itemId == amplitudeNormalized || itemId == amplitudeDecibels)
    {
        const int unit = itemId - amplitudeNormalized;
        settings.setValue (VSettingKeys::amplitudeUnit, unit);
        amplitudeUnitListeners.call ([unit] (AmplitudeUnitListener& l) { l.amplitudeUnitChanged (unit); });
        commandStatesChanged();
        return true;
    }
    if (itemId == spectralResolutionUp || itemId == spectralResolutionDown)
    {
        if (mainView != nullptr)
            mainView->stepSpectralResolution (itemId == spectralResolutionUp);
        commandStatesChanged();
        return true;
    }
    return false;
}

void VMenuCommands::commandStatesChanged()
{
    commandManager.commandStatusChanged();
}

void VMenuCommands::setMenuBar (juce::MenuBarModel* menuBarToUse)
{
    menuBar = menuBarToUse;
}

void VMenuCommands::setMainView (MainViewHost* mainViewToUse)
{
    mainView = mainViewToUse;
}
