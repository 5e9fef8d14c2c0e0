// The Oscilloscope editor over the real analyser playing generated documents: lanes per channel,
// traces triggered by the first channel only, silence, a layout change while open, screenshots.
#include "AnalyserTestSupport.h"

#include "processors/analysis/VOscilloscope.h"
#include "ui/processor_editors/VOscilloscopeView.h"

using namespace klangorn::test;

namespace
{
using OscilloscopeFixture = PlayingAnalyser<VOscilloscopeView>;
const juce::String oscilloscope = "analyzer.Oscilloscope";

/** Rows of the view's image holding the trace colour in a column. */
std::vector<int> traceRows (const juce::Image& image, int x)
{
    // Rows are collected from top to bottom, and the list stays empty when the trace does not
    // touch the column. The colour tolerance of 60 also accepts blended edge pixels.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (sameColour (image.getPixelAt (x, y), juce::Colour (VOscilloscopeView::traceColour), 60))
            rows.push_back (y);
    return rows;
}

} // namespace

TEST (VOscilloscopeView, FullScaleSinesFillTheirLanesOfOneOrTwoChannels)
{
    // The lanes share 268 of the view's 300 pixels, so one channel gets 268 and two get 134 each.
    struct Case { int channels; int lane; };
    for (const auto& c : { Case { 1, 268 }, Case { 2, 134 } })
    {
        SCOPED_TRACE (c.channels);
        // 441 Hz: a period of exactly 100 samples, so every trace shows the same eleven periods.
        OscilloscopeFixture f (oscilloscope, c.channels, [] (int, int i) { return sineAt (441.0, 0.999f, i); });
        ASSERT_NE (f.editor, nullptr);
        EXPECT_EQ (f.editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 700, 300));
        EXPECT_EQ (f.editor->getNumLanes(), c.channels);
        EXPECT_EQ (f.editor->getLaneHeight(), c.lane);

        f.play (40);
        EXPECT_GT (f.editor->getTraceCount(), 0);
        for (int channel = 0; channel < c.channels; ++channel)
        {
            // Index 0 is at or below zero and index 1 above it, so a capture starts at an upward
            // zero crossing. Both channels carry the same sine, so the check holds for the second
            // as well. The 1102 samples are eleven periods of 100 and two more.
            const auto& trace = f.editor->getTrace (channel);
            ASSERT_EQ ((int) trace.size(), 1102);
            EXPECT_LE (trace[0], 0.0f);
            EXPECT_GT (trace[1], 0.0f);
        }

        // Each lane's trace reaches from its top to its bottom, within the lane.
        const auto image = paintOnce (*f.editor);
        for (int lane = 0; lane < c.channels; ++lane)
        {
            // Both ends are inclusive: with two channels, lane 1 runs from row 134 to row 267.
            const int top = lane * c.lane, bottom = top + c.lane - 1;
            // The start values lie outside every lane, so a lane without any trace pixel keeps 300
            // and -1 and fails both checks below.
            int highest = 300, lowest = -1;
            for (int x = 1; x < 699; ++x)
                for (const int y : traceRows (image, x))
                    if (y >= top && y <= bottom)
                    {
                        highest = juce::jmin (highest, y);
                        lowest = juce::jmax (lowest, y);
                    }
            // Two pixels of slack allow for the amplitude of 0.999 and for rounding of the drawn
            // line.
            EXPECT_LE (highest, top + 2) << lane;
            EXPECT_GE (lowest, bottom - 2) << lane;
        }
        // The strip at the bottom is left to the window.
        EXPECT_EQ (image.getPixelAt (350, 290).getAlpha(), 0);
    }
}

TEST (VOscilloscopeView, OnlyTheFirstChannelTriggersAndSilenceCapturesNothing)
{
    struct Case { const char* name; OscilloscopeFixture::Signal signal; };
    // Each case denies the first channel an upward zero crossing: it is silent in two of them and
    // stays at 0.25 in the third. The first case puts a tone on channel 2, which must not trigger
    // in its place.
    const Case cases[] = {
        { "second channel only", [] (int channel, int i) { return channel == 1 ? sineAt (441.0, 0.5f, i) : 0.0f; } },
        { "silence", [] (int, int) { return 0.0f; } },
        { "constant", [] (int, int) { return 0.25f; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OscilloscopeFixture f (oscilloscope, 2, c.signal);
        ASSERT_NE (f.editor, nullptr);
        f.play (40);
        auto* scope = dynamic_cast<VOscilloscope*> (f.internal());
        ASSERT_NE (scope, nullptr);
        EXPECT_FALSE (scope->isFull());
        EXPECT_EQ (f.editor->getTraceCount(), 0);
        // Channel 2 is checked on its own because in the first case it does carry a signal, and
        // that must not be captured without a trigger.
        EXPECT_TRUE (f.editor->getTrace (1).empty());
    }
}

TEST (VOscilloscopeView, ALayoutChangeFromTwoChannelsToOneReadsOnlyTheCapturesThatExist)
{
    OscilloscopeFixture f (oscilloscope, 2, [] (int, int i) { return sineAt (441.0, 0.8f, i); });
    ASSERT_NE (f.editor, nullptr);
    f.play (20);
    ASSERT_GT (f.editor->getTraceCount(), 0);
    ASSERT_EQ (f.editor->getNumLanes(), 2);

    // A mono document played next prepares the chain with one channel while the view is open.
    const int before = f.editor->getTraceCount();
    ASSERT_TRUE (f.switchDocument (1, [] (int, int i) { return sineAt (441.0, 0.8f, i); }));
    f.play (20);
    // The view picks up the new layout while messages are pumped, so the lane count is waited for
    // and not read at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.editor->getNumLanes() == 1; }));
    EXPECT_EQ (f.editor->getLaneHeight(), 268);
    // The second channel's old capture must be gone, since leaving it would present data of a
    // channel that no longer exists.
    EXPECT_TRUE (f.editor->getTrace (1).empty());
    EXPECT_GT (f.editor->getTraceCount(), before);
    EXPECT_EQ ((int) f.editor->getTrace (0).size(), 1102);
    // Painting is the check here: it has to get through with one lane after the view has held two.
    paintOnce (*f.editor);

    // Back to two: the second lane returns.
    ASSERT_TRUE (f.switchDocument (2, [] (int, int i) { return sineAt (441.0, 0.8f, i); }));
    f.play (20);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.editor->getNumLanes() == 2; }));
    EXPECT_EQ ((int) f.editor->getTrace (1).size(), 1102);
}

TEST (VOscilloscopeView, ScreenshotsWithLiveTracesInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        // Declared before the fixture, so the language is in force when the editor is built and is
        // released only after the editor is destroyed.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        OscilloscopeFixture f (oscilloscope, 2, [] (int channel, int i)
        {
            // The second channel's 882 and 2205 Hz are 2 and 5 times the first channel's 441 Hz.
            // Both repeat within its period of 100 samples, so a trigger on channel 1 also holds
            // the second trace still.
            return channel == 0 ? sineAt (441.0, 0.8f, i) : 0.5f * sineAt (882.0, 1.0f, i) + 0.3f * sineAt (2205.0, 1.0f, i);
        });
        ASSERT_NE (f.editor, nullptr);
        f.play (20);
        ASSERT_GT (f.editor->getTraceCount(), 0);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = saveWindowShot (f, scale, juce::String ("oscilloscope-") + (chinese ? "zh" : "en") + "-x"
                                                            + juce::String ((int) scale));
            // The shot must have the view's width times the scale, which shows that the image was
            // rendered at that scale.
            EXPECT_EQ (shot.getWidth(), juce::roundToInt ((float) f.window->getProcessorView()->getWidth() * scale));
        }
    }
}
