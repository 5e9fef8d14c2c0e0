// The overview strip inside the editor: clicks and drags on its window frame, by real events
// through the window's peer, become visible-range requests that the editor applies.
#include "EditorViewTestSupport.h"

using namespace klangorn::test;

namespace
{
class AudioPreviewView : public EditorFixture
{
protected:
    VAudioPreviewView& strip() { return editor.getOverview(); }

    /** Pixel x of a file fraction in the strip. */
    int at (double fraction) { return (int) std::lround (fraction * strip().getWidth()); }

    /** A press, moves to each x (each applied before the next, as when a user drags at a
        normal pace) and a release, then the applied result. */
    juce::Range<double> dragAlong (int from, std::initializer_list<int> xs)
    {
        const int y = strip().getHeight() / 2;
        input.move (strip(), { from, y });
        input.press (strip(), { from, y });
        int last = from;
        for (const int x : xs)
        {
            input.drag (strip(), { x, y });
            waitForUpdates (editor.getRangeUpdateManager());
            last = x;
        }
        input.release (strip(), { last, y });
        waitForUpdates (editor.getRangeUpdateManager());
        pumpMessages (30);
        return editor.getWaveformView().getVisibleRange();
    }

    static constexpr juce::int64 length = 441000;
};
} // namespace

TEST_F (AudioPreviewView, AClickOutsideTheWindowNearTheLeftEndMovesItToZero)
{
    ASSERT_NE (open ((int) length), nullptr);
    showRange ({ 0.5, 0.7 });
    EXPECT_EQ (strip().getWindow(), juce::Range<double> (0.5, 0.7));
    const auto range = dragAlong (3, {});
    EXPECT_DOUBLE_EQ (range.getStart(), 0.0);
    EXPECT_NEAR (range.getLength(), 0.2, 1e-12);
    EXPECT_EQ (strip().getWindow(), range) << "the strip learns the applied range";
}

TEST_F (AudioPreviewView, MovesUnderFourPixelsChangeNothingFurtherOnesMoveTheWindow)
{
    ASSERT_NE (open ((int) length), nullptr);
    showRange ({ 0.4, 0.6 });
    const int middle = at (0.5);
    EXPECT_EQ (dragAlong (middle, { middle + 1, middle + 3 }), juce::Range<double> (0.4, 0.6));
    const auto moved = dragAlong (middle, { middle + 20 });
    EXPECT_NEAR (moved.getStart(), 0.4 + 20.0 / strip().getWidth(), 1e-9);
    EXPECT_NEAR (moved.getLength(), 0.2, 1e-12);
}

TEST_F (AudioPreviewView, EdgeDragsResizeDownToOneFramePerPixelAndNeverLeaveTheFile)
{
    const juce::int64 shortLength = 20000;   // fewer than 100 frames per strip pixel
    ASSERT_NE (open ((int) shortLength), nullptr);
    const double minimum = (double) strip().getWidth() / (double) shortLength;
    showRange ({ 0.3, 0.6 });

    // The right edge pulled far past the left one stops at one frame per pixel.
    const auto shrunk = dragAlong (at (0.6), { at (0.45), at (0.2) });
    EXPECT_EQ (shrunk.getStart(), 0.3) << "the left edge stays";
    EXPECT_NEAR (shrunk.getLength(), minimum, 1e-9) << "one frame per pixel";

    // Grabbed right of its pixel and dragged beyond the strip's start, the left edge would leave
    // 0..1: ignored. The same for the right edge past the end.
    showRange ({ 0.02, 0.5 });
    const auto before = editor.getWaveformView().getVisibleRange();
    EXPECT_EQ (dragAlong (at (0.02) + 2, { -40 }), before);
    showRange ({ 0.5, 0.98 });
    EXPECT_EQ (dragAlong (at (0.98) - 2, { strip().getWidth() + 40 }), juce::Range<double> (0.5, 0.98));
    showRange ({ 0.02, 0.5 });
    // Within the file the edge follows.
    const auto widened = dragAlong (at (0.5), { at (0.7) });
    EXPECT_NEAR (widened.getEnd(), 0.5 + (double) (at (0.7) - at (0.5)) / strip().getWidth(), 1e-9);
    EXPECT_NEAR (widened.getStart(), 0.02, 1e-9);
}

TEST_F (AudioPreviewView, ThePlayHeadAtTheRightEndStandsInTheLastColumn)
{
    ASSERT_NE (open ((int) length), nullptr);
    const int w = strip().getWidth();
    for (const float x : { (float) w, (float) w + 5.0f })
    {
        strip().setPlayHeadPosition (x);
        EXPECT_TRUE (strip().isPlayHeadShown());
        EXPECT_EQ (strip().getPlayHeadBounds().getX(), w - 1);
    }
    engine.engine->setPlayPosition (length);
    pumpMessages (60);
    EXPECT_TRUE (strip().isPlayHeadShown());
    EXPECT_EQ (strip().getPlayHeadBounds().getX(), w - 1);
}
