// Full screen from the View menu fills the display; Shift+Escape passes it by, Escape brings the
// window back as it was.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, FullScreenFillsTheDisplayAndEscapeRestoresTheWindow)
{
    Scenario scenario ("full-screen");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto normal = mainWindowBounds (app);
    ASSERT_FALSE (normal.isEmpty());

    ASSERT_TRUE (drive.chooseMenuItem ("View", "Full Screen")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! app.lines ("kiosk").isEmpty() && mainWindowBounds (app) == juce::Rectangle<int> (0, 0, 1280, 800); }))
        << drive.describe();
    drive.screenshot ("full-screen");

    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    // Shift+Escape is not the window's: once Ctrl+A after it has selected the file, the window is
    // still full screen.
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app); })) << drive.describe();
    ASSERT_TRUE (drive.key ("shift+Escape"));
    ASSERT_TRUE (drive.keyUntil ("ctrl+a", [&] { return selection (app) == "0-" + juce::String (sampleRate); })) << drive.describe();
    EXPECT_FALSE (app.lines ("kiosk").isEmpty());
    EXPECT_EQ (mainWindowBounds (app), juce::Rectangle<int> (0, 0, 1280, 800));

    ASSERT_TRUE (drive.key ("Escape"));
    ASSERT_TRUE (app.waitFor ([&] { return app.lines ("kiosk").isEmpty() && mainWindowBounds (app) == normal; })) << drive.describe();
    drive.screenshot ("restored");
    EXPECT_TRUE (app.isRunning());
}
