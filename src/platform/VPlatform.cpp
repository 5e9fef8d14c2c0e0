/*
 * Finds resource files, fonts, user folders and settings of the environment by asking the file
 * system, fontconfig and environment variables anew on each call; no result is kept here.
 * getResourceFolder() picks one folder, and findResourceFile() then falls back from such a folder
 * to the installed ones, file by file. The font functions start with FcInit(), and release the
 * fontconfig objects they obtain before returning. Strings read from a font pattern belong to that
 * pattern, so each path is copied into a juce::File first.
 */
#include "VPlatform.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace VPlatform
{
namespace
{
constexpr const char* resourceFolderName = "Resource";
constexpr const char* installedDataFolder = "/usr/share/klangorn";
constexpr const char* installedDataSubFolder = "share/klangorn";
} // namespace

juce::Array<juce::File> getInstalledResourceFolders()
{
    juce::Array<juce::File> folders;
    // The first parent is the executable's folder, the second its prefix: /opt/app/bin/Klangorn
    // gives /opt/app/share/klangorn/Resource.
    const auto besidePrefix = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                  .getParentDirectory().getParentDirectory()
                                  .getChildFile (installedDataSubFolder).getChildFile (resourceFolderName);
    const auto installed = juce::File (installedDataFolder).getChildFile (resourceFolderName);
    // For an executable in /usr/bin both candidates are the same path, and addIfNotAlreadyThere
    // keeps one entry.
    for (const auto& folder : { besidePrefix, installed })
        if (folder.isDirectory())
            folders.addIfNotAlreadyThere (folder);
    return folders;
}

juce::File findResourceFile (const juce::File& folder, const juce::String& relativePath)
{
    const auto own = folder.getChildFile (relativePath);
    // exists() accepts directories as well as files, so relativePath may name a subfolder.
    if (own.exists())
        return own;
    for (const auto& installed : getInstalledResourceFolders())
        if (const auto file = installed.getChildFile (relativePath); file.exists())
            return file;
    return own;
}

juce::File findSystemFontFile (const juce::String& language, juce::juce_wchar sample)
{
    if (FcInit() == FcFalse)
        return {};

    juce::File found;
    // The leading colon makes a pattern without a family: ":lang=zh-cn" asks by language alone.
    const auto query = ":lang=" + language;
    if (auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> (query.toRawUTF8())))
    {
        // FcFontMatch expects both substitutions to have run: the configuration's rules first,
        // then defaults for whatever is still unset.
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);
        FcResult result = FcResultNoMatch;
        if (auto* match = FcFontMatch (nullptr, pattern, &result))
        {
            FcCharSet* characters = nullptr;
            FcChar8* path = nullptr;
            // fontconfig always answers with some font: only one that has the glyphs will do.
            if (FcPatternGetCharSet (match, FC_CHARSET, 0, &characters) == FcResultMatch
                && FcCharSetHasChar (characters, (FcChar32) sample) == FcTrue
                && FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch)
                found = juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
            FcPatternDestroy (match);
        }
        FcPatternDestroy (pattern);
    }
    // fontconfig can still list a font whose file has gone from the disk; that too gives an
    // invalid File.
    return found.existsAsFile() ? found : juce::File();
}

std::vector<FontFace> findFontFaces (const juce::String& family)
{
    std::vector<FontFace> faces;
    if (family.isEmpty() || FcInit() == FcFalse)
        return faces;

    // No substitution is made on this pattern. FcFontList filters by the properties given, so an
    // unknown family yields an empty list instead of a fallback font.
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    // The listed patterns carry just the properties named here, so anything more the loop is to
    // read must be added to this set.
    auto* objects = FcObjectSetBuild (FC_FILE, FC_INDEX, nullptr);
    if (auto* fonts = FcFontList (nullptr, pattern, objects))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcChar8* path = nullptr;
            int index = 0;
            if (FcPatternGetString (fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
                continue;
            // The result is not checked: index keeps its 0 when the pattern has none.
            FcPatternGetInteger (fonts->fonts[i], FC_INDEX, 0, &index);
            faces.push_back ({ juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path))), index });
        }
        FcFontSetDestroy (fonts);
    }
    FcObjectSetDestroy (objects);
    FcPatternDestroy (pattern);

    // Index goes before path, so face 0 of /b.ttc comes ahead of face 1 of /a.ttc, and the order
    // does not depend on how fontconfig lists them.
    std::sort (faces.begin(), faces.end(), [] (const FontFace& a, const FontFace& b)
    {
        return std::make_tuple (a.index, a.file.getFullPathName()) < std::make_tuple (b.index, b.file.getFullPathName());
    });
    return faces;
}

FontFace findFontFaceFor (juce::juce_wchar character)
{
    FontFace found;
    if (FcInit() == FcFalse)
        return found;

    auto* pattern = FcPatternCreate();
    auto* wanted = FcCharSetCreate();
    // The character set influences the ranking but excludes no font, which is why the loop below
    // checks each candidate for the character again.
    FcCharSetAddChar (wanted, (FcChar32) character);
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result = FcResultNoMatch;
    if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
    {
        // The sort ranks every font; the first that has the character and is scalable is the answer.
        for (int i = 0; i < fonts->nfont && ! found.file.existsAsFile(); ++i)
        {
            auto* font = fonts->fonts[i];
            FcCharSet* characters = nullptr;
            FcChar8* path = nullptr;
            FcBool scalable = FcFalse;
            int index = 0;
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &characters) != FcResultMatch
                || FcCharSetHasChar (characters, (FcChar32) character) == FcFalse
                || FcPatternGetBool (font, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable == FcFalse
                || FcPatternGetString (font, FC_FILE, 0, &path) != FcResultMatch)
                continue;
            FcPatternGetInteger (font, FC_INDEX, 0, &index);
            found = { juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path))), index };
        }
        FcFontSetDestroy (fonts);
    }
    // The pattern holds its own reference to the character set, so this one is released
    // separately.
    FcCharSetDestroy (wanted);
    FcPatternDestroy (pattern);
    return found;
}

juce::File getResourceFolder()
{
    // An absolute override wins without a test that the folder exists; a relative one is ignored
    // and the search goes on.
    const auto overridePath = juce::SystemStats::getEnvironmentVariable ("KLANGORN_RESOURCE_DIR", {});
    if (overridePath.isNotEmpty() && juce::File::isAbsolutePath (overridePath))
        return juce::File (overridePath);

    // Tried before the installed folders, so a copy of the program with its own Resource folder
    // uses that one even where another is installed.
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
    // The framework looks for XDG_CONFIG_HOME only in ~/.config/user-dirs.dirs, never in the
    // environment, where the desktop sets it.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // Stricter than isAbsolutePath, which also accepts a leading "~".
    if (configHome.startsWithChar ('/'))
        return juce::File (configHome);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File getSettingsFolder()
{
    auto folder = getUserApplicationDataFolder().getChildFile (makerName).getChildFile (applicationName);
    // Creates missing parents too and does nothing when the folder exists. Its result is not
    // checked, so a caller learns of a failure when it uses the folder.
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
    // The order is the precedence of POSIX locales. The first variable that is not blank decides,
    // even when its value leads to "en".
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {}).trim();
        if (value.isEmpty())
            continue;
        // Without this test "POSIX" would be shortened to "po" below.
        if (value == "C" || value.startsWith ("C.") || value == "POSIX")
            return "en";
        // Each cut leaves the text whole when its separator is absent: "de_DE.UTF-8" ends at the
        // underscore, "sr@latin" at the at sign.
        const auto code = value.upToFirstOccurrenceOf ("_", false, false)
                              .upToFirstOccurrenceOf (".", false, false)
                              .upToFirstOccurrenceOf ("@", false, false)
                              .toLowerCase();
        return code.length() >= 2 ? code.substring (0, 2) : juce::String ("en");
    }
    return "en";
}

int getPositiveEnvironmentValue (const char* name, int fallback)
{
    // getIntValue reads leading digits and gives 0 without any, so unset, "abc", "0" and "-5" all
    // give the fallback, while "250ms" counts as 250.
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {}).getIntValue();
    return value > 0 ? value : fallback;
}
} // namespace VPlatform
