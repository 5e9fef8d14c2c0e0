#include "VPlatform.h"

namespace VPlatform
{
namespace
{
constexpr const char* resourceFolderName = "Resource";
constexpr const char* installedDataFolder = "/usr/share/klangorn";
constexpr const char* installedDataSubFolder = "share/klangorn";
} // namespace

juce::File getResourceFolder()
{
    const auto overridePath = juce::SystemStats::getEnvironmentVariable ("KLANGORN_RESOURCE_DIR", {});
    if (overridePath.isNotEmpty() && juce::File::isAbsolutePath (overridePath))
        return juce::File (overridePath);

    const auto besideExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                      .getSiblingFile (resourceFolderName);
    if (besideExecutable.isDirectory())
        return besideExecutable;

    // Installed: <prefix>/bin/Klangorn with <prefix>/share/klangorn/Resource, whatever the prefix.
    const auto besidePrefix = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                  .getParentDirectory().getParentDirectory()
                                  .getChildFile (installedDataSubFolder).getChildFile (resourceFolderName);
    if (besidePrefix.isDirectory())
        return besidePrefix;

    const auto installed = juce::File (installedDataFolder).getChildFile (resourceFolderName);
    if (installed.isDirectory())
        return installed;

    return {};
}

juce::File getUserApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getSettingsFolder()
{
    auto folder = getUserApplicationDataFolder().getChildFile (makerName).getChildFile (applicationName);
    folder.createDirectory();
    return folder;
}

juce::File getDesktopFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::String getUserLanguageCode()
{
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {}).trim();
        if (value.isEmpty())
            continue;
        if (value == "C" || value.startsWith ("C.") || value == "POSIX")
            return "en";
        const auto code = value.upToFirstOccurrenceOf ("_", false, false)
                              .upToFirstOccurrenceOf (".", false, false)
                              .upToFirstOccurrenceOf ("@", false, false)
                              .toLowerCase();
        return code.length() >= 2 ? code.substring (0, 2) : juce::String ("en");
    }
    return "en";
}
} // namespace VPlatform
