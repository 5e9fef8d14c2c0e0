// End to end: Time and Pitch's Target Time is the length of what Apply processes. With 4 s
// selected in a 10 s file the field reads 4 s; 5 typed there stretches the selection to 5 s.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, TimeAndPitchTargetIsTheSelectionsLength)
{
    Scenario scenario ("time-and-pitch-target");
    constexpr int toneFrames = 10 * sampleRate;
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], toneFrames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (selectRange (app, drive, 1, 5, sampleRate));

    constexpr const char* window = timeAndPitchWindow;
    const auto isTarget = isTimeAndPitchTarget;
    const auto timeRatio = [&] { return timeAndPitchRatio (app); };
    // Opened with the transport bar's button of that name.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (openTimeAndPitch (drive)) << drive.describe();
    const auto target = [&] { return drive.waitForComponent (isTarget).state["value"].getDoubleValue(); };
    EXPECT_NEAR (target(), 4.0, 0.005) << "the field does not read the selection's length";
    drive.screenshot ("four-seconds-selected");

    ASSERT_TRUE (typeIntoField (app, drive, isTarget, window, "5")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return std::abs (timeRatio() - 0.8) < 1.0e-6; }))
        << "typing 5 s gives the ratio " << timeRatio() << ":\n" << drive.describe();
    drive.screenshot ("five-seconds-typed");

    ASSERT_TRUE (drive.clickWhenShown ("Apply", window));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app); })) << drive.describe();
    EXPECT_EQ (selectionLength (app), 5 * sampleRate);
    EXPECT_EQ (length (app), toneFrames + sampleRate);
    drive.screenshot ("applied");
}
