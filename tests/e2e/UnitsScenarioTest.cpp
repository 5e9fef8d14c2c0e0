// End to end: a time unit chosen from the View menu, from a time field's own menu or from the time
// ruler's menu reaches the transport's position, Selection and View Scope fields, the time ruler
// and the waveform's grid (judged from the screen's pixels) at once; an amplitude unit from the
// View menu reaches the amplitude ruler at once; both hold after a restart.
#include "ScenarioSupport.h"

#include <algorithm>
#include <map>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr const char* mainWindow = "Klangorn";

juce::String rulerLabels (const KlangornProcess& app, const juce::String& name)
{
    return app.component (name, mainWindow, "Ruler").state["labels"];
}

/** The transport's fields and the time ruler of a one-second file, all of it selected, in the unit. */
bool showsUnit (const KlangornProcess& app, bool samples)
{
    const juce::String end = samples ? "44100" : "0:01.000";
    const auto ruler = rulerLabels (app, "VTimeRulerView");
    // Time labels of a second carry decimals; frame labels never do.
    return fieldText (app, "TimeDisplay") == (samples ? "0" : "0:00.000") && fieldText (app, "Selection Start") == (samples ? "0" : "0:00.000")
        && fieldText (app, "Selection End") == end && fieldText (app, "Selection Length") == end
        && fieldText (app, "View Scope End") == end && fieldText (app, "View Scope Length") == end
        && ruler.isNotEmpty() && ruler.contains (".") != samples;
}

bool showsDecibels (const KlangornProcess& app)
{
    return rulerLabels (app, "VAudioThumbnailRuler").contains ("-inf.");
}

juce::String text (const juce::Array<int>& columns)
{
    juce::StringArray items;
    for (const int x : columns)
        items.add (juce::String (x));
    return items.joinIntoString (",");
}

/** Columns this close to a view's left edge are left out: the play head stands there. */
constexpr int playHeadMargin = 10;

/** The columns of the time ruler's tick marks, in the screenshot. */
juce::Array<int> tickColumns (const juce::Image& shot, const ProbedComponent& ruler)
{
    const juce::Colour tickMark (0xffa9a9a9);
    juce::Array<int> columns;
    for (int x = ruler.bounds.getX() + playHeadMargin; x < ruler.bounds.getRight(); ++x)
        if (! differs (shot.getPixelAt (x, ruler.bounds.getBottom() - 4), tickMark, 40))
            columns.add (x);
    return columns;
}

/** The columns of the waveform's vertical grid lines, in the screenshot: the pixels that differ from
    the rest of a row between the first lane's waveform (a tone at -6 dB) and its lower edge, a row
    that is no horizontal grid line. Empty when no such row is found. */
juce::Array<int> gridColumns (const juce::Image& shot, const ProbedComponent& waveform)
{
    const int top = waveform.bounds.getY(), height = waveform.bounds.getHeight();
    const int left = waveform.bounds.getX() + playHeadMargin, right = waveform.bounds.getRight();
    for (int y = top + height * 3 / 8 + 3; y < top + height / 2 - 2; ++y)
    {
        // The row's own colour: the selection band's, which holds the most pixels of a plain row.
        std::map<juce::uint32, int> counts;
        for (int x = left; x < right; ++x)
            ++counts[shot.getPixelAt (x, y).getARGB()];
        const auto plain = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        if (plain->second * 2 < right - left)
            continue;
        juce::Array<int> columns;
        for (int x = left; x < right; ++x)
            if (differs (shot.getPixelAt (x, y), juce::Colour (plain->first), 12))
                columns.add (x);
        return columns;
    }
    return {};
}
} // namespace

TEST (KlangornEndToEnd, ChosenUnitsReachEveryDisplayAtOnceAndHoldAfterARestart)
{
    Scenario scenario ("units");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -6.0));
    auto* app = scenario.app.get();
    auto* drive = scenario.drive.get();
    ASSERT_TRUE (drive->keyUntil ("ctrl+a", [&] { return selection (*app) == "0-" + juce::String (sampleRate); })) << drive->describe();
    ASSERT_TRUE (app->waitFor ([&] { return showsUnit (*app, false) && ! showsDecibels (*app); })) << drive->describe();

    // The waveform's vertical grid lines stand on the time ruler's ticks.
    const auto ruler = drive->waitForComponent ("VTimeRulerView", mainWindow);
    const auto waveform = drive->waitForComponent ("VAudioThumbnailView", mainWindow);
    ASSERT_TRUE (ruler.isValid() && waveform.isValid()) << drive->describe();
    const auto gridOnTicks = [&] (const juce::Image& shot)
    {
        const auto ticks = tickColumns (shot, ruler);
        return ticks.size() > 1 && gridColumns (shot, waveform) == ticks;
    };
    const auto secondsShot = screenshotUntil (*drive, "grid-on-seconds", gridOnTicks);
    ASSERT_TRUE (gridOnTicks (secondsShot)) << "ticks " << text (tickColumns (secondsShot, ruler)) << ", grid lines "
                                            << text (gridColumns (secondsShot, waveform));
    const auto secondTicks = tickColumns (secondsShot, ruler);

    // Samples from the View menu: the grid moves with the ruler's new ticks, before any zoom,
    // scroll, resize or edit redraws the waveform.
    ASSERT_TRUE (chooseThroughMenus (*drive, inMenuBar ("View"), { "Time Unit", "Samples" }));
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true); })) << drive->describe();
    const auto samplesShot = screenshotUntil (*drive, "samples-from-view-menu", [&] (const juce::Image& shot)
                                              { return tickColumns (shot, ruler) != secondTicks && gridOnTicks (shot); });
    EXPECT_NE (text (tickColumns (samplesShot, ruler)), text (secondTicks)) << "the ruler's ticks of frames stand elsewhere";
    EXPECT_EQ (text (gridColumns (samplesShot, waveform)), text (tickColumns (samplesShot, ruler))) << "the grid stands on the ruler's ticks";

    // The Selection Start field's own menu, back to time.
    const auto isField = [] (const ProbedComponent& c) { return c.label == "Selection Start" && c.window == mainWindow; };
    ASSERT_TRUE (drive->rightClickUntil (isField, [&] { return drive->findComponent (inMenu ("Time")).isValid(); })) << drive->describe();
    ASSERT_TRUE (drive->pickFromPopup (inMenu ("Time"))) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, false); })) << drive->describe();

    // The time ruler's menu, to samples again.
    const auto isRuler = [] (const ProbedComponent& c) { return c.label == "VTimeRulerView" && c.window == mainWindow; };
    ASSERT_TRUE (drive->rightClickUntil (isRuler, [&] { return drive->findComponent (inMenu ("Samples")).isValid(); })) << drive->describe();
    ASSERT_TRUE (drive->pickFromPopup (inMenu ("Samples"))) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true); })) << drive->describe();
    EXPECT_EQ (selection (*app), "0-" + juce::String (sampleRate)) << "a right click on the ruler never moves the play position";

    ASSERT_TRUE (chooseThroughMenus (*drive, inMenuBar ("View"), { "Amplitude Unit", "Decibels" }));
    EXPECT_TRUE (app->waitFor ([&] { return showsDecibels (*app); })) << drive->describe();
    drive->screenshot ("samples-and-decibels");

    // Quit and start again on the same profile: both units hold.
    ASSERT_TRUE (drive->chooseMenuItem ("File", "Exit")) << drive->describe();
    ASSERT_EQ (app->wait (30000), 0) << app->errorOutput();
    scenario.name = "units-restarted";   // the first run's screenshots stay
    ASSERT_TRUE (scenario.startOn (tone, sampleRate));
    app = scenario.app.get();
    drive = scenario.drive.get();
    ASSERT_TRUE (drive->keyUntil ("ctrl+a", [&] { return selection (*app) == "0-" + juce::String (sampleRate); })) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true) && showsDecibels (*app); })) << drive->describe();
    drive->screenshot ("after-restart");
}
