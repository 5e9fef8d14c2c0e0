// End to end: the borders between the panels dragged with the real mouse. Each border moves with
// the pointer, none goes past the 35 pixels every part keeps (a part holding others keeps what
// they hold: the waveform its 35 pixels beside its ruler and the meter; the transport bar asks for
// more), space given back returns
// to the part that lost it, and the layout comes back after a restart from the proportions the
// program stored.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int minimumPart = 35;   // every part keeps at least this many pixels
constexpr const char* parts[] = { "FileTabs", "PanelTabs", "EditorAndMeterComposite", "VTransportView",
                                  "VAudioEditorView", "VLevelMeterView", "VAudioThumbnailComposite", "VSpectralComposite" };

juce::Rectangle<int> boundsOf (const KlangornProcess& app, const juce::String& part)
{
    return app.component (part, "Klangorn").bounds;
}

/** The least width and height a part keeps: what the probe lists for a part that asks for more
    (the transport bar, the editor), else 35 each way. */
juce::Point<int> minimumOf (const KlangornProcess& app, const juce::String& part)
{
    const auto listed = app.component (part, "Klangorn").state["minimum"];
    if (listed.isEmpty())
        return { minimumPart, minimumPart };
    return { listed.upToFirstOccurrenceOf (",", false, false).getIntValue(), listed.fromFirstOccurrenceOf (",", false, false).getIntValue() };
}

/** The screen bounds of every part, in the order of parts. */
juce::Array<juce::Rectangle<int>> layout (const KlangornProcess& app)
{
    juce::Array<juce::Rectangle<int>> all;
    for (auto* part : parts)
        all.add (boundsOf (app, part));
    return all;
}

/** A border: where to grab it (a point inside the band of one of its parts) and the edge of a part
    it moves, as that edge's screen coordinate. */
struct Border
{
    const char* name;
    std::function<juce::Point<int> (const KlangornProcess&)> grab;
    std::function<int (const KlangornProcess&)> edge;
    bool vertical;   // moves sideways
};

const Border borders[] = {
    { "column", [] (auto& app) { auto b = boundsOf (app, "EditorAndMeterComposite"); return juce::Point<int> (b.getX() + 2, b.getY() + 120); },
      [] (auto& app) { return boundsOf (app, "EditorAndMeterComposite").getX(); }, true },
    { "files above panels", [] (auto& app) { auto b = boundsOf (app, "FileTabs"); return juce::Point<int> (b.getCentreX(), b.getBottom() - 2); },
      [] (auto& app) { return boundsOf (app, "FileTabs").getBottom(); }, false },
    // Grabbed from the editor's side: the press goes to the border, not the waveform under it.
    { "editor above transport", [] (auto& app) { auto b = boundsOf (app, "EditorAndMeterComposite"); return juce::Point<int> (b.getCentreX(), b.getBottom() - 2); },
      [] (auto& app) { return boundsOf (app, "EditorAndMeterComposite").getBottom(); }, false },
    { "editor beside meter", [] (auto& app) { auto b = boundsOf (app, "VLevelMeterView"); return juce::Point<int> (b.getX() + 2, b.getCentreY()); },
      [] (auto& app) { return boundsOf (app, "VLevelMeterView").getX(); }, true },
    { "waveform above spectrogram", [] (auto& app) { auto b = boundsOf (app, "VAudioThumbnailComposite"); return juce::Point<int> (b.getCentreX(), b.getBottom() - 2); },
      [] (auto& app) { return boundsOf (app, "VAudioThumbnailComposite").getBottom(); }, false },
};
} // namespace

TEST (KlangornEndToEnd, PanelBordersFollowTheMouseStopAtTheirLimitsAndComeBackAfterARestart)
{
    Scenario scenario ("panel-borders");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto* app = scenario.app.get();
    auto* drive = scenario.drive.get();
    ASSERT_TRUE (drive->chooseMenuItem ("View", "Show Spectrogram")) << drive->describe();
    ASSERT_TRUE (app->waitFor ([&] { return ! boundsOf (*app, "VSpectralComposite").isEmpty(); })) << drive->describe();
    drive->screenshot ("before");

    // Each border follows a drag of 40 pixels exactly (a waveform selection made by the same press
    // would show in the Selection fields), then stops where the part it shrinks keeps its minimum
    // and follows the pointer back.
    for (const auto& border : borders)
    {
        const auto from = border.grab (*app);
        const auto before = border.edge (*app);
        // Towards the side with room: the transport bar below keeps the height of its fields.
        const juce::Point<int> by = border.vertical ? juce::Point<int> (-40, 0) : juce::Point<int> (0, -40);
        const auto expected = before + (border.vertical ? by.x : by.y);
        ASSERT_TRUE (drive->dragUntil (from, from + by, [&] { return border.edge (*app) == expected; }))
            << border.name << " is at " << border.edge (*app) << " instead of " << expected << "\n" << drive->describe();
        EXPECT_EQ (selection (*app), "0-0") << border.name << ": the press started a selection";
    }
    drive->screenshot ("moved");

    // part: the one the border shrinks; innermost: the part in it that stops the border at its
    // minimum (35 pixels, or what a part holding more asks for).
    struct Limit { const char* border; juce::Point<int> towards; const char* part; const char* innermost; bool width; };
    // In an order that leaves room for the next case: a part pushed to its limit comes back by
    // 100 pixels only, and the last two cases shrink the editor, in which the others work.
    const Limit limits[] = {
        { "column", { -2000, 0 }, "FileTabs", "PanelTabs", true },   // its three tabs all show
        { "files above panels", { 0, -2000 }, "FileTabs", "FileTabs", false },
        { "files above panels", { 0, 2000 }, "PanelTabs", "PanelTabs", false },
        { "editor above transport", { 0, 2000 }, "VTransportView", "VTransportView", false },
        { "editor beside meter", { 2000, 0 }, "VLevelMeterView", "VLevelMeterView", true },
        { "waveform above spectrogram", { 0, 2000 }, "VSpectralComposite", "VSpectralComposite", false },
        { "waveform above spectrogram", { 0, -2000 }, "VAudioThumbnailComposite", "VAudioThumbnailComposite", false },
        { "editor above transport", { 0, -2000 }, "EditorAndMeterComposite", "VAudioThumbnailComposite", false },
        // The transport bar below the editor keeps the width no control of it covers another at,
        // more than the waveform's: it stops the column.
        { "column", { 2000, 0 }, "EditorAndMeterComposite", "VTransportView", true },
    };
    const auto screen = app->mainViewBounds();
    // A drag that starts where the last one ended would wait in vain for the pointer to move
    // (xdotool's --sync): the pointer is moved aside first, to a place no drag ends at.
    const auto park = [&] { return drive->xdotool ({ "mousemove", "--sync", juce::String (screen.getX() + 3), juce::String (screen.getY() + 3) }); };
    for (const auto& limit : limits)
    {
        ASSERT_TRUE (park());
        const auto& border = *std::find_if (std::begin (borders), std::end (borders),
                                            [&] (const Border& b) { return juce::String (b.name) == limit.border; });
        const auto sizeOf = [&] (const char* part) { auto b = boundsOf (*app, part); return limit.width ? b.getWidth() : b.getHeight(); };
        const auto from = border.grab (*app);
        // As far as the pointer goes inside the window.
        const juce::Point<int> target (juce::jlimit (screen.getX(), screen.getRight() - 1, from.x + limit.towards.x),
                                       juce::jlimit (screen.getY(), screen.getBottom() - 1, from.y + limit.towards.y));
        const auto minimumSize = [&] (const char* part) { const auto m = minimumOf (*app, part); return limit.width ? m.x : m.y; };
        ASSERT_TRUE (drive->dragUntil (from, target, [&] { return sizeOf (limit.innermost) == minimumSize (limit.innermost); }))
            << limit.border << " towards " << limit.innermost << ": " << sizeOf (limit.innermost) << " pixels\n" << drive->describe();
        drive->screenshot (juce::String (limit.border).replaceCharacter (' ', '-') + "-limit");
        for (auto* part : parts)
            EXPECT_GE (sizeOf (part), juce::jmax (minimumPart, minimumSize (part))) << part << " with " << limit.border << " at its limit";
        // The transport bar at its least height still shows its rows, captions and time whole.
        if (juce::String (limit.part) == "VTransportView")
        {
            const auto bar = boundsOf (*app, "VTransportView");
            const juce::StringArray transportLabels { "Selection", "View Scope", "Start", "End", "Length", "TimeDisplay" };
            int seen = 0;
            for (auto& c : app->components())
                if (c.window == "Klangorn" && c.kind == "Label"
                    && (transportLabels.contains (c.label) || c.label.startsWith ("Selection ") || c.label.startsWith ("View Scope ")))
                {
                    ++seen;
                    EXPECT_TRUE (bar.contains (c.bounds)) << c.label << " at " << c.bounds.toString() << " leaves the bar at " << bar.toString();
                }
            EXPECT_EQ (seen, 15) << drive->describe();
        }
        // Back to a middle position for the next case.
        const auto atLimit = sizeOf (limit.part);
        ASSERT_TRUE (park());
        const auto back = border.grab (*app);
        ASSERT_TRUE (drive->dragUntil (back, back - limit.towards / 20, [&] { return sizeOf (limit.part) == atLimit + 100; }))
            << limit.border << ": " << sizeOf (limit.part) << " pixels\n" << drive->describe();
    }

    // The layout as the user left it comes back after a restart.
    const auto beforeExit = layout (*app);
    // Ended as a desktop session ends it (nothing is modified, so nothing is asked).
    app->signal (SIGTERM);
    ASSERT_EQ (app->wait (60000), 0) << drive->describe();
    ASSERT_TRUE (scenario.startOn (tone, sampleRate));
    app = scenario.app.get();
    drive = scenario.drive.get();
    ASSERT_TRUE (app->waitFor ([&] { return ! boundsOf (*app, "VSpectralComposite").isEmpty(); })) << drive->describe();
    drive->screenshot ("restarted");
    const auto afterRestart = layout (*app);
    for (int i = 0; i < beforeExit.size(); ++i)
        for (auto [a, b] : { std::pair { beforeExit[i].getX(), afterRestart[i].getX() }, std::pair { beforeExit[i].getY(), afterRestart[i].getY() },
                             std::pair { beforeExit[i].getRight(), afterRestart[i].getRight() },
                             std::pair { beforeExit[i].getBottom(), afterRestart[i].getBottom() } })
            EXPECT_NEAR (a, b, 1) << parts[i] << " was " << beforeExit[i].toString() << ", is " << afterRestart[i].toString();
}

namespace
{
struct ScreenAtScale
{
    double scale;
    const char* screen;

    std::string name() const { return "Scale" + std::to_string ((int) scale); }
};

/** The case as gtest (and so ctest's test names) shows it. */
void PrintTo (const ScreenAtScale& screenAtScale, std::ostream* os) { *os << screenAtScale.name(); }

class NestedBordersScenario : public ::testing::TestWithParam<ScreenAtScale> {};
} // namespace

// The parts inside the editor keep their minimums when an outer border is pushed to the window's
// edge: the column border dragged to the right edge once left the editor 0 pixels wide beside a
// 35-pixel meter, and dragging it back gave the space to the meter. Each border here goes to the
// edge and back to where it was, after which every part has the bounds it had.
TEST_P (NestedBordersScenario, TheWaveformKeepsItsMinimumAndGetsItsSpaceBack)
{
    const auto [scale, screenSize] = GetParam();
    Scenario scenario ("nested-borders-scale" + juce::String ((int) scale), screenSize);
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, { "KLANGORN_DISPLAY_SCALE=" + juce::String (scale) }));
    auto* app = scenario.app.get();
    auto* drive = scenario.drive.get();
    drive->setDisplayScale (scale);
    ASSERT_TRUE (drive->chooseMenuItem ("View", "Show Spectrogram")) << drive->describe();
    ASSERT_TRUE (app->waitFor ([&] { return ! boundsOf (*app, "VSpectralComposite").isEmpty(); })) << drive->describe();

    const char* nestedParts[] = { "FileTabs", "PanelTabs", "EditorAndMeterComposite", "VTransportView", "VAudioEditorView",
                                  "VLevelMeterView", "VAudioThumbnailComposite", "VAudioThumbnailView", "VSpectralComposite" };
    const auto nestedLayout = [&]
    {
        juce::Array<juce::Rectangle<int>> all;
        for (auto* part : nestedParts)
            all.add (boundsOf (*app, part));
        return all;
    };

    // innermost: the part that stops the border, at its least size in the direction of the drag
    // (35 pixels, or what a part asks for: the transport bar below the editor stops the column).
    struct Case { const char* border; juce::Point<int> towards; const char* innermost; };
    const Case cases[] = {
        { "column", { 4000, 0 }, "VTransportView" },
        { "editor beside meter", { -4000, 0 }, "VAudioThumbnailView" },
        { "editor above transport", { 0, -4000 }, "VAudioThumbnailComposite" },
    };
    const auto screen = app->mainViewBounds();
    const auto park = [&] { return drive->xdotool ({ "mousemove", "--sync", juce::String (juce::roundToInt ((screen.getX() + 3) * scale)),
                                                     juce::String (juce::roundToInt ((screen.getY() + 3) * scale)) }); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.border);
        const auto& border = *std::find_if (std::begin (borders), std::end (borders),
                                            [&] (const Border& b) { return juce::String (b.name) == c.border; });
        const bool sideways = c.towards.y == 0;
        const auto sizeOf = [&] (const char* part) { auto b = boundsOf (*app, part); return sideways ? b.getWidth() : b.getHeight(); };
        const auto before = nestedLayout();
        const auto edgeBefore = border.edge (*app);

        ASSERT_TRUE (park());
        const auto from = border.grab (*app);
        const juce::Point<int> target (juce::jlimit (screen.getX(), screen.getRight() - 1, from.x + c.towards.x),
                                       juce::jlimit (screen.getY(), screen.getBottom() - 1, from.y + c.towards.y));
        const auto least = [&] (const char* part) { const auto m = minimumOf (*app, part); return sideways ? m.x : m.y; };
        EXPECT_TRUE (drive->dragUntil (from, target, [&] { return sizeOf (c.innermost) == least (c.innermost); }))
            << c.innermost << " is " << sizeOf (c.innermost) << " pixels\n" << drive->describe();
        drive->screenshot (juce::String (c.border).replaceCharacter (' ', '-') + "-at-the-edge");
        for (auto* part : nestedParts)
            EXPECT_GE (sizeOf (part), minimumPart) << part << " is " << boundsOf (*app, part).toString();
        // The waveform lies beside its ruler and the meter, not under them.
        const auto waveform = boundsOf (*app, "VAudioThumbnailView");
        EXPECT_LE (waveform.getRight(), boundsOf (*app, "VLevelMeterView").getX()) << waveform.toString();
        EXPECT_LT (waveform.getRight(), boundsOf (*app, "VAudioThumbnailComposite").getRight()) << "the amplitude ruler is beside it";

        // Back to where the border was: every part as before, but for the gap neighbours keep
        // after a drag at scale 2 (the layout from the proportions has none).
        // A part the layout puts at its very minimum is left the gap beside it after a drag.
        const int tolerance = 1 + (scale > 1.0 ? (int) scale : 0);
        const auto isBack = [&] { return std::abs (border.edge (*app) - edgeBefore) <= tolerance; };
        // A drag that moved the border only part of the way is taken up from where the border now
        // is: the point it was grabbed at before no longer lies on it.
        for (int attempt = 0; attempt < 5 && ! isBack(); ++attempt)
        {
            ASSERT_TRUE (park());
            const auto back = border.grab (*app);
            const auto by = edgeBefore - border.edge (*app);
            const auto to = back + (sideways ? juce::Point<int> (by, 0) : juce::Point<int> (0, by));
            if (drive->drag (back, to))
                app->waitFor (isBack, 5000);
        }
        EXPECT_TRUE (isBack()) << c.border << " is at " << border.edge (*app) << " instead of " << edgeBefore << "\n" << drive->describe();
        drive->screenshot (juce::String (c.border).replaceCharacter (' ', '-') + "-back");
        const auto after = nestedLayout();
        for (int i = 0; i < after.size(); ++i)
            EXPECT_TRUE (std::abs (after[i].getX() - before[i].getX()) <= tolerance && std::abs (after[i].getRight() - before[i].getRight()) <= tolerance
                         && std::abs (after[i].getY() - before[i].getY()) <= tolerance
                         && std::abs (after[i].getBottom() - before[i].getBottom()) <= tolerance)
                << nestedParts[i] << " was " << before[i].toString() << ", is " << after[i].toString();
    }
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, NestedBordersScenario,
                          ::testing::Values (ScreenAtScale { 1.0, "1280x800x24" }, ScreenAtScale { 2.0, "1600x1000x24" }));
