#pragma once

#include <juce_core/juce_core.h>

/** What the operating system gives the program: its names, the resource folder, the user's
    folders and language. On Linux these are computed here rather than read from a registry. */
namespace VPlatform
{
inline constexpr const char* applicationName = "Klangorn";
inline constexpr const char* applicationVersion = "1.1.5";
inline constexpr const char* makerName = "Quellmoor";

/** The folder of icons, fonts, texts and factory presets: $KLANGORN_RESOURCE_DIR, else "Resource"
    beside the executable, else the installed data folder (share/klangorn/Resource under the
    executable's prefix, then /usr/share/klangorn/Resource). Empty when none of them exists. */
juce::File getResourceFolder();

/** The user's application-data folder (XDG config home on Linux). */
juce::File getUserApplicationDataFolder();

/** <application data>/Quellmoor/Klangorn, each level created when missing. */
juce::File getSettingsFolder();

/** The user's desktop folder, or the home folder when there is no desktop folder. */
juce::File getDesktopFolder();

/** Two-letter language code from LC_ALL, LC_MESSAGES or LANG ("zh_CN.UTF-8" gives "zh"); "en" when unset. */
juce::String getUserLanguageCode();
} // namespace VPlatform
