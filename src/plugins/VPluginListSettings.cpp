/*
 * Keeps the plug-in list's properties file as a singleton that saves itself when deleted.
 */
#include "plugins/VPluginListSettings.h"

#include "document/settings/VLogger.h"
#include "document/settings/VSettings.h"

JUCE_IMPLEMENT_SINGLETON (VPluginListSettings)

VPluginListSettings::VPluginListSettings()
    : PropertiesFile (VSettings::getSettingsFolder().getChildFile (fileName), VSettings::makeOptions ("PluginList"))
{
}

VPluginListSettings::~VPluginListSettings()
{
    // The base destructor would save too, but without reporting a failure.
    if (! saveIfNeeded())
        VLogger::log ("The plug-in list could not be written to " + getFile().getFullPathName());
    // Keeps the singleton's pointer from outliving the object.
    clearSingletonInstance();
}

juce::File VPluginListSettings::getPresetsFolder()
{
    return VSettings::getSettingsFolder().getChildFile ("ProcessorPresets");
}
