// The settings folder follows $XDG_CONFIG_HOME: with it naming an empty folder apart from $HOME,
// everything the program and its plug-in scan child keep (settings, the instance lock, caches,
// presets, the plug-in list) lands in $XDG_CONFIG_HOME/Quellmoor/Klangorn and nothing under
// $HOME/.config. A relative value is not the desktop's convention and leaves $HOME/.config.
#include "PluginScanSupport.h"
#include "ScenarioSupport.h"
#include "../plugins/PluginTestSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** Every file and folder below a folder, relative to it, sorted. */
juce::StringArray listTree (const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        entries.add (entry.getFile().getRelativePathFrom (folder));
    entries.sort (true);
    return entries;
}

testing::AssertionResult quit (Scenario& scenario)
{
    auto& drive = *scenario.drive;
    auto& app = *scenario.app;
    if (! drive.focusWindow ("^Klangorn$") || ! drive.chooseMenuItem ("File", "Exit"))
        return testing::AssertionFailure() << "no Exit:\n" << drive.describe();
    if (app.wait (30000) != 0)
        return testing::AssertionFailure() << "no clean end:\n" << app.errorOutput();
    return testing::AssertionSuccess();
}
} // namespace

TEST (KlangornEndToEnd, SettingsCachesPresetsAndThePluginListLiveInXdgConfigHome)
{
    Scenario scenario ("xdg-config-home");
    const auto configHome = scenario.folder["config home"];
    const auto home = scenario.folder["profile"];
    const auto plugins = scenario.folder["plugins"];
    ASSERT_TRUE (configHome.createDirectory());
    ASSERT_TRUE (plugins.createDirectory());
    ASSERT_TRUE (fixturePlugin ("pass").copyFileTo (plugins.getChildFile ("Good.so")));

    // Started without files, the program takes the instance lock; with no private runtime
    // folder that lies in the settings folder too.
    const juce::StringArray environment { "XDG_CONFIG_HOME=" + configHome.getFullPathName(), "XDG_RUNTIME_DIR=",
                                          "VST_PATH=" + plugins.getFullPathName() };
    scenario.start ({}, environment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitForWindow()) << drive.describe();
    const auto folder = configHome.getChildFile ("Quellmoor/Klangorn");
    EXPECT_TRUE (folder.getChildFile ("Klangorn.lock").existsAsFile()) << listTree (configHome).joinIntoString ("\n");
    EXPECT_TRUE (folder.getChildFile ("Caches").isDirectory()) << listTree (configHome).joinIntoString ("\n");

    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (openThroughChooser (app, drive, tone)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == sampleRate; })) << drive.describe();

    // A processor window closed writes its "Last used" preset.
    ASSERT_TRUE (drive.chooseMenuItem ("Processor", "Amplification")) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Close" && c.kind == "Button" && c.window == "Amplification"; },
                                   [&] { return app.windowBounds ("Amplification").isEmpty(); }))
        << drive.describe();

    // A scan runs in a child process, which keeps the plug-in list (wherever it is kept).
    const auto listed = [&]
    {
        for (const auto& entry : juce::RangedDirectoryIterator (scenario.folder.getFile(), true, "PluginList.xml", juce::File::findFiles))
            if (entry.getFile().loadFileAsString().contains ("Fixture Pass"))
                return true;
        return false;
    };
    ASSERT_TRUE (startScan (app, drive, listed));
    ASSERT_TRUE (app.waitFor ([&] { return listed() && ! isScanRunning (app); }, 90000)) << drive.describe();
    ASSERT_TRUE (closeScanEndBox (app, drive));
    ASSERT_TRUE (drive.focusWindow ("^Preferences$"));
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return app.windowBounds ("Preferences").isEmpty(); })) << drive.describe();
    ASSERT_TRUE (quit (scenario));

    const auto tree = listTree (configHome).joinIntoString ("\n");
    for (const char* kept : { "Settings.xml", "PluginList.xml", "Caches", "ProcessorPresets/Amplification/Last used.klfxpreset" })
        EXPECT_TRUE (folder.getChildFile (kept).exists()) << kept << " is not in\n" << tree;
    EXPECT_TRUE (folder.getChildFile ("PluginList.xml").loadFileAsString().contains ("Fixture Pass"));
    EXPECT_FALSE (home.getChildFile (".config").exists()) << listTree (home).joinIntoString ("\n");

    // A relative value is ignored: $HOME/.config it is.
    scenario.name = "xdg-config-home-relative";
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, { "XDG_CONFIG_HOME=config home", "XDG_RUNTIME_DIR=" }));
    ASSERT_TRUE (quit (scenario));
    EXPECT_TRUE (home.getChildFile (".config/Quellmoor/Klangorn/Settings.xml").existsAsFile()) << listTree (home).joinIntoString ("\n");
}
