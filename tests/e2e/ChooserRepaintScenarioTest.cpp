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
    const auto menuTitle = [&] (const juce::String& name)
    { return drive.waitForComponent ([&] (const ProbedComponent& c) { return c.label == name && c.kind == "Component" && c.window == "Klangorn"; }); };
    const auto processor = menuTitle ("Processor");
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
    const auto hovered = screenshotUntil (drive, "title-hovered", [&] (const juce::Image& shot)
                                          { return changedShare (plain, shot, title) >= highlightedChange; });
    ASSERT_GE (changedShare (plain, hovered, title), highlightedChange);
    const auto isNameBox = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == "Open Audio File"; };
    ASSERT_TRUE (drive.keyUntil ("ctrl+o", [&] { return drive.findComponent (isNameBox).isValid(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped ("Open Audio File"));
    // A path typed into the chooser while the pointer still rests on the title (the menu bar
    // takes the title under the pointer again a moment after the shortcut lit File).
    ASSERT_TRUE (drive.type (scenario.folder["media"].getFullPathName()));
    ASSERT_TRUE (movePointer (drive, drive.findComponent (isNameBox).bounds.getCentre()));
    ASSERT_TRUE (drive.key ("Escape"));
    ASSERT_TRUE (app.waitFor ([&] { return app.windowBounds ("Open Audio File").isEmpty(); })) << drive.describe();
    ASSERT_TRUE (movePointer (drive, waveform.bounds.getCentre()));
    EXPECT_LE (changedShare (plain, screenshotUntil (drive, "chooser-cancelled", [&] (const juce::Image& shot)
                                                     { return changedShare (plain, shot, title) <= allowedChange; }),
                             title),
               allowedChange);

    // The hover bar over a third of the ruler; a file opened through the chooser, whose name box
    // lies over the waveform; the pointer then over the Files list, away from every editor view:
    // no hover bar anywhere in the ruler (its top rows hold nothing else).
    const juce::Colour rulerBackground (0xff232527);
    const auto hoverBars = [&] (const juce::Image& shot)
    {
        juce::Array<int> columns;
        for (int x = ruler.bounds.getX(); x < ruler.bounds.getRight(); ++x)
            if (differs (shot.getPixelAt (x, ruler.bounds.getY() + 3), rulerBackground, channelTolerance))
                columns.add (x);
        return columns;
    };
    const juce::Point<int> hover (waveform.bounds.getX() + waveform.bounds.getWidth() / 3, waveform.bounds.getCentreY());
    ASSERT_TRUE (movePointer (drive, hover));
    ASSERT_EQ (hoverBars (screenshotUntil (drive, "hover-bar", [&] (const juce::Image& shot) { return hoverBars (shot) == juce::Array<int> { hover.x }; })),
               juce::Array<int> { hover.x });
    ASSERT_TRUE (openThroughChooser (app, drive, second)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && fileField (app, second.getFullPathName(), "status") == "5"; })) << drive.describe();
    ASSERT_TRUE (movePointer (drive, files.bounds.getCentre()));
    EXPECT_TRUE (hoverBars (screenshotUntil (drive, "opened", [&] (const juce::Image& shot) { return hoverBars (shot).isEmpty(); })).isEmpty());
}
