/*
 * Checks where the plug-in list file and the presets folder lie, and that a value set through the
 * shared settings object can be read back from disk by a separate reader.
 */
#include "KlangornTestSupport.h"

#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "plugins/VPluginListSettings.h"

namespace
{
// Reads a property file the way a later run of the program would.
juce::String readSavedValue (const juce::File& file, const juce::String& key)
{
    juce::PropertiesFile saved (file, VSettings::makeOptions ("Settings"));
    return saved.getValue (key);
}
} // namespace

TEST (VPluginListSettings, FileBesideTheSettingsAndPresetsFolder)
{
    const auto folder = VSettings::getSettingsFolder();
    EXPECT_EQ (folder, VPlatform::getSettingsFolder());
    EXPECT_TRUE (folder.isDirectory());

    auto* pluginList = VPluginListSettings::getInstance();
    EXPECT_EQ (pluginList->getFile(), folder.getChildFile ("PluginList.xml"));
    pluginList->setValue ("PluginList", "<KNOWNPLUGINS/>");
    // The read back comes after the instance is gone, so the value must have reached the file by
    // then; pluginList must not be used past this call.
    VPluginListSettings::deleteInstance();
    EXPECT_EQ (readSavedValue (folder.getChildFile ("PluginList.xml"), "PluginList"), "<KNOWNPLUGINS/>");

    const auto presets = VPluginListSettings::getPresetsFolder();
    EXPECT_EQ (presets, folder.getChildFile ("ProcessorPresets"));
    // Asking for the folder only yields its path and must not create it.
    EXPECT_FALSE (presets.exists()) << "users of the presets folder create it";
}
