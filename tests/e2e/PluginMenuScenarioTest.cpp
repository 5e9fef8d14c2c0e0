// End to end: Debian's lsp plug-ins, scanned from the Preferences window, in the Processor menu:
// every entry shows the plug-in's whole name, also where the plug-in cut its own at the
// interface's limit, so that its variants can be told apart.
#include "PluginScanSupport.h"
#include "ScenarioSupport.h"
#include "../plugins/PluginTestSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

// Drives a running app from plug-in scan to open menu, then checks the labels read from its
// component tree. The scan has to finish and both its end box and Preferences have to close before
// the main window is focused and the menus are opened level by level. Each level is recognised
// differently: by label, then by position, then by what was not on screen before. ASSERT guards
// the steps that later ones build on, while the label checks use EXPECT, so one run reports every
// mismatch.
TEST (KlangornEndToEnd, PluginMenuEntriesShowWholeNames)
{
    const auto core = findInstalledPlugin ("compressor-stereo.so");
    KLANGORN_REQUIRE_PLUGIN (core);
    Scenario scenario ("plugin-menu", "1280x800x24");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0,
                                       { "VST_PATH=" + core.getParentDirectory().getFullPathName() }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // Searches the scenario folder recursively, so the test needn't know where the app keeps its
    // list. No file yet simply counts as not listed.
    const auto listed = [&]
    {
        for (const auto& entry : juce::RangedDirectoryIterator (scenario.folder.getFile(), true, "PluginList.xml", juce::File::findFiles))
            if (entry.getFile().loadFileAsString().contains ("Compressor Stereo"))
                return true;
        return false;
    };
    ASSERT_TRUE (startScan (app, drive, listed));
    // The name can be in the list while the scan still runs, so both conditions must hold.
    ASSERT_TRUE (app.waitFor ([&] { return listed() && ! isScanRunning (app); }, 300000)) << drive.describe();
    ASSERT_TRUE (closeScanEndBox (app, drive));
    ASSERT_TRUE (drive.focusWindow ("^Preferences$"));
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return app.windowBounds ("Preferences").isEmpty(); })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    const auto entry = [&] (const juce::String& label) { return drive.findComponent ([&] (const ProbedComponent& c) { return c.label == label && c.window == "menu"; }); };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Processor" && c.kind == "Component"; },
                                   [&] { return entry ("VST").isValid(); }))
        << drive.describe();
    const auto vst = entry ("VST");
    // Submenu entries are told by position: they start at the right edge of the VST entry, with 4
    // units of overlap allowed. With that edge at 300, x = 296 counts and 295 does not.
    const auto inSubMenu = [&] (const ProbedComponent& c) { return c.window == "menu" && c.bounds.getX() >= vst.bounds.getRight() - 4; };
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == "VST" && c.window == "menu"; },
                                   [&] { return drive.findComponent (inSubMenu).isValid(); }))
        << drive.describe();
    const auto maker = drive.findComponent (inSubMenu);
    // Must be collected before the click on maker, because inMakerMenu treats only labels absent
    // from here as new.
    juce::StringArray before;
    for (auto& c : app.components())
        if (c.window == "menu")
            before.add (c.label);
    const auto inMakerMenu = [&] (const ProbedComponent& c) { return c.window == "menu" && ! before.contains (c.label); };
    ASSERT_TRUE (drive.click (maker));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (inMakerMenu).isValid(); })) << drive.describe();
    drive.screenshot ("lsp-menu");

    // lsp cuts its names at the interface's 31 characters: "Sidechain Multiband Compressor"
    // four times over. The entries show them whole, each once, in their order.
    juce::StringArray labels;
    for (auto& c : app.components())
        if (inMakerMenu (c))
        {
            EXPECT_FALSE (labels.contains (c.label)) << c.label << " twice";
            labels.add (c.label);
        }
    // Natural order compares digit runs as numbers, so x8 comes before x16.
    auto sorted = labels;
    sorted.sortNatural();
    EXPECT_EQ (labels, sorted);
    EXPECT_GT (labels.size(), 100) << labels.joinIntoString ("\n");
    // "Sidechain Multiband Compressor " with its trailing space is already 31 characters, so the
    // first four names differ only after the cut. The match is on the whole label, so a cut one
    // fails.
    for (const char* name : { "Sidechain Multiband Compressor LeftRight x8", "Sidechain Multiband Compressor MidSide x8",
                              "Sidechain Multiband Compressor Mono x8", "Sidechain Multiband Compressor Stereo x8",
                              "Multiband Dynamic Processor Stereo x8", "Compressor Stereo", "Compressor Mono" })
        EXPECT_TRUE (labels.contains (name)) << name << " is not among\n" << labels.joinIntoString ("\n");
}
