/*
 * Drives the reverb engine directly and checks both its stored state and the sound it leaves
 * behind. Settings go in through setParameters, which starts ramps in the gain smoothers;
 * processing a block then moves those ramps on by its number of frames. The tests read current,
 * target and remaining from the smoothers, or run noise and compare levels. Each test builds a
 * fresh engine, so neither a ramp nor a tail carries over.
 */
#include "processors/filters/VCascadeFilter.h"
#include "processors/reverb/StereoReverbEngine.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
// Level over the half-open range [from, to). The range must not be empty, as the sum is divided by
// its length.
double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

TEST (StereoReverbEngine, ConstructorScalesTheDefaultParameters)
{
    StereoReverbEngine engine;
    struct Case { const LinearSmoother* value; float expected; };
    const Case cases[] = { { &engine.getDryGain(), 0.8f }, { &engine.getWetGain1(), 0.99f }, { &engine.getWetGain2(), 0.0f },
                           { &engine.getDamping(), 0.2f }, { &engine.getFeedback(), 0.84f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.value->current, c.expected, 1.0e-6f);
        // With nothing remaining, the defaults apply from the first sample instead of fading in.
        EXPECT_EQ (c.value->remaining, 0);
    }
    EXPECT_EQ (engine.getInputGain(), 0.015f);
}

TEST (StereoReverbEngine, LinesAndFilterCutoffsFollowTheSampleRate)
{
    struct Case { double rate; int firstLeftComb, firstRightComb, lastRightAllpass; double highPass, lowPass; };
    // Lengths scale with the rate and are cut to whole samples: 1116 x 48000 / 44100 = 1214.7
    // gives 1214. The cutoffs scale too, 160 Hz becoming 174.15 Hz, hence the tolerance below.
    for (const auto& c : { Case { 44100.0, 1116, 1139, 248, 160.0, 4400.0 }, Case { 48000.0, 1214, 1239, 269, 174.1, 4789.1 } })
    {
        SCOPED_TRACE (c.rate);
        StereoReverbEngine engine;
        engine.reset();
        engine.setSampleRate (c.rate);
        engine.updateFilterSampleRate (c.rate);
        EXPECT_EQ (engine.getCombLength (0, 0), c.firstLeftComb);
        EXPECT_EQ (engine.getCombLength (1, 0), c.firstRightComb);
        EXPECT_EQ (engine.getAllpassLength (1, 3), c.lastRightAllpass);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (engine.getFilter (channel, 0).getCutoff(), c.highPass, 0.05);
            EXPECT_NEAR (engine.getFilter (channel, 1).getCutoff(), c.lowPass, 0.05);
            EXPECT_EQ (engine.getFilter (channel, 0).getSampleRate(), c.rate);
        }
    }
}

TEST (StereoReverbEngine, FreezeStopsTheInputAndSustainsTheTail)
{
    const double rate = 48000.0;
    juce::Random random (4);
    std::vector<float> left (24000), right (24000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }

    double endToStart[2] {};
    for (const bool freeze : { false, true })
    {
        StereoReverbEngine engine;
        engine.setSampleRate (rate);
        engine.updateFilterSampleRate (rate);
        StereoReverbEngine::Parameters p;
        p.dryLevel = 0.0f;
        engine.setParameters (p);
        // processStereo works in place, so each pass takes copies and both start from the same
        // noise.
        auto l = left, r = right;
        engine.processStereo (l.data(), r.data(), (int) l.size());

        p.freezeMode = freeze ? 1.0f : 0.0f;
        engine.setParameters (p);
        EXPECT_EQ (engine.getInputGain(), freeze ? 0.0f : 0.015f);

        // Loud input after freezing must not reach the tank.
        std::vector<float> tailL (96000, 0.0f), tailR (96000, 0.0f);
        for (size_t i = 0; i < 480; ++i)
            tailL[i] = tailR[i] = freeze ? 1.0f : 0.0f;
        engine.processStereo (tailL.data(), tailR.data(), 480);
        if (freeze)
        {
            // Copies, so that next() below does not advance the engine's own smoothers.
            auto damping = engine.getDamping();
            auto feedback = engine.getFeedback();
            EXPECT_EQ (damping.remaining, 0);
            EXPECT_EQ (feedback.remaining, 0);
            EXPECT_EQ (damping.next(), 0.0f);
            EXPECT_EQ (feedback.next(), 1.0f);
        }
        engine.processStereo (tailL.data() + 480, tailR.data() + 480, (int) tailL.size() - 480);
        // The first window opens 0.1 s into the tail, well after the 480 frame burst, and the
        // second about 1.8 s later. A ratio near 1 means the tail holds its level.
        endToStart[freeze] = rms (tailL, 90000, 96000) / rms (tailL, 4800, 10800);
    }
    EXPECT_LT (endToStart[0], 0.05);
    EXPECT_GT (endToStart[1], 0.5);
}

TEST (StereoReverbEngine, FullWidthKeepsTheChannelsApartAndMonoLeavesTheCrossGainAlone)
{
    StereoReverbEngine engine;
    StereoReverbEngine::Parameters p;
    p.width = 1.0f;
    engine.setParameters (p);
    EXPECT_EQ (engine.getWetGain2().target, 0.0f);

    p.width = 0.0f;
    engine.setParameters (p);
    // The change from full width to none must have started a ramp, or the countdowns below would
    // prove nothing.
    const int ramp = engine.getWetGain2().remaining;
    ASSERT_GT (ramp, 0);
    std::vector<float> samples (100, 0.25f), right (100, 0.25f);
    // A mono block has no other channel to cross into, so only the first wet gain counts down; the
    // cross gain resumes with the stereo block.
    engine.processMono (samples.data(), 100);
    EXPECT_EQ (engine.getWetGain2().remaining, ramp);
    EXPECT_EQ (engine.getWetGain1().remaining, ramp - 100);
    engine.processStereo (samples.data(), right.data(), 100);
    EXPECT_EQ (engine.getWetGain2().remaining, ramp - 100);
}
