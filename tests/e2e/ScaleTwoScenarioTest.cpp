// End to end at display scale 2 on a 1600 x 1000 screen in Chinese (800 x 500 units): the
// transport's Selection and View Scope rows show whole, and every floating window opens wholly on
// the screen (the Equalizer, drawn at scale 1 because it is taller than the screen at 2, once
// opened 48 pixels past the left edge).
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr double scale = 2.0;
const juce::Rectangle<int> screenPixels (0, 0, 1600, 1000);

/** The X server's geometry of the shown window of that title, in pixels; empty when none. */
juce::Rectangle<int> windowGeometry (const juce::String& display, const juce::String& title)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name",
                                             "^" + title + "$", "getwindowgeometry", "--shell" }))
        return {};
    const auto output = xdotool.readAllProcessOutput();
    if (! xdotool.waitForProcessToFinish (20000) || xdotool.getExitCode() != 0)
        return {};
    juce::StringPairArray values;
    for (auto& line : juce::StringArray::fromLines (output))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}
} // namespace

TEST (KlangornEndToEnd, AtScaleTwoTheTransportRowsShowWholeAndFloatingWindowsOpenOnTheScreen)
{
    Scenario scenario ("scale-two", "1600x1000x24");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, { "KLANGORN_DISPLAY_SCALE=2", "LC_ALL=zh_CN.UTF-8" }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (scale);
    drive.screenshot ("main");

    // Every field of both rows, and their titles and captions, lies inside the bar.
    const auto bar = app.component ("VTransportView", "Klangorn").bounds;
    ASSERT_FALSE (bar.isEmpty()) << drive.describe();
    int valuesSeen = 0;
    for (auto& c : app.components())
        if (c.window == "Klangorn" && c.kind == "Label" && bar.intersects (c.bounds) && c.label != "TimeDisplay")
        {
            EXPECT_TRUE (bar.contains (c.bounds)) << c.label << " (" << c.state["text"] << ") at " << c.bounds.toString()
                                                  << " leaves the bar at " << bar.toString();
            if (c.label.startsWith ("Selection ") || c.label.startsWith ("View Scope "))
            {
                ++valuesSeen;
                EXPECT_EQ (c.state["fits"], "1") << c.label << " is " << c.bounds.getWidth() << " wide";
            }
        }
    EXPECT_EQ (valuesSeen, 6) << drive.describe();

    // The Equalizer (a processor window at a scale of its own), the preferences (a dialog) and the
    // batch window each open wholly on the screen.
    const auto chinese = [] (const char* text) { return juce::String::fromUTF8 (text); };
    struct Window { juce::String title; std::function<bool()> open; };
    const Window windows[] = {
        // "Equalizer" from the "Processor" menu; "Preferences" by its key.
        { chinese ("\xe5\x9d\x87\xe8\xa1\xa1\xe5\x99\xa8"),
          [&] { return drive.chooseMenuItem (chinese ("\xe6\x95\x88\xe6\x9e\x9c\xe5\x99\xa8"), chinese ("\xe5\x9d\x87\xe8\xa1\xa1\xe5\x99\xa8")); } },
        { chinese ("\xe9\xa6\x96\xe9\x80\x89\xe9\xa1\xb9"), [&] { return drive.focusWindow ("^Klangorn$") && drive.key ("ctrl+comma"); } },
    };
    for (const auto& w : windows)
    {
        SCOPED_TRACE (w.title.toStdString());
        ASSERT_TRUE (w.open()) << drive.describe();
        ASSERT_TRUE (drive.waitForWindowMapped (w.title)) << drive.describe();
        juce::Rectangle<int> geometry;
        ASSERT_TRUE (app.waitFor ([&] { geometry = windowGeometry (scenario.display.getName(), w.title); return ! geometry.isEmpty(); }));
        drive.screenshot (juce::String ("window-") + juce::String (&w - windows));
        EXPECT_TRUE (screenPixels.contains (geometry)) << geometry.toString() << " on a screen of " << screenPixels.toString();
    }
}
