/*
 * Maps processors to preset folders on disk and fills the preset folder from the shipped presets.
 * Folder names pass through sanitiseName, so a display name can't add a path level. The copy
 * depends on the stored version, which is only read here: it has to run before that setting is
 * brought up to date, or an existing folder is taken as current.
 */
#include "processors/core/VProcessorPresets.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "plugins/VPluginListSettings.h"
#include "processors/core/VAudioProcessorFactory.h"

namespace VProcessorPresets
{
juce::String getPresetFileExtension()
{
    return ".klfxpreset";
}

juce::File getPresetsFolder()
{
    return VPluginListSettings::getPresetsFolder();
}

juce::String sanitiseName (const juce::String& name)
{
    // Separators become underscores first because createLegalFileName would drop them: "A/B" gives
    // "A_B" rather than "AB".
    auto legal = juce::File::createLegalFileName (name.replaceCharacters ("/\\", "__"));
    // Trimming comes before the dot test, so " .x" is caught too and ends as "_.x"; an empty name
    // ends as "_".
    legal = legal.trim();
    // "." and ".." would name the folder itself or climb out of it, and a leading dot would hide
    // the file from the preset list.
    if (legal.isEmpty() || legal.startsWithChar ('.'))
        return "_" + legal;
    return legal;
}

juce::File getProcessorFolder (const juce::String& identifier, const juce::String& processorName)
{
    auto folderName = VAudioProcessorFactory::getLongNameFor (identifier);
    // An empty long name means the factory doesn't know the identifier, as for a plug-in.
    if (folderName.isEmpty())
        folderName = processorName;
    return getPresetsFolder().getChildFile (sanitiseName (folderName));
}

bool installFactoryPresets (const juce::File& presetsFolder, const juce::File& factoryFolder,
                            const juce::String& storedVersion)
{
    if (presetsFolder.getFullPathName().isEmpty())
        return false;

    bool isNew = false;
    if (! presetsFolder.isDirectory())
    {
        // A folder made here is filled whatever version is stored.
        presetsFolder.createDirectory();
        isNew = true;
    }

    if (! isNew && storedVersion == VPlatform::applicationVersion)
        return false;

    if (! factoryFolder.isDirectory())
        return false;

    return factoryFolder.copyDirectoryTo (presetsFolder);
}

bool installFactoryPresets()
{
    return installFactoryPresets (getPresetsFolder(),
                                  VPlatform::getResourceFolder().getChildFile ("ProcessorPresets"),
                                  VSettings::getInstance()->getValue (VSettingKeys::version));
}
} // namespace VProcessorPresets
