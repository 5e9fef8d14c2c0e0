// End to end: edits that change the length without moving the play position. A paste that
// lengthens the file, the undo that shortens it again and a Delete must leave every view drawn
// from the file's length, selection and play position as they are now, and the modified mark
// the same over the waveform as in the Files list. Judged from screenshots of the display.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int tenSecondFrames = 10 * sampleRate;
const juce::Colour playCursor (0xfff5df18);
const juce::Colour tickMark (0xffa9a9a9);
const juce::Colour selectionBand (0xffd8d8d8);
// The colours above, as screenshots show them.
constexpr int colourTolerance = 40;

bool near (juce::Colour p, juce::Colour q) { return ! differs (p, q, colourTolerance); }

juce::Point<int> atFraction (const ProbedComponent& view, double fraction)
{
    return { view.bounds.getX() + juce::roundToInt (view.bounds.getWidth() * fraction), view.bounds.getCentreY() };
}

/** The columns of one row of the view whose pixel has that colour. */
juce::Array<int> columnsOf (const juce::Image& shot, const ProbedComponent& view, int row, juce::Colour colour)
{
    juce::Array<int> found;
    for (int x = view.bounds.getX(); x < view.bounds.getRight(); ++x)
        if (near (shot.getPixelAt (x, row), colour))
            found.add (x);
    return found;
}

/** The play cursor's column in the waveform (below the quick amplification slider), or -1. */
int playCursorColumn (const juce::Image& shot, const ProbedComponent& waveform)
{
    const auto found = columnsOf (shot, waveform, waveform.bounds.getBottom() - 4, playCursor);
    return found.size() == 1 ? found[0] : -1;
}

/** The right-most tick mark of the ruler, away from the play head's arrow; -1 without one. */
int lastTickColumn (const juce::Image& shot, const ProbedComponent& ruler, int playHeadX)
{
    int last = -1;
    for (auto x : columnsOf (shot, ruler, ruler.bounds.getBottom() - 4, tickMark))
        if (std::abs (x - playHeadX) > 10)
            last = x;
    return last;
}

/** Selects from one fraction of the waveform to another with the mouse. */
bool selectSpan (KlangornProcess& app, KlangornDriver& drive, const ProbedComponent& waveform, double from, double to)
{
    const auto frames = (juce::int64) ((to - from) * tenSecondFrames);
    const auto slack = 3 * tenSecondFrames / waveform.bounds.getWidth();
    return drive.dragUntil (atFraction (waveform, from), atFraction (waveform, to),
                            [&] { return std::abs (selectionLength (app) - frames) <= slack; });
}
} // namespace

TEST (KlangornEndToEnd, ViewsFollowTheLengthAfterPasteUndoAndDelete)
{
    Scenario scenario ("edited-length");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], tenSecondFrames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const auto ruler = drive.waitForComponent ("VTimeRulerView");
    const auto overview = drive.waitForComponent ("VAudioPreviewView");
    ASSERT_TRUE (waveform.isValid() && ruler.isValid() && overview.isValid()) << drive.describe();
    const auto pixelOf = [&] (double fraction) { return atFraction (waveform, fraction).x; };

    // Copy 2-4 s, click at 6 s (the play position; the ruler's tick there catches the click),
    // paste: 12 s with the play position still at 6 s.
    ASSERT_TRUE (selectSpan (app, drive, waveform, 0.2, 0.4)) << drive.describe();
    const auto copied = selectionLength (app);
    ASSERT_TRUE (drive.key ("ctrl+c"));
    ASSERT_TRUE (drive.click (atFraction (waveform, 0.6)));
    ASSERT_TRUE (app.waitFor ([&] { return selection (app) == "0-0" && isIdle (app); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+v"));
    const auto lengthened = tenSecondFrames + copied;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == lengthened; })) << drive.describe();

    const auto pasted = screenshotUntil (drive, "pasted", [&] (const juce::Image& shot)
                                         { return std::abs (playCursorColumn (shot, waveform) - pixelOf (0.6 * tenSecondFrames / lengthened)) <= 2; });
    const auto pastedCursor = playCursorColumn (pasted, waveform);
    EXPECT_NEAR (pastedCursor, pixelOf (0.6 * tenSecondFrames / lengthened), 2);
    // Ticks run to the new end, past the old length's pixel by more than a step.
    EXPECT_GT (lastTickColumn (pasted, ruler, pastedCursor), pixelOf ((tenSecondFrames + copied / 4.0) / lengthened));
    // The pasted part stays selected: the grid lines across its band stand at the ruler's ticks.
    const auto row = waveform.bounds.getBottom() - 4;
    const auto ticks = columnsOf (pasted, ruler, ruler.bounds.getBottom() - 4, tickMark);
    for (int x = pixelOf (0.6 * tenSecondFrames / lengthened) + 2; x < pixelOf ((0.6 * tenSecondFrames + copied) / lengthened) - 2; ++x)
        if (differs (pasted.getPixelAt (x, row), selectionBand, channelTolerance) && ! near (pasted.getPixelAt (x, row), playCursor))
            EXPECT_TRUE (ticks.contains (x) || ticks.contains (x - 1) || ticks.contains (x + 1)) << "a grid line at " << x;

    // Undo: 10 s again, the same play position further right.
    ASSERT_TRUE (drive.key ("ctrl+z"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == tenSecondFrames; })) << drive.describe();
    const auto undone = screenshotUntil (drive, "undone", [&] (const juce::Image& shot)
                                         { return std::abs (playCursorColumn (shot, waveform) - pixelOf (0.6)) <= 2; });
    EXPECT_NEAR (playCursorColumn (undone, waveform), pixelOf (0.6), 2);

    // Delete 2-4 s: nothing selected is left to draw in the overview.
    ASSERT_TRUE (selectSpan (app, drive, waveform, 0.2, 0.4)) << drive.describe();
    const auto removed = selectionLength (app);
    ASSERT_TRUE (drive.key ("Delete"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == tenSecondFrames - removed; })) << drive.describe();
    const auto selectionInOverview = [&] (const juce::Image& shot)
    {
        int n = 0;
        for (int y = overview.bounds.getY() + 3; y < overview.bounds.getBottom() - 3; ++y)
            n += columnsOf (shot, overview, y, selectionBand).size();
        return n;
    };
    const auto deleted = screenshotUntil (drive, "deleted", [&] (const juce::Image& shot) { return selectionInOverview (shot) == 0; });
    EXPECT_EQ (selectionInOverview (deleted), 0);
}

TEST (KlangornEndToEnd, ModifiedMarkIsTheSameOverTheWaveformAndInTheFilesList)
{
    Scenario scenario ("modified-mark");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, tenSecondFrames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    ASSERT_TRUE (waveform.isValid()) << drive.describe();

    const auto marks = [&] { return app.component ("Title", "Klangorn").state["text"] + "|" + app.component ("fileList", "Klangorn").state["rows"]; };
    const auto shows = [&] (const juce::String& name) { return marks() == name + "|" + name; };
    ASSERT_TRUE (app.waitFor ([&] { return shows (tone.getFileName()); })) << marks();

    // An edit marks the file; its undo returns to the loaded state, unmarked in both places.
    ASSERT_TRUE (selectSpan (app, drive, waveform, 0.2, 0.4)) << drive.describe();
    ASSERT_TRUE (drive.key ("Delete"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app); })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return shows (tone.getFileName() + "*"); })) << marks();
    drive.screenshot ("deleted");

    ASSERT_TRUE (drive.key ("ctrl+z"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == tenSecondFrames; })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return shows (tone.getFileName()); })) << marks();
}
