// End to end at display scale 2 on a 1600 x 1000 screen in Chinese (800 x 500 units): the
// transport's Selection and View Scope rows show whole, and every floating window opens wholly on
// the screen (the Equalizer once opened 48 pixels past the left edge). The Equalizer, larger than
// the screen at scale 2, was drawn at scale 1; it keeps the display's scale and scrolls.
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

    // Every field of both rows, and their titles and captions, lies inside the bar, once a report
    // shows the window laid out.
    const auto rowProblems = [&app]
    {
        const auto bar = app.component ("VTransportView", "Klangorn").bounds;
        if (bar.isEmpty())
            return juce::StringArray { "no transport bar" };
        juce::StringArray problems;
        int valuesSeen = 0;
        for (auto& c : app.components())
            if (c.window == "Klangorn" && c.kind == "Label" && bar.intersects (c.bounds) && c.label != "TimeDisplay")
            {
                if (! bar.contains (c.bounds))
                    problems.add (c.label + " (" + c.state["text"] + ") at " + c.bounds.toString() + " leaves the bar at " + bar.toString());
                if (c.label.startsWith ("Selection ") || c.label.startsWith ("View Scope "))
                {
                    ++valuesSeen;
                    if (c.state["fits"] != "1")
                        problems.add (c.label + " does not fit in " + juce::String (c.bounds.getWidth()));
                }
            }
        if (valuesSeen != 6)
            problems.add (juce::String (valuesSeen) + " of the rows' 6 values seen");
        return problems;
    };
    juce::StringArray problems;
    EXPECT_TRUE (app.waitFor ([&] { problems = rowProblems(); return problems.isEmpty(); }))
        << problems.joinIntoString ("\n") << "\n" << drive.describe();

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
        // A window maps at a first size and is sized after: its geometry counts once the X server
        // shows the size the program last gave it.
        ASSERT_TRUE (app.waitFor ([&]
        {
            geometry = windowGeometry (scenario.display.getName(), w.title);
            const auto units = app.windowBounds (w.title);
            return ! geometry.isEmpty() && geometry.getWidth() == juce::roundToInt (units.getWidth() * scale)
                && geometry.getHeight() == juce::roundToInt (units.getHeight() * scale);
        })) << geometry.toString() << " where the program gave " << app.windowBounds (w.title).toString() << "\n" << drive.describe();
        drive.screenshot (juce::String ("window-") + juce::String (&w - windows));
        EXPECT_TRUE (screenPixels.contains (geometry)) << geometry.toString() << " on a screen of " << screenPixels.toString();
        // Drawn at the display's scale, the Equalizer (890 units wide, the screen 800) spans the
        // screen's width and scrolls; drawn at scale 1 it was 892 pixels wide.
        if (&w == windows)
            EXPECT_EQ (geometry.getWidth(), screenPixels.getWidth()) << "the Equalizer is not drawn at scale 2";
    }
}

namespace
{
struct SidePanelLanguage
{
    const char* environment;          // LC_ALL
    const char* tabs[3];              // Metadata, Browser, History as the tabs read

    std::string name() const { return juce::String (environment).substring (0, 2).toStdString(); }
};

/** The case as gtest (and so ctest's test names) shows it. */
void PrintTo (const SidePanelLanguage& language, std::ostream* os) { *os << language.name(); }

class SidePanelAtScaleTwo : public ::testing::TestWithParam<SidePanelLanguage> {};
} // namespace

// The side panel at scale 2: its three tabs once did not fit the column, "History" went behind the
// bar's extra-items button and, chosen from there, was marked nowhere. The Metadata rows stand in
// their order, Name to Album (the tags were once moved on top), and the panel scrolls to the tags.
TEST_P (SidePanelAtScaleTwo, AllTabsShowAndTheTagFieldsAreInReach)
{
    const auto language = GetParam();
    Scenario scenario (juce::String ("side-panel-scale-two-") + juce::String (language.environment).substring (0, 2), "1600x1000x24");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, { "KLANGORN_DISPLAY_SCALE=2", juce::String ("LC_ALL=") + language.environment }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (scale);
    drive.screenshot ("start");

    const auto panel = app.component ("PanelTabs", "Klangorn").bounds;
    ASSERT_FALSE (panel.isEmpty()) << drive.describe();
    EXPECT_FALSE (app.component ("Additional Items", "Klangorn").isValid()) << "a tab is hidden behind the extra-items button";
    for (auto* tab : language.tabs)
    {
        const auto button = app.component (juce::String::fromUTF8 (tab), "Klangorn", "Button");
        EXPECT_TRUE (button.isValid() && panel.contains (button.bounds)) << tab << " at " << button.bounds.toString() << "\n" << drive.describe();
    }

    // Each tab clicked is the one marked, the last one too.
    for (int i : { 2, 1, 0 })
    {
        const auto tab = juce::String::fromUTF8 (language.tabs[i]);
        const auto isTab = [&] (const ProbedComponent& c) { return c.window == "Klangorn" && c.kind == "Button" && c.label == tab; };
        EXPECT_TRUE (drive.clickUntil (isTab, [&] { return app.component (tab, "Klangorn", "Button").state["toggled"] == "1"; }))
            << tab << " is not marked\n" << drive.describe();
    }

    // The rows from the top: Name, Location, Codec, Format, Sample Rate, Title, Artist, Album.
    int lastTop = -1;
    for (auto* caption : { "NameCaption", "LocationCaption", "CodecCaption", "FormatCaption", "Sample RateCaption", "TitleCaption",
                           "ArtistCaption", "AlbumCaption" })
    {
        const auto top = app.component (caption, "Klangorn", "Label").bounds.getY();
        EXPECT_GT (top, lastTop) << caption << " is not below the row before it\n" << drive.describe();
        lastTop = top;
    }

    // The tags lie below the short panel; the wheel over it brings the Album field into view, and a
    // click into Title takes typed keys.
    const auto visible = app.component ("VMetadataView", "Klangorn").bounds;
    const auto inView = [&] (const char* field) { return visible.contains (app.component (field, "Klangorn", "TextEditor").bounds); };
    EXPECT_FALSE (inView ("albumEditor")) << "the panel is not short at this size: " << visible.toString();
    const auto pixel = [] (int v) { return juce::String (juce::roundToInt (v * scale)); };
    // Over the captions' column, which leaves the wheel to the panel.
    ASSERT_TRUE (drive.xdotool ({ "mousemove", "--sync", pixel (visible.getX() + 20), pixel (visible.getCentreY()) }));
    for (int turn = 0; turn < 20 && ! inView ("albumEditor"); ++turn)
    {
        ASSERT_TRUE (drive.xdotool ({ "click", "5" }));
        app.waitFor ([&] { return inView ("albumEditor"); }, 2000);
    }
    ASSERT_TRUE (inView ("albumEditor")) << drive.describe();
    ASSERT_TRUE (inView ("titleEditor")) << drive.describe();
    drive.screenshot ("scrolled-to-tags");
    const auto isTitle = [] (const ProbedComponent& c) { return c.window == "Klangorn" && c.label == "titleEditor"; };
    ASSERT_TRUE (drive.clickUntil (isTitle, [&] { return hasFocusedTextEditor (app, "Klangorn"); })) << drive.describe();
    ASSERT_TRUE (drive.type ("Song"));
    EXPECT_TRUE (app.waitFor ([&] { return app.component ("titleEditor", "Klangorn").state["text"] == "Song"; })) << drive.describe();
    drive.screenshot ("title-typed");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, SidePanelAtScaleTwo,
                          ::testing::Values (SidePanelLanguage { "en_GB.UTF-8", { "Metadata", "Browser", "History" } },
                                             SidePanelLanguage { "zh_CN.UTF-8", { "\xe5\x85\x83\xe6\x95\xb0\xe6\x8d\xae", "\xe6\xb5\x8f\xe8\xa7\x88",
                                                                                  "\xe5\x8e\x86\xe5\x8f\xb2" } }));

namespace
{
struct WideSidePanels
{
    const char* environment;   // LC_ALL
    double scale;

    std::string name() const
    {
        return (juce::String (environment).substring (0, 2) + "Scale" + juce::String ((int) scale)).toStdString();
    }
};

/** The case as gtest (and so ctest's test names) shows it. */
void PrintTo (const WideSidePanels& row, std::ostream* os) { *os << row.name(); }

class TransportBesideWideSidePanels : public ::testing::TestWithParam<WideSidePanels> {};

/** The transport bar's controls that leave it or cover one another, one line each. */
juce::StringArray transportOverlaps (const KlangornProcess& app)
{
    const auto bar = app.component ("VTransportView", "Klangorn").bounds;
    if (bar.isEmpty())
        return { "no transport bar" };
    std::vector<ProbedComponent> controls;
    for (auto& c : app.components())
        if (c.window == "Klangorn" && (c.kind == "Button" || c.kind == "Label") && bar.intersects (c.bounds))
            controls.push_back (c);
    juce::StringArray problems;
    const auto describe = [] (const ProbedComponent& c) { return c.label + " at " + c.bounds.toString(); };
    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (! bar.contains (controls[i].bounds))
            problems.add (describe (controls[i]) + " leaves the bar at " + bar.toString());
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].bounds.intersects (controls[j].bounds))
                problems.add (describe (controls[i]) + " covers " + describe (controls[j]));
    }
    // The six transport buttons, the time display and the rows' six values at least.
    if (controls.size() < 13)
        problems.add (juce::String ((int) controls.size()) + " controls in the bar");
    return problems;
}
} // namespace

// The side panels dragged as wide as they go: the transport bar, at the least width it keeps, once
// drew its time display over Play and Record at scale 2. No control of the bar covers another.
TEST_P (TransportBesideWideSidePanels, NoTransportControlCoversAnother)
{
    const auto row = GetParam();
    Scenario scenario ("wide-side-panels-" + juce::String (row.name()), "1600x1000x24");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, { "KLANGORN_DISPLAY_SCALE=" + juce::String ((int) row.scale),
                                                      juce::String ("LC_ALL=") + row.environment }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (row.scale);
    drive.screenshot ("start");

    // The column border is the bar's left edge; dragged to the window's right edge, the bar keeps
    // the least width it asks for.
    const auto before = app.component ("VTransportView", "Klangorn").bounds;
    const auto window = app.windowBounds ("Klangorn");
    ASSERT_FALSE (before.isEmpty() || window.isEmpty()) << drive.describe();
    const auto bar = [&] { return app.component ("VTransportView", "Klangorn"); };
    ASSERT_TRUE (drive.dragUntil ({ before.getX() + 1, before.getCentreY() }, { window.getRight() - 2, before.getCentreY() },
                                  [&] { return bar().bounds.getWidth() < before.getWidth(); }))
        << drive.describe();
    // Once the drag has ended the bar is at its least width, its controls clear of one another.
    juce::StringArray problems;
    EXPECT_TRUE (app.waitFor ([&]
    {
        problems = transportOverlaps (app);
        if (const auto now = bar(); now.bounds.getWidth() != now.state["minimum"].getIntValue())
            problems.add ("the bar is " + juce::String (now.bounds.getWidth()) + " wide, its least width " + now.state["minimum"]);
        return problems.isEmpty();
    })) << problems.joinIntoString ("\n") << "\n" << drive.describe();
    drive.screenshot ("wide-side-panels");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, TransportBesideWideSidePanels,
                          ::testing::Values (WideSidePanels { "zh_CN.UTF-8", 2.0 }, WideSidePanels { "en_GB.UTF-8", 2.0 },
                                             WideSidePanels { "en_GB.UTF-8", 1.0 }, WideSidePanels { "zh_CN.UTF-8", 1.0 }));
