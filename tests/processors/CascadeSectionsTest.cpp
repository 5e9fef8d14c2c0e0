/*
 * Compares two ways of filtering the same noise: sample by sample through the filter itself, and
 * in runs of varying length through CascadeSections. Both start a cutoff glide at sample 1000 and
 * must take its steps at the same samples. The reference fills the expected values first; the run
 * loop then cuts its runs so that none crosses a glide step. A separate filter covers the
 * one-channel form of run on the first channel's input.
 */
#include "processors/effects/CascadeSections.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    const char* name;
    int type, order;
    double cutoff, upper, glideTo;
    bool sameCoefficients;   // false: the second channel is tuned elsewhere and never copies the first
};

void configure (VCascadeFilter& f, int type, int order, double cutoff, double upper)
{
    f.setOrder (order);
    f.setType (type);
    f.setParameters (cutoff, upper, 2.0, 0.5, 48000.0, VCascadeFilter::all);
}

// Values lie from -0.5 up to but not including 0.5. A fixed seed makes each run of the test see
// the same samples.
std::vector<double> noise (int n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<double> x ((size_t) n);
    for (auto& v : x)
        v = (double) (0.5f * (2.0f * random.nextFloat() - 1.0f));
    return x;
}
} // namespace

// Runs of samples through CascadeSections, with glide steps taken between runs as the equaliser
// takes them, give what processSample and advanceGlides give sample by sample, bit for bit.
TEST (CascadeSections, RunsMatchSampleBySampleProcessingThroughGlides)
{
    const Case cases[] = {
        { "Butterworth low-pass, 4 sections", 7, 8, 300.0, 0.0, 3000.0, true },
        { "odd-order high-pass (a first-order section)", 8, 3, 2000.0, 0.0, 200.0, true },
        { "band-pass, both cutoffs glide", 9, 4, 500.0, 4000.0, 1500.0, true },
        { "peaking cookbook section", 4, 2, 1200.0, 0.0, 5000.0, true },
        { "elliptic low-pass", 19, 6, 8000.0, 0.0, 900.0, true },
        { "channels tuned apart", 7, 8, 300.0, 0.0, 3000.0, false },
    };
    const int runLengths[] = { 512, 1, 37, 300, 129, 2048 };
    constexpr int total = 12000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VCascadeFilter reference[2], runner[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // Tuned apart, the second channel gets 450 where the first has 300.
            const double cutoff = c.sameCoefficients || ch == 0 ? c.cutoff : c.cutoff * 1.5;
            configure (reference[ch], c.type, c.order, cutoff, c.upper);
            configure (runner[ch], c.type, c.order, cutoff, c.upper);
        }

        // Different seeds per channel, so that swapped or mixed channels show up in the
        // comparison.
        const auto in0 = noise (total, 1), in1 = noise (total, 2);
        std::vector<double> expected0 (in0), expected1 (in1), actual0 (in0), actual1 (in1), mono (in0);
        VCascadeFilter monoRunner;
        configure (monoRunner, c.type, c.order, c.cutoff, c.upper);

        for (int i = 0; i < total; ++i)
        {
            if (i == 1000)
                reference[0].setParameters (c.glideTo, c.upper * 0.5, 2.0, 0.5, 48000.0, VCascadeFilter::glide);
            // Only the first filter glides. The second follows by copying after each step, or
            // keeps its own tuning throughout.
            if (reference[0].advanceGlides() && c.sameCoefficients)
                reference[1].copyFrom (reference[0]);
            expected0[(size_t) i] = reference[0].processSample (expected0[(size_t) i]);
            expected1[(size_t) i] = reference[1].processSample (expected1[(size_t) i]);
        }

        bool glideStarted = false;
        for (int start = 0, r = 0; start < total; ++r)
        {
            // Runs are cut at sample 1000, where the glide starts. If no step shortens them, 512,
            // 1, 37, 300 and 129 reach 979, and the run of 2048 is cut to 21.
            int length = std::min (runLengths[r % 6], total - start);
            if (start < 1000)
                length = std::min (length, 1000 - start);
            else if (! glideStarted)
            {
                for (auto* f : { &runner[0], &monoRunner })
                    f->setParameters (c.glideTo, c.upper * 0.5, 2.0, 0.5, 48000.0, VCascadeFilter::glide);
                glideStarted = true;
            }

            const int free = runner[0].getSamplesBeforeGlideStep();
            // A step is due before the next sample. It is taken, then one sample is processed, in
            // the same order as in the reference loop.
            if (free == 0)
            {
                if (runner[0].advanceGlides() && c.sameCoefficients)
                    runner[1].copyFrom (runner[0]);
                monoRunner.advanceGlides();
                length = 1;
            }
            else
            {
                length = std::min (length, free);
                // Runs bypass advanceGlides, so the filters must be told how many samples passed,
                // or their next step would come late.
                runner[0].skipSamplesBeforeGlideStep (length);
                monoRunner.skipSamplesBeforeGlideStep (length);
            }

            CascadeSections::run (runner[0], runner[1], actual0.data() + start, actual1.data() + start, length);
            CascadeSections::run (monoRunner, mono.data() + start, length);
            start += length;
        }

        // Makes sure the glide reached its target within the test, so its end is covered too.
        ASSERT_TRUE (reference[0].getLowerGlide().current == c.glideTo);
        for (int i = 0; i < total; ++i)
        {
            // Exact equality is intended: even a different order of the arithmetic could change
            // the last bit.
            ASSERT_EQ (actual0[(size_t) i], expected0[(size_t) i]) << "frame " << i;
            ASSERT_EQ (actual1[(size_t) i], expected1[(size_t) i]) << "frame " << i;
            ASSERT_EQ (mono[(size_t) i], expected0[(size_t) i]) << "frame " << i;
        }
    }
}
