// End to end: what the pointer left while the modal Open chooser was up is drawn as left once the
// chooser has gone. A menu bar title the pointer was over does not stay highlighted, and the
// ruler's hover bar does not stay where the pointer was over the waveform before a file was
// opened. Judged from screenshots, each against the look before the pointer came.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
// A highlighted title differs in most of its pixels; a plain one in almost none.
constexpr double highlightedChange = 0.3;
constexpr double allowedChange = 0.03;

bool movePointer (KlangornDriver& drive, juce::Point<int> to)
{
    return drive.xdotool ({ "mousemove", juce::String (to.x), juce::String (to.y) });
}
} // namespace

TEST (KlangornEndToEnd, PointerStateFromBeforeTheOpenChooserIsNotLeftOnScreen)
{
    Scenario scenario ("chooser-repaint");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    const auto second = scenario.folder["media/second.wav"];
    ASSERT_TRUE (writeTone (second, sampleRate, -6.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto processor = drive.waitForComponent ([] (const ProbedComponent& c) { return c.label == "Processor" && c.kind == "Component"; });
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const auto ruler = drive.waitForComponent ("VTimeRulerView");
    const auto files = drive.waitForComponent ("fileList");
    ASSERT_TRUE (processor.isValid() && waveform.isValid() && ruler.isValid() && files.isValid()) << drive.describe();
    ASSERT_TRUE (movePointer (drive, files.bounds.getCentre()));
    const auto plain = loadImage (drive.screenshot ("plain"));
    ASSERT_TRUE (plain.isValid());

    // The menu title under the pointer when Ctrl+O opens the chooser; cancelled with the pointer
    // in it, then the pointer over the waveform.
    const juce::RectangleList<int> title (processor.bounds);
    ASSERT_TRUE (movePointer (drive, processor.bounds.getCentre()));
    ASSERT_GE (changedShare (plain, screenshotUntil (drive, "title-hovered", [&] (const juce::Image& shot)
                                                     { return changedShare (plain, shot, title) >= highlightedChange; }),
                             title),
               highlightedChange);
    const auto isNameBox = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == "Open Audio File"; };
    ASSERT_TRUE (drive.keyUntil ("ctrl+o", [&] { return drive.findComponent (isNameBox).isValid(); })) << drive.describe();
    ASSERT_TRUE (movePointer (drive, drive.findComponent (isNameBox).bounds.getCentre()));
    ASSERT_TRUE (drive.key ("Escape"));
    ASSERT_TRUE (app.waitFor ([&] { return app.windowBounds ("Open Audio File").isEmpty(); })) << drive.describe();
    ASSERT_TRUE (movePointer (drive, waveform.bounds.getCentre()));
    EXPECT_LE (changedShare (plain, screenshotUntil (drive, "chooser-cancelled", [&] (const juce::Image& shot)
                                                     { return changedShare (plain, shot, title) <= allowedChange; }),
                             title),
               allowedChange);

    // The hover bar over a third of the ruler; a file opened through the chooser; the pointer
    // then over the Files list, away from every editor view.
    const juce::Point<int> hover (waveform.bounds.getX() + waveform.bounds.getWidth() / 3, waveform.bounds.getCentreY());
    const juce::RectangleList<int> bar (juce::Rectangle<int> (hover.x, ruler.bounds.getY() + 1, 1, 6));
    ASSERT_TRUE (movePointer (drive, hover));
    ASSERT_GE (changedShare (plain, screenshotUntil (drive, "hover-bar", [&] (const juce::Image& shot)
                                                     { return changedShare (plain, shot, bar) >= highlightedChange; }),
                             bar),
               highlightedChange);
    ASSERT_TRUE (openThroughChooser (app, drive, second)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && fileField (app, second.getFullPathName(), "status") == "5"; })) << drive.describe();
    ASSERT_TRUE (movePointer (drive, files.bounds.getCentre()));
    EXPECT_LE (changedShare (plain, screenshotUntil (drive, "opened", [&] (const juce::Image& shot)
                                                     { return changedShare (plain, shot, bar) <= allowedChange; }),
                             bar),
               allowedChange);
}
