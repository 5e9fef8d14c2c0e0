// Glide steps redesign the filter on the audio thread, where nothing may allocate.

#include "AllocationCounter.h"
#include "processors/filters/VCascadeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using klangorn::test::AllocationCounter;

TEST (VCascadeFilterAllocation, CounterSeesContainerAllocations)
{
    // Guards the hook itself: without it the glide test below could not fail.
    int counted = 0;
    {
        AllocationCounter counter;
        std::vector<double> values (100);
        values.push_back (1.0);
        counted = counter.count();
    }
    EXPECT_GE (counted, 1);

    if (AllocationCounter::countsMalloc())
    {
        AllocationCounter counter;
        void* volatile block = std::malloc (64);
        counted = counter.count();
        std::free (block);
        EXPECT_EQ (counted, 1);
    }
}

TEST (VCascadeFilterAllocation, FullGlideAllocatesNothing)
{
    struct Case
    {
        int type;
        int order;
        double fromHz, toHz, upperFromHz, upperToHz;
    };

    const Case cases[] = {
        { 7, 100, 20.0, 20000.0, 0.0, 0.0 },        // Butterworth low-pass at the largest order
        { 21, 8, 500.0, 2000.0, 4000.0, 12000.0 },  // elliptic band-pass, both edges gliding
        { 22, 12, 3000.0, 300.0, 6000.0, 900.0 },   // elliptic band-stop, gliding down
        { 12, 5, 10000.0, 100.0, 0.0, 0.0 },        // Chebyshev I high-pass, odd order
        { 16, 12, 200.0, 8000.0, 0.0, 0.0 },        // Chebyshev II high-pass
        { 19, -1, 1000.0, 5000.0, 0.0, 0.0 },       // elliptic low-pass, order chosen by the design
        { 4, 2, 100.0, 10000.0, 0.0, 0.0 },         // cookbook peaking
    };

    constexpr double sampleRate = 48000.0;
    constexpr int glideSamples = 24000;   // long enough for both edges, one after the other

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type) + ", order " + std::to_string (c.order));

        VCascadeFilter filter;
        filter.setOrder (c.order);
        filter.setType (c.type);
        filter.setParameters (c.fromHz, c.upperFromHz, 2.0, 1.0, sampleRate, VCascadeFilter::all);
        const int sections = filter.getNumSections();
        ASSERT_GT (sections, 0);

        int redesigns = 0, samples = 0, allocations = 0;
        double peak = 0.0;
        {
            AllocationCounter counter;

            // As a processor does: a new target, then a glide step whenever one is due. The upper
            // edge starts gliding once a step leaves the lower one where it is.
            for (; samples < glideSamples; ++samples)
            {
                if (! filter.getLowerGlide().isGliding() && ! filter.getUpperGlide().isGliding())
                {
                    if (filter.setParameters (c.toHz, c.upperToHz, 2.0, 1.0, sampleRate, VCascadeFilter::glide))
                        ++redesigns;
                }
                else if (filter.advanceGlides())
                {
                    ++redesigns;
                }

                peak = std::max (peak, std::abs (filter.processSample (std::sin (0.01 * samples))));
            }

            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_GT (redesigns, 10);
        EXPECT_FALSE (filter.getLowerGlide().isGliding() || filter.getUpperGlide().isGliding());
        EXPECT_EQ (filter.getNumSections(), sections);
        // A last step shorter than the smallest cutoff change leaves the cutoff short of its goal.
        const double closeEnough = 1.0;
        EXPECT_NEAR (filter.getCutoff(), c.toHz, closeEnough);
        EXPECT_TRUE (std::isfinite (peak));

        if (filter.getHasUpperCutoff())
            EXPECT_NEAR (filter.getUpperCutoff(), c.upperToHz, closeEnough);
    }
}
