// End to end: the position after a Delete. A range typed into the Selection fields (2 s to 3 s)
// is deleted with the key: the position shows where the cut now joins, 0:02.000, not the start
// of the short crossfade that closes it.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, ThePositionAfterADeleteIsWhereTheRangeStarted)
{
    Scenario scenario ("delete-position");
    constexpr int frames = 5 * sampleRate;
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], frames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (selectRange (app, drive, 2, 3, sampleRate));

    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.key ("Delete"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == frames - sampleRate; })) << drive.describe();
    const auto position = [&] { return app.component ("TimeDisplay", "Klangorn", "Label").state["text"]; };
    EXPECT_TRUE (app.waitFor ([&] { return position() == "0:02.000"; })) << position();
    drive.screenshot ("deleted");
}
