#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the operating system gives the program: its names, the resource folder, the user's
    folders and language. On Linux these are computed here rather than read from a registry. */
namespace VPlatform
{
inline constexpr const char* applicationName = "Klangorn";
inline constexpr const char* applicationVersion = "1.1.5";

/** A version "major.minor.patch" as one number, major * 1000 + minor * 100 + patch ("1.1.5" is
    1105), the form in which plug-ins ask for their host's version. */
constexpr int getVersionNumber (const char* version)
{
    int parts[3] = {};
    for (int part = 0; *version != 0 && part < 3; ++version)
    {
        if (*version == '.')
            ++part;
        else
            parts[part] = parts[part] * 10 + (*version - '0');
    }
    return parts[0] * 1000 + parts[1] * 100 + parts[2];
}

inline constexpr int applicationVersionNumber = getVersionNumber (applicationVersion);
inline constexpr const char* makerName = "Quellmoor";

/** The folder of icons, fonts, texts and factory presets: $KLANGORN_RESOURCE_DIR, else "Resource"
    beside the executable, else the installed data folder (share/klangorn/Resource under the
    executable's prefix, then /usr/share/klangorn/Resource). Empty when none of them exists. */
juce::File getResourceFolder();

/** The installed resource folders that exist, in the order they are tried: share/klangorn/Resource
    under the executable's prefix, then /usr/share/klangorn/Resource. A resource folder that lacks
    a file takes it from these. */
juce::Array<juce::File> getInstalledResourceFolders();

/** folder's child at relativePath; when the folder lacks it, the same child of the first installed
    resource folder that has it; the folder's own (missing) child when none has it. */
juce::File findResourceFile (const juce::File& folder, const juce::String& relativePath);

/** The file of the font fontconfig picks for a language ("zh-cn") when that font holds the sample
    character; an invalid File when the system has none. */
juce::File findSystemFontFile (const juce::String& language, juce::juce_wchar sample);

/** A face of a font file: collections hold several, numbered from 0. */
struct FontFace
{
    juce::File file;
    int index = 0;
};

/** The scalable faces of the system's fonts that fontconfig lists under a family name (any of
    their names), ordered by index, then path; empty when it knows no such family. */
std::vector<FontFace> findFontFaces (const juce::String& family);

/** The scalable face of the system's fonts that fontconfig ranks first for sans-serif text among
    those that have the character; a face with an invalid file when none has it. */
FontFace findFontFaceFor (juce::juce_wchar);

/** The user's application-data folder: $XDG_CONFIG_HOME when it holds an absolute path, else
    $HOME/.config (the desktop's convention; a relative value is ignored). */
juce::File getUserApplicationDataFolder();

/** <application data>/Quellmoor/Klangorn, each level created when missing. */
juce::File getSettingsFolder();

/** The user's desktop folder, or the home folder when there is no desktop folder. */
juce::File getDesktopFolder();

/** The positive whole number in the environment variable, or fallback when it holds none (the
    tests' overrides of time limits). */
int getPositiveEnvironmentValue (const char* name, int fallback);

/** Two-letter language code from LC_ALL, LC_MESSAGES or LANG ("zh_CN.UTF-8" gives "zh"); "en" when unset. */
juce::String getUserLanguageCode();
} // namespace VPlatform
