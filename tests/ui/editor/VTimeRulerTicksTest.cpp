// The step candidates and the choice of tick marks, computed without a window.
#include "EditorTestSupport.h"

using namespace klangorn::test;

// Checks the ruler's tick arithmetic through static functions, so no component is created. The
// first test pins the candidate list for each unit and the decimals a step needs. The later ones
// pass a view through ticksFor, which builds a request and hands it to computeTicks with that
// unit's candidates. They then compare the resulting steps, positions, values and labels, with no
// state kept between tests.
TEST (VTimeRulerTicks, StepCandidatesAscendInOnesTwosAndFives)
{
    const auto time = VTimeRulerView::makeStepCandidates (VMenuItemIds::unitTime);
    const auto frames = VTimeRulerView::makeStepCandidates (VMenuItemIds::unitSamples);
    // Nine decades from 1e-6 to 100 with three steps each give 27; frames have eleven such decades
    // plus a closing 1e11, so 34.
    ASSERT_EQ (time.size(), 27);
    ASSERT_EQ (frames.size(), 34);
    EXPECT_DOUBLE_EQ (time.getFirst(), 1e-6);
    EXPECT_DOUBLE_EQ (time.getLast(), 500.0);
    EXPECT_DOUBLE_EQ (frames.getFirst(), 1.0);
    EXPECT_DOUBLE_EQ (frames[frames.size() - 2], 5e10);
    EXPECT_DOUBLE_EQ (frames.getLast(), 1e11);
    // Strictly less, so a repeated step fails as well as one out of order.
    for (const auto* list : { &time, &frames })
        for (int i = 1; i < list->size(); ++i)
            EXPECT_LT ((*list)[i - 1], (*list)[i]);
    // A value outside the known units yields an empty list.
    EXPECT_TRUE (VTimeRulerView::makeStepCandidates (static_cast<VMenuItemIds::TimeUnit> (7)).isEmpty());

    EXPECT_EQ (VTimeRulerView::getDecimals (500.0), 0);
    EXPECT_EQ (VTimeRulerView::getDecimals (1.0), 0);
    EXPECT_EQ (VTimeRulerView::getDecimals (0.5), 1);
    EXPECT_EQ (VTimeRulerView::getDecimals (0.01), 2);
    EXPECT_EQ (VTimeRulerView::getDecimals (1e-6), 6);
}

namespace
{
// Lays out a view at a fixed 44100 Hz. The width must not be zero, since samplesPerPixel is
// derived by dividing by it.
VTimeRulerView::TickLayout ticksFor (VMenuItemIds::TimeUnit unit, int width, double startFrame, double endFrame, juce::int64 totalFrames)
{
    VTimeRulerView::TickRequest r;
    r.unit = unit;
    r.width = width;
    r.sampleRate = 44100.0;
    r.totalFrames = totalFrames;
    r.startFrame = startFrame;
    r.endFrame = endFrame;
    r.samplesPerPixel = (endFrame - startFrame) / width;
    return VTimeRulerView::computeTicks (r, VTimeRulerView::makeStepCandidates (unit), juce::Font (VTimeRulerView::labelFontHeight));
}
} // namespace

TEST (VTimeRulerTicks, FirstStepLeavesThirtyPixelsPerTickThenLabelsAreFitted)
{
    const auto seconds = ticksFor (VMenuItemIds::unitTime, 1000, 0.0, 441000.0, 441000);
    // Ten seconds on 1000 pixels: 0.5 s gives 50 pixels per tick, while 0.2 s would give only 20.
    EXPECT_DOUBLE_EQ (seconds.firstStep, 0.5);
    EXPECT_EQ (seconds.firstCount, 20);
    EXPECT_EQ (seconds.labels[0], "0");
    for (int i = 1; i < seconds.positions.size(); ++i)
        EXPECT_GE (seconds.positions[i] - seconds.positions[i - 1],
                   2 * juce::Font (VTimeRulerView::labelFontHeight).getStringWidth (seconds.labels[i]) - 1);
    EXPECT_EQ (seconds.positions.getLast(), 1000) << "the tick at the view's end is kept";

    const auto frames = ticksFor (VMenuItemIds::unitSamples, 1000, 0.0, 441000.0, 441000);
    // 20000 frames take about 45 pixels, 10000 only about 23; 441000 / 20000 is 22.05, hence 22
    // ticks.
    EXPECT_DOUBLE_EQ (frames.firstStep, 20000.0);
    EXPECT_EQ (frames.firstCount, 22);
    // "460000" twice is wider than 1000 / 23 pixels: the labels need a larger step.
    EXPECT_GT (frames.step, 20000.0);
    EXPECT_EQ (frames.labels[0], "0");
    for (int i = 1; i < frames.positions.size(); ++i)
        EXPECT_GE (frames.positions[i] - frames.positions[i - 1],
                   2 * juce::Font (VTimeRulerView::labelFontHeight).getStringWidth (frames.labels[i]) - 1);
}

TEST (VTimeRulerTicks, ThreeHoursOnANarrowRulerEndsWithTheLargestStep)
{
    const juce::int64 threeHours = 3 * 3600 * 44100LL;
    const auto layout = ticksFor (VMenuItemIds::unitTime, 120, 0.0, (double) threeHours, threeHours);
    // Even 500 s leaves under 6 pixels per tick here, but no larger candidate exists.
    EXPECT_DOUBLE_EQ (layout.step, 500.0);
    EXPECT_EQ (layout.labels[0], "0") << "the tick at 0 reads 0 also in a file longer than a minute";
    EXPECT_EQ (layout.labels[1], "8:20");
    EXPECT_LE (layout.positions.getLast() - 1, 120);
}

TEST (VTimeRulerTicks, ScrolledViewLabelsEveryTickWithItsRoundedValue)
{
    // 12.25 s to 14.25 s of a 20 s file on 600 pixels: the ticks start at the first multiple of
    // the step, and a tick held as 12.999... reads 13.0, never 12.10 or a second low.
    const auto layout = ticksFor (VMenuItemIds::unitTime, 600, 12.25 * 44100.0, 14.25 * 44100.0, 20 * 44100);
    // 300 pixels per second make 0.1 s exactly thirty pixels, which is still enough.
    EXPECT_DOUBLE_EQ (layout.firstStep, 0.1);
    ASSERT_GE (layout.labels.size(), 5);
    EXPECT_TRUE (layout.labels.contains ("13.0")) << layout.labels.joinIntoString (" ");
    for (int i = 0; i < layout.labels.size(); ++i)
    {
        // Rounding to the nearest multiple removes floating-point drift; a truncated label would
        // miss by a whole step.
        const double expected = std::round (layout.values[i] / layout.step) * layout.step;
        EXPECT_NEAR (layout.labels[i].getDoubleValue(), expected, 1e-9) << layout.labels[i];
        EXPECT_EQ (layout.labels[i].fromFirstOccurrenceOf (".", false, false).length(), 1);
        EXPECT_GE (layout.values[i], 12.25);
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (layout.positions[i], 601));
    }
}
