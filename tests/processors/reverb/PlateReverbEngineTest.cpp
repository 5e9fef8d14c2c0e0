/*
 * Tests the plate reverb engine from outside, by setting parameters, running audio through it and
 * reading its outputs and its internal lengths, cutoffs and targets. Each test starts from the
 * same configured state and then changes only the parameters it is about. The engine keeps its
 * delay lines, filters and smoothing between calls, so consecutive runs on one engine act as one
 * longer signal. Some checks rely on this, for example to look just before and just after a switch
 * in filter settings.
 */
#include "processors/reverb/PlateReverbEngine.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
using P = PlateReverbEngine;

// Values lie from -0.5 up to but not including 0.5. The same seed always gives the same sequence,
// so different seeds are used to get unlike left and right channels.
std::vector<float> noise (int n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

/** An engine as the processor sets it up: every parameter given, rate set, reset twice. */
void configure (P& engine, double rate = 44100.0)
{
    // The position in this array is the parameter index, so the order has to match the engine's
    // own numbering.
    const float values[P::numParameters] = { 0.5f, 0.7f, 18000.0f, 0.5f, 0.1f, 0.75f, 1.0f, 1.0f, 1.0f,
                                             0.32f, 2.0f, 0.75f, 0.63f, 20.0f };
    engine.setSampleRate (rate);
    engine.reset();
    engine.reset();
    for (int i = 0; i < P::numParameters; ++i)
        engine.setParameter (i, values[i]);
}

struct Stereo
{
    std::vector<float> left, right;
};

// Feeds the engine in blocks as a host would, with a shorter last one: 5000 frames make nine
// blocks of 512 and one of 392. The output length comes from left, so right must be at least as
// long.
Stereo run (P& engine, const std::vector<float>& left, const std::vector<float>& right, int block = 512)
{
    Stereo out { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - start);
        engine.process (left.data() + start, right.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}
} // namespace

TEST (PlateReverbEngine, MixZeroGivesTheGainTimesTheDryInputExactly)
{
    P engine;
    configure (engine);
    engine.setParameter (P::mix, 0.0f);
    engine.setParameter (P::outputGain, 0.5f);
    const auto left = noise (5000, 1), right = noise (5000, 2);
    const auto out = run (engine, left, right);
    // Exact equality is possible because a wet share of 0 adds nothing and halving a float loses
    // no bits here. It is required from frame 0, so both settings must act at once.
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.5f * left[i]) << i;
        ASSERT_EQ (out.right[i], 0.5f * right[i]) << i;
    }
}

TEST (PlateReverbEngine, BalanceZeroCarriesNoTankSignal)
{
    // Two engines whose tanks differ in every respect give the same output when only the early
    // reflections are heard; with the tank heard they differ.
    for (const float balance : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (balance);
        P a, b;
        configure (a);
        configure (b);
        b.setParameter (P::decay, 1.0f);
        b.setParameter (P::size, 0.3f);
        b.setParameter (P::damping, 0.1f);
        b.setParameter (P::decayDiffusion1, 0.2f);
        for (auto* e : { &a, &b })
        {
            e->setParameter (P::mix, 1.0f);
            e->setParameter (P::balance, balance);
        }
        const auto left = noise (20000, 3), right = noise (20000, 4);
        const auto outA = run (a, left, right), outB = run (b, left, right);
        // Compares bit for bit. The run with balance 1 is the counter-check: it shows that the
        // changed settings do alter the tank, so equality at balance 0 means the tank is really
        // left out.
        EXPECT_EQ (outA.left == outB.left && outA.right == outB.right, balance == 0.0f);
    }
}

TEST (PlateReverbEngine, DecayMapsToTankFeedbackAndSecondDecayDiffusion)
{
    struct Case { float decay, feedback, diffusion2; };
    // The values fit a feedback of 0.005 + 0.7995 * decay, and a diffusion of feedback + 0.15 held
    // between 0.25 and 0.5. For decay 0.2 that gives 0.1649 and 0.3149, while decay 1 and 0 run
    // into the upper and lower limit.
    for (const auto& c : { Case { 1.0f, 0.8045f, 0.5f }, Case { 0.0f, 0.005f, 0.25f }, Case { 0.2f, 0.1649f, 0.3149f } })
    {
        SCOPED_TRACE (c.decay);
        P engine;
        configure (engine);
        engine.setParameter (P::decay, c.decay);
        // The target is there as soon as the parameter is set, whereas the diffusion read below is
        // a smoothed value and needs audio to pass first.
        EXPECT_NEAR (engine.getDecayFeedbackTarget(), c.feedback, 1.0e-6f);
        const std::vector<float> silence (1000, 0.0f);
        run (engine, silence, silence);   // the smoothing settles within 10 ms
        EXPECT_NEAR (engine.getDecayDiffusion2(), c.diffusion2, 1.0e-6f);
    }
}

TEST (PlateReverbEngine, LineLengthsStayBetweenOneAndTheBufferCapacity)
{
    struct Case { double rate; float size, preDelay; int lineA, preDelayLength; };
    // At size 1 the first tank line is 0.15 s, 0.15 * 44100 = 6615 samples. The pre-delay covers
    // up to 0.2 s: 0.1 gives 0.02 * 48000 = 960 and 1.0 gives 0.2 * 44100 = 8820.
    const Case cases[] = {
        { 48000.0, 20.0f, 0.1f, P::maxLineLength, 960 },   // 0.15 s x 48 kHz x 20 is capped
        { 44100.0, 1.0f, 0.0f, 6615, 1 },                    // pre-delay 0 still delays one frame
        { 44100.0, 0.0f, 1.0f, 1, 8820 },                    // size 0 leaves lines of one sample
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        P engine;
        configure (engine, c.rate);
        engine.setParameter (P::size, c.size);
        engine.setParameter (P::preDelay, c.preDelay);
        const auto left = noise (3000, 5);
        const auto out = run (engine, left, left);
        EXPECT_EQ (engine.getTankLine (0).length, c.lineA);
        EXPECT_EQ (engine.getPreDelayLine().length, c.preDelayLength);
        // Lengths at the extremes must also give usable audio, so each frame is checked for
        // infinity and NaN.
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }
}

TEST (PlateReverbEngine, FiltersRunAtOneKilohertzForTheFirst44FramesThenFollowTheirSettings)
{
    P engine;
    configure (engine);
    engine.setParameter (P::inputLowPass, 5000.0f);
    // 44 frames are about 1 ms at 44.1 kHz. After exactly this many, all six filters must still be
    // at the start value.
    const std::vector<float> silence (44, 0.0f);
    run (engine, silence, silence);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ (engine.getFilter (f).cutoff, 1000.0f) << f;

    // One more frame, number 45, is enough to switch. Filter 0 takes the 5000 Hz set above and
    // filter 2 the 20 Hz given by configure.
    run (engine, std::vector<float> (1), std::vector<float> (1));
    EXPECT_EQ (engine.getFilter (0).cutoff, 5000.0f);
    EXPECT_EQ (engine.getFilter (2).cutoff, 20.0f);

    // A reset keeps the last cutoffs.
    engine.reset();
    EXPECT_EQ (engine.getFilter (0).cutoff, 5000.0f);
}

TEST (PlateReverbEngine, AnImpulseDiesBelowMinus60DecibelsWithinBoundedTime)
{
    for (const float decay : { 0.5f, 1.0f })
    {
        SCOPED_TRACE (decay);
        P engine;
        configure (engine);
        engine.setParameter (P::decay, decay);
        engine.setParameter (P::size, 1.0f);
        // 30 s of output: the first 29 s supply the peak and the last second supplies the
        // remaining tail.
        const int n = 44100 * 30;
        std::vector<float> input ((size_t) n, 0.0f);
        input[100] = 1.0f;
        const auto out = run (engine, input, input);
        float peak = 0.0f, late = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // Takes the louder side, so a tail that lives on in one channel only is still found.
            // The conditional on the next line picks which of the two maxima is updated.
            const float v = std::max (std::abs (out.left[(size_t) i]), std::abs (out.right[(size_t) i]));
            (i < n - 44100 ? peak : late) = std::max (i < n - 44100 ? peak : late, v);
        }
        EXPECT_GT (peak, 0.01f);
        // A factor of 0.001 is -60 dB. Even at decay 1 the feedback is only 0.8045, below 1, so
        // the tail has to fade.
        EXPECT_LT (late, 0.001f * peak);
    }
}
