/*
 * Keeps the plugin list in its own properties file in the settings folder, with the options
 * VSettings uses.
 */
#include "document/settings/VPluginListSettings.h"

#include "document/settings/VSettings.h"

JUCE_IMPLEMENT_SINGLETON (VPluginListSettings)

VPluginListSettings::VPluginListSettings()
    : PropertiesFile (VSettings::getSettingsFolder().getChildFile (fileName), VSettings::makeOptions ("PluginList"))
{
}

VPluginListSettings::~VPluginListSettings()
{
    // Writes pending changes while the object is still the registered instance.
    saveIfNeeded();
    clearSingletonInstance();
}

juce::File VPluginListSettings::getPresetsFolder()
{
    return VSettings::getSettingsFolder().getChildFile ("ProcessorPresets");
}
