// End to end: a message box is never covered by the floating windows. While the box that sums up a
// batch is up, the batch window gives up its place on top, and takes it back once the box has been
// answered (that box, like most, once told the floating windows nothing and stayed below them).
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The summary box of a batch, by the text it paints. */
bool summaryShown (const KlangornProcess& app)
{
    return app.lines ("window").joinIntoString ("\n").contains ("The batch has ended");
}
} // namespace

TEST (KlangornEndToEnd, FloatingWindowsStepAsideWhileAMessageBoxIsUp)
{
    Scenario scenario ("message-box");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (drive.chooseMenuItem ("File", "Batch...")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return batchWindowOnTop (app) == "1"; })) << drive.describe();
    const auto inBatch = [] (const char* label)
    { return [label] (const ProbedComponent& c) { return c.label == label && c.kind == "Button" && c.window == "Batch"; }; };
    const auto entry = [] (const ProbedComponent& c) { return c.label == "Normalize" && c.window == "menu"; };
    ASSERT_TRUE (drive.chooseFromPopup (inBatch ("Add"), entry)) << drive.describe();
    ASSERT_TRUE (drive.waitForComponent (inBatch ("ConfigureButton")).isValid()) << drive.describe();

    ASSERT_TRUE (drive.clickUntil (inBatch ("Go"), [&] { return summaryShown (app); }, 60000)) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return batchWindowOnTop (app) == "0"; })) << "the batch window stays on top of the box\n"
                                                                              << drive.describe();
    EXPECT_TRUE (drive.isModalWindowMapped()) << drive.describe();
    drive.screenshot ("summary-box");

    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Batch"; },
                                   [&] { return ! summaryShown (app); }))
        << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return batchWindowOnTop (app) == "1"; })) << "the batch window is not back on top\n" << drive.describe();
    drive.screenshot ("answered");
}
