// The display peak buffer against references computed straight from the document's samples.
#include "EditorTestSupport.h"

#include "dsp/SincLowPass.h"

using namespace klangorn::test;

namespace
{
using Entry = VUiPeakBuffer::Entry;

/** Peaks of 100 frames made from the samples, as the document stores them. */
std::vector<std::vector<VPeak>> peaksFromSamples (const juce::AudioBuffer<float>& samples)
{
    std::vector<std::vector<VPeak>> peaks ((size_t) samples.getNumChannels());
    const int n = samples.getNumSamples();
    for (int c = 0; c < samples.getNumChannels(); ++c)
        for (int start = 0; start < n; start += 100)
        {
            // The last block may be short: 88250 frames give 883 peaks, and peak 882 covers only
            // frames 88200 to 88249. Without the limit the scan would run past the end of the
            // channel.
            const auto r = juce::FloatVectorOperations::findMinAndMax (samples.getReadPointer (c, start), juce::jmin (100, n - start));
            peaks[(size_t) c].push_back ({ r.getStart(), r.getEnd() });
        }
    return peaks;
}

/** Frame i of channel c, zero outside the document. */
float sampleAt (const juce::AudioBuffer<float>& samples, int c, juce::int64 i)
{
    // The range is tested on the 64-bit index before the cast to int, so a position before frame 0
    // or far past the end never reaches getSample.
    return i >= 0 && i < samples.getNumSamples() ? samples.getSample (c, (int) i) : 0.0f;
}

/** The column a build must give, from the samples alone. */
Entry referenceColumn (const juce::AudioBuffer<float>& samples, const std::vector<std::vector<VPeak>>& peaks, int c, int k,
                       double spc, double startFraction, juce::int64 displayLength, int numColumns)
{
    Entry e;
    // The fraction is of the display length, which can differ from the document's length, so the
    // resulting frame may lie past the last sample.
    const double start = startFraction * (double) displayLength;
    if (spc >= 100.0)
    {
        const double p = spc / 100.0;
        // Column edges sit on a grid counted from peak 0, not from the view's start, so a scrolled
        // view still groups peaks by the same edges. With start 26475 and 122.468 frames per
        // column, p is 1.22468 and column 0 has x of about 216.18; cell 216 then takes peaks 264
        // to 265.
        const double x = k + start / 100.0 / p;
        const auto lo = (juce::int64) std::floor (std::floor (x) * p);
        // The upper peak is inclusive, so neighbouring columns share the peak on their common
        // edge: at exactly 100 frames per column, column 0 takes peaks 0 and 1. The limit to the
        // last stored peak is what makes lo exceed hi for a column wholly past the document.
        const auto hi = juce::jmin ((juce::int64) peaks[(size_t) c].size() - 1, (juce::int64) std::floor (std::floor (x + 1) * p));
        if (lo > hi)
            return e;
        // The inverted start values let the first peak replace both ends, as long as the peaks
        // stay within -1 to 1.
        e.minimum = 1.0f;
        e.maximum = -1.0f;
        for (auto i = lo; i <= hi; ++i)
        {
            e.minimum = std::min (e.minimum, peaks[(size_t) c][(size_t) i].minimum);
            e.maximum = std::max (e.maximum, peaks[(size_t) c][(size_t) i].maximum);
        }
        return e;
    }
    // Sample columns count from a whole frame; the fractional part of the start matters only to
    // the interpolated branch further down.
    const auto first = (juce::int64) std::floor (start);
    if (spc >= 1.0)
    {
        // Last frame offset the view may touch. At 1 frame per column and 640 columns it is 639,
        // so the final column reads one frame where the others read two, and the build needs no
        // 641st frame.
        const auto last = (juce::int64) std::ceil (numColumns * spc) - 1;
        // nearbyint rounds halves to even in the default rounding mode, unlike std::round, so a
        // build using the other rule would differ at edges such as 2.5. Both edges are inclusive:
        // at 7.5025 frames per column, column 0 reads offsets 0 to 8 and column 1 starts at 8
        // again.
        const auto lo = std::min (last, (juce::int64) std::nearbyint (k * spc));
        const auto hi = std::min (last, (juce::int64) std::nearbyint ((k + 1) * spc));
        e.minimum = e.maximum = sampleAt (samples, c, first + lo);
        for (auto i = lo; i <= hi; ++i)
        {
            e.minimum = std::min (e.minimum, sampleAt (samples, c, first + i));
            e.maximum = std::max (e.maximum, sampleAt (samples, c, first + i));
        }
        return e;
    }
    // Windowed sinc over the 32 frames around the position, the window on the fixed taps.
    const double position = start + k * spc;
    // Tap 15 falls on the frame at or just before the position and tap 16 on the next one.
    // Position 100.25 gives base 85, taps on frames 85 to 116, and t = 15.25.
    const auto base = (juce::int64) std::floor (position) - 15;
    const double t = 15.0 + (position - std::floor (position));
    double y = 0.0;
    for (int j = 0; j < 32; ++j)
    {
        // Maps taps 0 to 31 onto -1 to 1. At both ends the root is 0 and I0(0) is 1, so the
        // outermost taps weigh 1 / I0(beta), not zero.
        const double c01 = 2.0 * j / 31.0 - 1.0;
        // Beta comes from the class under test, so this reference cannot notice a wrong beta; the
        // Kaiser test below pins its value.
        const double beta = VUiPeakBuffer::getKaiserBeta();
        const double window = Orbalune::SignalProcessing::besselI0Precise (beta * std::sqrt (1.0 - c01 * c01))
                              / Orbalune::SignalProcessing::besselI0Precise (beta);
        const double d = t - j;
        // At a whole frame d is exactly 0 for tap 15, where the quotient would be 0 / 0 and turn
        // the sum into NaN.
        const double sinc = d == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * d) / (juce::MathConstants<double>::pi * d);
        y += sampleAt (samples, c, base + j) * window * sinc;
    }
    e.minimum = e.maximum = (float) y;
    // Only interpolated columns get the flag here; peak and sample columns keep the default, and
    // expectMatchesReference compares the flag in all three modes.
    e.clipped = y < -1.0 || y > 1.0;
    return e;
}

// Opens one generated document per test and keeps its samples and the peaks derived from them, so
// that expected columns never come from the buffer being tested.
class PeakBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = engine.openDocument (frames);
        ASSERT_NE (file, nullptr);
        samples = readAll (*file);
        peaks = peaksFromSamples (samples);
        // The peak branch of the reference limits its range by its own peak count, so that count
        // must agree with the document's before any column is compared.
        ASSERT_EQ (file->getNumPeaks(), (juce::int64) peaks[0].size());
    }

    // Compares both channels column by column with referenceColumn. The start fraction and display
    // length must be those the buffer was built with, since only the column width and count are
    // read back from it. A failing ASSERT leaves this helper only, not the calling test.
    void expectMatchesReference (const VUiPeakBuffer& buffer, double startFraction, juce::int64 displayLength,
                                 const char* name, float tolerance = 0.0f)
    {
        ASSERT_EQ (buffer.getNumChannels(), 2) << name;
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < buffer.getNumColumns(); ++k)
            {
                const auto expected = referenceColumn (samples, peaks, c, k, buffer.getSamplesPerColumn(), startFraction,
                                                       displayLength, buffer.getNumColumns());
                const auto& got = buffer.getColumn (c, k);
                if (std::abs (got.minimum - expected.minimum) > tolerance || std::abs (got.maximum - expected.maximum) > tolerance
                    || got.clipped != expected.clipped)
                {
                    // Details are printed for the first four mismatches; the rest are only
                    // counted, so a wholly wrong build does not flood the log.
                    if (++mismatches < 5)
                        ADD_FAILURE() << name << ": channel " << c << " column " << k << " is (" << got.minimum << ", "
                                      << got.maximum << "), expected (" << expected.minimum << ", " << expected.maximum << ")";
                }
            }
        EXPECT_EQ (mismatches, 0) << name;
    }

    static constexpr int frames = 2 * 44100 + 50;   // the last peak covers 50 frames
    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    juce::AudioBuffer<float> samples;
    std::vector<std::vector<VPeak>> peaks;
};
} // namespace

TEST (VUiPeakBufferKaiser, WindowIsComputedForFortyDecibels)
{
    // Kaiser's formula for 40 dB: 0.5842 * 19^0.4 + 0.07886 * 19 = 3.3953.
    EXPECT_NEAR (VUiPeakBuffer::getKaiserBeta(), 3.39532f, 1e-4f);
    EXPECT_NEAR (VUiPeakBuffer::getKaiserNormaliser(), 6.75834f, 1e-4f);
    const auto& table = VUiPeakBuffer::getKaiserWindowTable();
    // The edge taps are the reciprocal of the normaliser: 1 / 6.75834 = 0.14797.
    EXPECT_NEAR (table[0], 0.14797f, 1e-4f);
    EXPECT_NEAR (table[31], 0.14797f, 1e-4f);
    // With an even number of taps the centre lies between 15 and 16, so neither reaches 1.
    EXPECT_NEAR (table[15], 0.99853f, 1e-4f);
    EXPECT_NEAR (table[16], 0.99853f, 1e-4f);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ (table[(size_t) i], table[(size_t) (31 - i)]);
        if (i > 0)
            EXPECT_GT (table[(size_t) i], table[(size_t) i - 1]);
    }
}

TEST_F (PeakBufferTest, EveryModeEqualsTheReferenceFromTheSamples)
{
    struct Case
    {
        const char* name;
        int columns;
        // Fractions of the display length; the end may exceed 1.0 to look past the document.
        double start, end;
        juce::int64 display;
        double expectedSamplesPerColumn;
    };
    // Display lengths of 2^17 keep the fractions exact, so "exactly" holds in doubles.
    const juce::int64 binary = 131072, length = frames;
    const Case cases[] = {
        { "exactly 100 frames per column takes the peak build", 300, 0.0, 30000.0 / binary, binary, 100.0 },
        { "whole file, peaks", 777, 0.0, 1.0, length, (double) length / 777.0 },
        { "scrolled view, peaks on the grid of peak 0", 500, 0.3, 0.3 + 61234.0 / (double) length, length, 61234.0 / 500.0 },
        { "exactly 1 frame per column takes the sample build", 640, 1024.0 / binary, 1664.0 / binary, binary, 1.0 },
        { "sample min/max", 400, 0.5, 0.5 + 3001.0 / (double) length, length, 3001.0 / 400.0 },
        { "sample min/max reaching past the end reads zeros there", 300, 1.0 - 900.0 / (double) length, 1.0 + 600.0 / (double) length, length, 5.0 },
        { "interpolated", 512, 0.25, 0.25 + 128.0 / (double) length, length, 0.25 },
        { "interpolated within 16 frames of the start reads zeros before it", 300, 5.3 / (double) length, 95.3 / (double) length, length, 0.3 },
        { "interpolated at the end", 200, 1.0 - 40.0 / (double) length, 1.0, length, 0.2 },
    };
    for (const auto& c : cases)
    {
        auto buffer = VUiPeakBuffer::create (c.columns, c.start, c.end, *file, c.display);
        ASSERT_NE (buffer, nullptr);
        EXPECT_NEAR (buffer->getSamplesPerColumn(), c.expectedSamplesPerColumn, 1e-9) << c.name;
        // 100 and 1 are the limits between the builds. A value a rounding error below either would
        // select the next finer build, so closeness is not enough here.
        if (c.expectedSamplesPerColumn == 100.0 || c.expectedSamplesPerColumn == 1.0)
            EXPECT_EQ (buffer->getSamplesPerColumn(), c.expectedSamplesPerColumn) << c.name;
        // Peak and sample columns are picked from existing values and must match exactly; only the
        // interpolated sum may differ by rounding.
        expectMatchesReference (*buffer, c.start, c.display, c.name, c.expectedSamplesPerColumn < 1.0 ? 2e-5f : 0.0f);
    }
}

TEST_F (PeakBufferTest, ThePeakBuildReadsNoSamplesAndTheSampleBuildReadsOnlyTheView)
{
    const juce::int64 binary = 131072;
    // The counter belongs to the class, not to a buffer, so only its change within this test means
    // anything.
    const auto before = VUiPeakBuffer::getSampleFramesRead();
    VUiPeakBuffer::create (300, 0.0, 30000.0 / binary, *file, binary);
    VUiPeakBuffer::create (800, 0.0, 1.0, *file, frames);
    EXPECT_EQ (VUiPeakBuffer::getSampleFramesRead(), before);
    VUiPeakBuffer::create (640, 1024.0 / binary, 1664.0 / binary, *file, binary);
    // 1664 - 1024 = 640 frames. They count once, although the document has two channels.
    EXPECT_EQ (VUiPeakBuffer::getSampleFramesRead(), before + 640);
}

TEST_F (PeakBufferTest, InterpolatedColumnsAtWholeFramesGiveTheSampleTimesTheCentreTap)
{
    // At a whole frame every sinc term but the centre vanishes.
    auto buffer = VUiPeakBuffer::create (100, 2000.0 / frames, 2025.0 / frames, *file, frames);
    ASSERT_DOUBLE_EQ (buffer->getSamplesPerColumn(), 0.25);
    const float centre = VUiPeakBuffer::getKaiserWindowTable()[15];
    // Four columns make one frame, so every fourth column lands on a sample. The result is
    // slightly below the sample because the centre tap is about 0.9985.
    for (int k = 0; k < 100; k += 4)
        EXPECT_NEAR (buffer->getColumn (0, k).maximum, samples.getSample (0, 2000 + k / 4) * centre, 1e-6f) << k;

    const auto& points = buffer->getSamplePoints (1);
    // Frames 2000 to 2025 inclusive make 26 points. Positions are in columns, so the last is 25 /
    // 0.25 = 100, one past the final column.
    ASSERT_EQ (points.size(), 26);
    EXPECT_EQ (points.getFirst().sampleIndex, 2000);
    EXPECT_FLOAT_EQ (points.getFirst().position, 0.0f);
    EXPECT_EQ (points.getLast().sampleIndex, 2025);
    EXPECT_FLOAT_EQ (points.getLast().position, 100.0f);
    // Sample points carry the stored sample itself, without the centre tap's factor.
    EXPECT_EQ (points[3].maximum, samples.getSample (1, 2003));
}

TEST_F (PeakBufferTest, AViewPastTheStoredPeaksGivesTheLastPeakThenZeros)
{
    // A recording view reaching past the document: twice the document's length on 400 columns.
    const juce::int64 display = 2 * frames;
    const int numPeaks = (int) peaks[0].size();

    // A buffer reused from a build of another document holds other values in those columns.
    auto other = engine.openDocument (2 * frames, 2, [] (int, int i) { return (i % 7) * 0.1f - 0.3f; });
    ASSERT_NE (other, nullptr);
    auto reused = VUiPeakBuffer::update (400, 0.0, 1.0, *file, display, nullptr);
    const auto full = VUiPeakBuffer::create (400, 0.0, 1.0, *other, display);
    *reused = *full;
    // Proves that stale values are present; with zeros there already, the reused round would show
    // nothing.
    EXPECT_NE (reused->getColumn (0, 399).maximum, 0.0f);

    for (auto* name : { "fresh", "reused" })
    {
        // The reused buffer is moved away here, which works because its name comes up only once in
        // the loop.
        auto buffer = juce::String (name) == "fresh" ? VUiPeakBuffer::create (400, 0.0, 1.0, *file, display)
                                                    : VUiPeakBuffer::update (400, 0.0, 1.0, *file, display, std::move (reused));
        const double p = buffer->getSamplesPerColumn() / 100.0;
        int limited = -1;
        for (int k = 0; k < 400; ++k)
        {
            const auto lo = (int) std::floor (k * p);
            const auto hi = (int) std::floor ((k + 1) * p);
            const auto& column = buffer->getColumn (0, k);
            // The one column that straddles the end. At 4.4125 peaks per column, column 200 wants
            // peaks 882 to 886 and must give peak 882 alone; from column 201 on there is nothing
            // to read.
            if (lo <= numPeaks - 1 && hi > numPeaks - 1)
            {
                limited = k;
                auto expected = referenceColumn (samples, peaks, 0, k, buffer->getSamplesPerColumn(), 0.0, display, 400);
                EXPECT_EQ (column.minimum, expected.minimum) << name;
                EXPECT_EQ (column.maximum, expected.maximum) << name;
            }
            else if (lo > numPeaks - 1)
            {
                EXPECT_EQ (column, Entry()) << name << ": column " << k;
            }
        }
        EXPECT_GT (limited, 150) << name << ": the document fills half the view";
        EXPECT_LT (limited, 250) << name;
    }
}

TEST_F (PeakBufferTest, GainUpToTheEndCoversTheLastColumnAndFlagsClippingByMode)
{
    auto buffer = VUiPeakBuffer::create (200, 0.0, 1.0, *file, frames);
    // Made with one column and then assigned from the 200-column buffer, so the assignment must
    // carry the size too; the loop below reads all 200 columns.
    auto copy = VUiPeakBuffer::create (1, 0.0, 1.0, *file, frames);
    *copy = *buffer;
    juce::Array<double> gains;
    for (int k = 0; k < 200; ++k)
        gains.add (k < 100 ? 0.5 : 3.0);
    // The range starts at column 0.25 * 200 = 50. The gains are indexed by the view's columns, not
    // from the start of the range, so column 50 takes gains[50].
    buffer->applyGain (gains, 0.25, buffer->getEndFraction());

    for (int k = 0; k < 200; ++k)
    {
        const auto& before = copy->getColumn (0, k);
        const auto& after = buffer->getColumn (0, k);
        if (k < 50)
        {
            EXPECT_EQ (after, before) << "column " << k << " lies before the gain range";
            continue;
        }
        const float g = (float) gains[k];
        EXPECT_EQ (after.minimum, juce::jlimit (-1.0f, 1.0f, before.minimum * g)) << k;
        EXPECT_EQ (after.maximum, juce::jlimit (-1.0f, 1.0f, before.maximum * g)) << k;
        // Peak columns are flagged only when both ends pass the same limit.
        const bool bothBeyond = (before.minimum * g > 1.0f && before.maximum * g > 1.0f)
                                || (before.minimum * g < -1.0f && before.maximum * g < -1.0f);
        EXPECT_EQ (after.clipped, bothBeyond) << k;
    }

    // Column 0 (peaks 0..100, all positive) clips at gain 3; column 1 shares peak 100 and falls to -0.2.
    auto positive = engine.openDocument (20000, 2, [] (int, int i) { return i < 10100 ? 0.4f + 0.0001f * (i % 100) : -0.2f; });
    ASSERT_NE (positive, nullptr);
    auto levels = VUiPeakBuffer::create (2, 0.0, 1.0, *positive, 20000);
    juce::Array<double> triple { 3.0, 3.0 };
    levels->applyGain (triple, 0.0, 1.0);
    EXPECT_TRUE (levels->getColumn (0, 0).clipped);
    EXPECT_EQ (levels->getColumn (0, 0).minimum, 1.0f);
    // At gain 3 its ends become about 1.23 and -0.6, so only the maximum is beyond full scale.
    EXPECT_FALSE (levels->getColumn (0, 1).clipped) << "a column from 0.4 down to -0.2 passes only one limit";

    // Interpolated: one end beyond full scale flags; sample points past the last gain column stay.
    auto fine = VUiPeakBuffer::create (40, 0.5, 0.5 + 10.0 / frames, *file, frames);
    // A copy, not a reference: applyGain changes the points in place, and the comparison needs the
    // values from before.
    const auto unscaled = fine->getSamplePoints (0);
    VUiPeakBuffer fineCopy (1, 1, 0.0);
    fineCopy = *fine;
    juce::Array<double> big;
    for (int k = 0; k < 40; ++k)
        big.add (100.0);
    fine->applyGain (big, 0.0, fine->getEndFraction());
    const auto& scaled = fine->getSamplePoints (0);
    for (int i = 0; i < scaled.size(); ++i)
    {
        // Points lie every 4 columns from 0 to 40, and the one at 40 has no gain column, since
        // those end at 39.
        const bool inside = scaled[i].position < 40.0f;
        // Unlike columns, sample points keep their full scaled value and are not limited to full
        // scale.
        EXPECT_FLOAT_EQ (scaled[i].maximum, inside ? unscaled[i].maximum * 100.0f : unscaled[i].maximum) << i;
        if (inside && std::abs (scaled[i].maximum) > 1.0f)
            EXPECT_TRUE (scaled[i].clipped);
    }
    int flagged = 0;
    for (int k = 0; k < 40; ++k)
    {
        // Interpolated columns have equal ends, so the maximum alone decides.
        const bool beyond = std::abs (fineCopy.getColumn (0, k).maximum) * 100.0f > 1.0f;
        EXPECT_EQ (fine->getColumn (0, k).clipped, beyond) << "interpolated column " << k;
        flagged += beyond ? 1 : 0;
    }
    // Guards against a near-silent stretch, where the loop above would pass with hardly any column
    // flagged.
    EXPECT_GT (flagged, 30);
}
