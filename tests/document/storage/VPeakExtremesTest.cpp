// The coarse level of the stored peaks: the extremes of any range equal those of the entries read
// one by one, through unaligned edits that give the whole-file peaks heads, silent stretches and
// stored ranges starting anywhere inside a block.
#include "EditTestHelpers.h"

#include <random>

using namespace klangorn::test;

namespace
{
/** The extremes of entries lo..hi read one by one, as drawing code did before the level existed. */
bool extremesOneByOne (VAudioFile& file, juce::int64 lo, juce::int64 hi, int channel, VPeak& result)
{
    const auto count = (int) (hi - lo + 1);
    std::vector<VPeak> peaks ((size_t) count);
    const int existing = file.readPeaks (lo, channel, peaks.data(), count);
    if (existing == 0)
        return false;
    result = peaks[0];
    for (int i = 1; i < count; ++i)
        if (lo + i < file.getNumPeaks())
            result = { juce::jmin (result.minimum, peaks[(size_t) i].minimum), juce::jmax (result.maximum, peaks[(size_t) i].maximum) };
    return true;
}

void expectSameExtremes (VAudioFile& file, std::mt19937& random, const char* stage)
{
    const auto numPeaks = file.getNumPeaks();
    ASSERT_GT (numPeaks, 200) << stage;
    // Column ranges of every width a display builds, and ranges reaching past the end.
    for (int trial = 0; trial < 400; ++trial)
    {
        const auto width = (juce::int64) (1 + random() % (trial < 200 ? 300u : 5u));
        const auto lo = (juce::int64) (random() % (unsigned) numPeaks);
        const auto hi = lo + width - 1 + (trial % 50 == 0 ? numPeaks : 0);
        for (int c = 0; c < 2; ++c)
        {
            VPeak expected, got;
            const bool any = extremesOneByOne (file, lo, hi, c, expected);
            ASSERT_EQ (file.readPeakExtremes (lo, hi, c, got), any) << stage;
            if (any)
                ASSERT_EQ (got, expected) << stage << ": entries " << lo << ".." << hi << " channel " << c;
        }
    }
    // Whole-file columns of a wide display.
    const int columns = 7;
    for (int k = 0; k < columns; ++k)
    {
        const auto lo = numPeaks * k / columns, hi = numPeaks * (k + 1) / columns;
        VPeak expected, got;
        ASSERT_TRUE (extremesOneByOne (file, lo, hi, 1, expected));
        ASSERT_TRUE (file.readPeakExtremes (lo, hi, 1, got));
        EXPECT_EQ (got, expected) << stage << ": column " << k;
    }
    VPeak untouched { 5.0f, 5.0f };
    EXPECT_FALSE (file.readPeakExtremes (numPeaks, numPeaks + 10, 0, untouched));
    EXPECT_EQ (untouched, (VPeak { 5.0f, 5.0f }));
}
} // namespace

TEST (VPeakExtremes, EqualThePeaksReadOneByOneThroughUnalignedEdits)
{
    // Every 100-frame entry differs, so a block summary taken from the wrong entries shows.
    LoadedDocument doc (2, 44100.0, 64 * 100 * 9 + 321, [] (int c, int i) {
        return 0.9f * std::sin (0.0007f * (float) i * (1.0f + 0.3f * (float) c)) * (0.5f + 0.5f * std::sin (0.00003f * (float) i));
    });
    auto& file = *doc;
    std::mt19937 random (2404);
    expectSameExtremes (file, random, "loaded");

    file.addAction (std::unique_ptr<VAction> (new TestRemoveAction (&file, { 1234, 5678 })));
    ASSERT_TRUE (waitForActions (file));
    expectSameExtremes (file, random, "after an unaligned remove");

    file.addAction (std::unique_ptr<VAction> (new TestInsertAction (&file, 20017, 3333, 0.95f)));
    ASSERT_TRUE (waitForActions (file));
    file.addAction (std::unique_ptr<VAction> (new TestInsertAction (&file, 777, 64 * 100 + 55, -0.25f)));
    ASSERT_TRUE (waitForActions (file));
    expectSameExtremes (file, random, "after unaligned inserts");

    file.undo();
    ASSERT_TRUE (waitForActions (file));
    expectSameExtremes (file, random, "after an undo");
}
