// Plug-in scans from the Preferences window, end to end: a folder with plug-ins that hang, crash
// or throw while loading or processing, among good ones. The scan ends by itself, lists every good
// plug-in (also those after a hanging one), names every bad file with its reason in one message,
// and no later scan (in the same run or after a restart) loads a bad file again. Cancel ends a scan
// stuck in a plug-in, and the program answers again. The hanging plug-ins are ended on the test's
// signal once they hang: no good plug-in has to answer within a time-out.
#include "PluginScanSupport.h"
#include "ScenarioSupport.h"
#include "../plugins/PluginTestSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** Our fixture plug-ins (tests/CMakeLists.txt), by the file name the scenario gives them. The
    scan takes the files in reverse name order: "Good.so" and the Debian "3BandEQ-vst.so" come
    after both hanging ones. */
struct Fixture { const char* variant; const char* file; const char* marker; const char* reason; };
const Fixture fixtures[] = {
    { "hangentry", "HangEntry.so", "Fixture Hang In Entry", "did not respond" },
    { "hangprocess", "HangProcess.so", "Fixture Hang In Process", "did not respond" },
    { "abort", "CrashEntry.so", "Fixture Abort", "crashed" },
    { "crashprocess", "CrashProcess.so", "Fixture Crash In Process", "crashed" },
    { "throwentry", "ThrowEntry.so", "Fixture Throw In Entry", "threw an exception" },
    { "pass", "Good.so", "Fixture Pass", nullptr },
};
/** Debian plug-ins in the folder, with the names the list shows. */
const std::pair<const char*, const char*> installedPlugins[] = { { "3BandEQ-vst.so", "3 Band EQ" },
                                                                 { "PingPongPan-vst.so", "Ping Pong Pan" },
                                                                 { "Kars-vst.so", "Kars" } };

/** How long the harness waits for a scan of the folder to end: a bound on the wait, no speed the
    scan has to reach. */
constexpr int scanEndsWithinMs = 300000;

/** The names in the "PluginList" value of the program's "PluginList.xml", and its excluded files. */
struct SavedList
{
    juce::StringArray names, excluded;
};

SavedList readSavedList (const juce::File& profile)
{
    SavedList saved;
    for (const auto& entry : juce::RangedDirectoryIterator (profile, true, "PluginList.xml", juce::File::findFiles))
    {
        auto xml = juce::parseXML (entry.getFile());
        if (xml == nullptr)
            continue;
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "PluginList")
                if (auto* list = value->getFirstChildElement())
                {
                    for (auto* child : list->getChildIterator())
                    {
                        if (child->hasTagName ("PLUGIN"))
                            saved.names.add (child->getStringAttribute ("name"));
                        else if (child->hasTagName ("BLACKLISTED"))
                            saved.excluded.add (child->getStringAttribute ("id"));
                    }
                }
    }
    saved.names.sort (true);
    saved.excluded.sort (true);
    return saved;
}

/** The fixtures that wrote their marker (were loaded) since the markers were cleared. */
juce::StringArray loadedFixtures (const juce::File& markers)
{
    juce::StringArray loaded;
    for (const auto& f : fixtures)
        if (markers.getChildFile (juce::String (f.marker) + ".loaded").existsAsFile())
            loaded.add (f.file);
    return loaded;
}

struct PluginScanScenario : Scenario
{
    explicit PluginScanScenario (const char* scenarioName) : Scenario (scenarioName) { plugins.createDirectory(); }

    /** The plug-in folder; false when a Debian plug-in is missing (the test then skips). */
    bool fillFolder()
    {
        for (const auto& f : fixtures)
            if (! fixturePlugin (f.variant).copyFileTo (plugins.getChildFile (f.file)))
                return false;
        for (const auto& [file, name] : installedPlugins)
            if (! findInstalledPlugin (file).copyFileTo (plugins.getChildFile (file)))
                return false;
        return true;
    }

    /** Starts the program with the scan's file time-out out of reach: a hanging file is ended by
        hangs.signalHanging() or by Cancel. */
    void startProgram()
    {
        juce::StringArray environment ("VST_PATH=" + plugins.getFullPathName());
        for (const auto& [variable, value] : hangs.programEnvironment())
            environment.add (juce::String (variable) + "=" + value);
        start ({}, environment);
    }

    void clearMarkers()
    {
        markers.deleteRecursively();
        markers.createDirectory();
    }

    juce::File plugins = folder["plugins"];
    juce::File markers = folder["markers"];
    HangingFixtureSignal hangs { markers, folder["timed-out.txt"], hangingFixtures (plugins) };

private:
    static std::vector<std::pair<juce::String, juce::String>> hangingFixtures (const juce::File& plugins)
    {
        std::vector<std::pair<juce::String, juce::String>> hanging;
        for (const auto& f : fixtures)
            if (juce::String (f.variant).startsWith ("hang"))
                hanging.emplace_back (f.marker, plugins.getChildFile (f.file).getFullPathName());
        return hanging;
    }
};
} // namespace

TEST (KlangornEndToEnd, PluginScanExcludesHangingAndCrashingFilesForGoodAndListsEveryGoodPlugin)
{
    PluginScanScenario scenario ("plugin-scan");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    for (const auto& [file, name] : installedPlugins)
        if (! findInstalledPlugin (file).existsAsFile())
            GTEST_SKIP() << file << " is not installed (dpf-plugins-vst)";
    ASSERT_TRUE (scenario.fillFolder());
    scenario.clearMarkers();
    scenario.startProgram();
    ASSERT_TRUE (scenario.app->waitForWindow()) << scenario.drive->describe();

    juce::StringArray expectedNames ("Fixture Pass");
    for (const auto& [file, name] : installedPlugins)
        expectedNames.add (name);
    expectedNames.sort (true);
    juce::StringArray badFiles;
    for (const auto& f : fixtures)
        if (f.reason != nullptr)
            badFiles.add (scenario.plugins.getChildFile (f.file).getFullPathName());
    badFiles.sort (true);

    // The first scan meets every bad file: each is excluded with its reason, in one message, and
    // the scan goes on to the good plug-ins behind them.
    {
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        ASSERT_TRUE (startScan (app, drive));
        const auto text = waitForScanMessage (app, drive, scanEndsWithinMs, [&] { scenario.hangs.signalHanging(); });
        ASSERT_TRUE (text.isNotEmpty()) << "no end of the scan within " << scanEndsWithinMs << " ms:\n" << drive.describe();
        scenario.hangs.withdrawSignals();
        EXPECT_FALSE (isScanRunning (app));
        drive.screenshot ("scan-message");
        for (const auto& f : fixtures)
            if (f.reason != nullptr)
                EXPECT_TRUE (text.contains (scenario.plugins.getChildFile (f.file).getFullPathName() + ": " + f.reason))
                    << f.file << " in\n" << text;
        EXPECT_FALSE (text.contains ("Good.so")) << text;
        ASSERT_TRUE (closeScanMessage (app, drive)) << drive.describe();

        const auto saved = readSavedList (scenario.folder["profile"]);
        EXPECT_EQ (saved.names, expectedNames);
        EXPECT_EQ (saved.excluded, badFiles);
    }

    // A second scan in the same run loads none of them, says it skipped them, lists the same.
    auto scanAgainLoadsNoBadFile = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        scenario.clearMarkers();
        ASSERT_TRUE (startScan (app, drive));
        const auto text = waitForScanMessage (app, drive, scanEndsWithinMs);
        ASSERT_TRUE (text.isNotEmpty()) << drive.describe();
        EXPECT_TRUE (text.contains ("skipped")) << text;
        for (const auto& file : badFiles)
            EXPECT_TRUE (text.contains (file)) << text;
        ASSERT_TRUE (closeScanMessage (app, drive)) << drive.describe();
        EXPECT_TRUE (loadedFixtures (scenario.markers).isEmpty()) << loadedFixtures (scenario.markers).joinIntoString (", ");
        const auto saved = readSavedList (scenario.folder["profile"]);
        EXPECT_EQ (saved.names, expectedNames);
        EXPECT_EQ (saved.excluded, badFiles);
    };
    scanAgainLoadsNoBadFile ("second scan");

    // So does a scan after the program was quit and started again.
    ASSERT_TRUE (scenario.drive->focusWindow ("^Preferences$"));
    ASSERT_TRUE (scenario.drive->keyUntil ("Escape", [&] { return scenario.app->windowBounds ("Preferences").isEmpty(); }))
        << scenario.drive->describe();
    ASSERT_TRUE (scenario.drive->focusWindow ("^Klangorn$"));
    // The program may end before its probe shows the menu gone: the end is what is waited for.
    const auto exitItem = [] (const ProbedComponent& c) { return c.label == "Exit" && c.window == "menu"; };
    ASSERT_TRUE (scenario.drive->clickUntil ([] (const ProbedComponent& c) { return c.label == "File" && c.kind == "Component"; },
                                             [&] { return scenario.drive->findComponent (exitItem).isValid(); }))
        << scenario.drive->describe();
    ASSERT_TRUE (scenario.drive->clickUntil (exitItem, [&] { return ! scenario.app->isRunning(); })) << scenario.drive->describe();
    ASSERT_EQ (scenario.app->wait (30000), 0);
    scenario.name = "plugin-scan-restarted";   // a folder of its own for the second run's artefacts
    scenario.startProgram();
    ASSERT_TRUE (scenario.app->waitForWindow()) << scenario.drive->describe();
    scanAgainLoadsNoBadFile ("after a restart");
}

TEST (KlangornEndToEnd, PluginScanCancelledInAHangingPluginEndsAndTheProgramAnswers)
{
    PluginScanScenario scenario ("plugin-scan-cancel");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    // The hanging fixture, with the good one before it in the scan order (so it is kept).
    for (const char* variant : { "hangentry", "pass" })
        for (const auto& f : fixtures)
            if (juce::String (f.variant) == variant)
                ASSERT_TRUE (fixturePlugin (f.variant).copyFileTo (scenario.plugins.getChildFile (f.file)));
    ASSERT_TRUE (scenario.plugins.getChildFile ("Good.so").moveFileTo (scenario.plugins.getChildFile ("Zgood.so")));
    scenario.clearMarkers();
    // The test gives no signal here: only Cancel ends this scan.
    scenario.startProgram();
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitForWindow()) << drive.describe();

    ASSERT_TRUE (startScan (app, drive));
    const auto hangMarker = scenario.markers.getChildFile ("Fixture Hang In Entry.hanging");
    ASSERT_TRUE (app.waitFor ([&] { return hangMarker.existsAsFile(); }, 30000)) << drive.describe();
    ASSERT_TRUE (isScanRunning (app)) << drive.describe();

    // A click on the main window while the scan is modal leaves the progress window in front of
    // Preferences, its Cancel button reachable.
    const auto preferences = app.windowBounds ("Preferences");
    const auto mainWindow = app.windowBounds ("Klangorn");
    ASSERT_FALSE (preferences.isEmpty() || mainWindow.isEmpty()) << drive.describe();
    ASSERT_TRUE (drive.click ({ mainWindow.getX() + 20, mainWindow.getBottom() - 20 }));

    const auto cancel = drive.waitForComponent ([] (const ProbedComponent& c)
                                                { return c.label == "Cancel" && c.kind == "Button" && c.window == "Scanning for plug-ins..."; });
    ASSERT_TRUE (cancel.isValid()) << drive.describe();
    drive.screenshot ("before-cancel");
    ASSERT_TRUE (drive.click (cancel));
    ASSERT_TRUE (app.waitFor ([&] { return ! isScanRunning (app); }, 30000)) << drive.describe();
    ASSERT_TRUE (closeScanEndBox (app, drive));
    // The program answers: Escape closes Preferences.
    ASSERT_TRUE (drive.focusWindow ("^Preferences$")) << drive.describe();
    EXPECT_TRUE (drive.keyUntil ("Escape", [&] { return app.windowBounds ("Preferences").isEmpty(); })) << drive.describe();

    // What was scanned before stays listed; the hanging file is not blamed for the cancel.
    const auto saved = readSavedList (scenario.folder["profile"]);
    EXPECT_EQ (saved.names, juce::StringArray ("Fixture Pass"));
    EXPECT_TRUE (saved.excluded.isEmpty()) << saved.excluded.joinIntoString (", ");
}
