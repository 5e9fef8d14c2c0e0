// What a start shows before the user has done anything: the paths of the command line that opened
// nothing are named, and the main window fits the screen at any display scale, on the first start
// and when it brings back the size of a run at another scale.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The message box of that title, its text as the probe lists it; empty when none is shown. */
juce::String boxText (const KlangornProcess& app, const juce::String& title)
{
    for (auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] == title)
            for (auto& field : f)
                if (field.startsWith ("description="))
                    return field.fromFirstOccurrenceOf ("=", false, false);
    return {};
}
} // namespace

TEST (KlangornEndToEnd, CommandLinePathsThatOpenNothingAreNamedInTheErrorBoxAndOnStderr)
{
    Scenario scenario ("command-line-not-opened");
    const auto missing = scenario.folder["media/no such.wav"];
    const auto emptyFolder = scenario.folder["empty folder"];
    const auto notes = scenario.folder["media/notes.txt"];
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (emptyFolder.createDirectory());
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({ missing.getFullPathName(), emptyFolder.getFullPathName(), notes.getFullPathName(), tone.getFullPathName() });
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // The file that exists opens; one box (the one a failed open shows) names the other three,
    // each with its cause.
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == sampleRate; })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return boxText (app, "Quellmoor").isNotEmpty(); })) << drive.describe();
    const auto text = boxText (app, "Quellmoor");
    for (const auto& cause : { missing.getFullPathName().quoted() + " does not exist.",
                               "The folder " + emptyFolder.getFullPathName().quoted() + " holds no audio file that can be read.",
                               "The file " + notes.getFullPathName().quoted() + " is not an audio file." })
        EXPECT_TRUE (text.contains (cause)) << text << "\nlacks: " << cause;
    EXPECT_FALSE (text.contains (tone.getFullPathName())) << text;
    drive.screenshot ("not-opened-box");

    ASSERT_TRUE (app.waitFor ([&] { return app.errorOutput().contains (notes.getFullPathName()); })) << app.errorOutput();
    const auto errors = app.errorOutput();
    EXPECT_TRUE (errors.contains ("cannot open " + missing.getFullPathName())) << errors;
    EXPECT_TRUE (errors.contains ("cannot open " + emptyFolder.getFullPathName())) << errors;
    EXPECT_FALSE (errors.contains (tone.getFullPathName())) << errors;

    // The box goes with its button; the program runs on with the tone.
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.window == "Quellmoor" && c.kind == "Button"; },
                                   [&] { return boxText (app, "Quellmoor").isEmpty(); }))
        << drive.describe();
    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (app.lines ("file").size(), 1);
}

TEST (KlangornEndToEnd, MainWindowFitsTheScreenAtEachScaleOnTheFirstStartAndWhenItsSizeIsRestored)
{
    // A 1600 x 1000 screen is 800 x 500 at scale 2: smaller than the window's usual minimum. The
    // runs share a profile: the second brings back the first's size, the third the second's.
    constexpr int screenWidth = 1600, screenHeight = 1000;
    Scenario scenario ("window-fits-screen", "1600x1000x24");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    int run = 0;
    for (const double scale : { 2.0, 1.0, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        scenario.name = "window-fits-screen-" + juce::String (++run);  // screenshots of each run
        scenario.start ({}, { "KLANGORN_DISPLAY_SCALE=" + juce::String (scale) });
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        drive.setDisplayScale (scale);
        ASSERT_TRUE (app.waitForWindow()) << drive.describe();

        const juce::Rectangle<int> screen (juce::roundToInt (screenWidth / scale), juce::roundToInt (screenHeight / scale));
        ASSERT_TRUE (app.waitFor ([&] { return ! mainWindowBounds (app).isEmpty(); })) << drive.describe();
        const auto window = mainWindowBounds (app);
        EXPECT_TRUE (screen.contains (window)) << window.toString() << " on a screen of " << screen.toString();
        EXPECT_TRUE (screen.contains (app.mainViewBounds())) << app.mainViewBounds().toString();
        drive.screenshot ("scale-" + juce::String (scale));

        // The menus are in reach of the mouse: File opens and Exit ends the program (it stores
        // the window's size on the way).
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
        ASSERT_EQ (app.wait (30000), 0) << drive.describe();
    }
}
