#include "processors/dynamics/VCompressorEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
double toDb (double v) { return 20.0 * std::log10 (std::abs (v)); }

/** Runs a constant input through the engine long enough to settle; returns the last output. */
float settle (VCompressorEngine& engine, float input, int samples = 48000)
{
    float y = 0.0f;
    for (int n = 0; n < samples; ++n)
        y = engine.processSample (input, input);
    return y;
}
} // namespace

TEST (VCompressorEngine, SteadyStateReductionFollowsTheRatio)
{
    struct Case { double threshold, ratio, inputDb, outputDb; };

    for (auto c : { Case { -6.0, 30.0, 0.0, -5.8 },      // the limiter's setting
                    Case { -12.0, 4.0, 0.0, -9.0 },      // 12 dB over with ratio 4
                    Case { -20.0, 2.0, -6.0, -13.0 },
                    Case { -6.0, 30.0, -10.0, -10.0 } })  // below threshold: unity
    {
        VCompressorEngine engine (48000.0, c.ratio, c.threshold, 0.01, 0.1, 0.005, 0.0, 0.0);
        const float input = (float) std::pow (10.0, c.inputDb / 20.0);
        EXPECT_NEAR (toDb (settle (engine, input)), c.outputDb, 1e-3) << c.threshold << " " << c.ratio;
        EXPECT_NEAR (engine.getGainDb(), c.outputDb - c.inputDb, 1e-3);
        EXPECT_NEAR (engine.getLevelDb(), c.inputDb, 1e-3);
    }
}

TEST (VCompressorEngine, RatioOneMakeupAndSilence)
{
    VCompressorEngine engine (44100.0, 1.0, -10.5, 0.01, 0.1, 0.005, 0.0, 6.0);
    EXPECT_EQ (engine.getGainDb(), 0.0f);
    EXPECT_DOUBLE_EQ (engine.getAttackCoefficient(), std::exp (-1.0 / 441.0));
    EXPECT_NEAR (toDb (settle (engine, 0.5f)), toDb (0.5) + 6.0, 1e-4);

    // A silent side chain reads -50 dB, so a threshold of -50 dB never compresses.
    VCompressorEngine quiet (44100.0, 30.0, -50.0, 0.01, 0.1, 0.005, 0.0, 0.0);
    EXPECT_EQ (quiet.processSample (0.7f, 0.0f), 0.7f);
    EXPECT_EQ (quiet.getLevelDb(), -50.0);

    engine.setParameter (-100.0, VCompressorEngine::makeupParameter);
    EXPECT_EQ (engine.processSample (0.5f, 0.5f), 0.0f);
}

TEST (VCompressorEngine, ParametersAndTimeConstants)
{
    VCompressorEngine engine (44100.0, 4.0, -20.0, 0.01, 0.1, 0.005, 0.0, 0.0);
    engine.setParameter (48000.0, VCompressorEngine::sampleRateParameter);
    EXPECT_DOUBLE_EQ (engine.getAttackCoefficient(), std::exp (-1.0 / 480.0));
    EXPECT_DOUBLE_EQ (engine.getReleaseCoefficient(), std::exp (-1.0 / 4800.0));
    EXPECT_DOUBLE_EQ (engine.getRmsCoefficient(), std::exp (-1.0 / 240.0));

    engine.setParameter (0.02, VCompressorEngine::attackParameter);
    EXPECT_DOUBLE_EQ (engine.getAttackCoefficient(), std::exp (-1.0 / 960.0));
    engine.setParameter (3.0, VCompressorEngine::extraTimeParameter);
    EXPECT_EQ (engine.getExtraTime(), 3.0);
    engine.setParameter (1.0, 99);
    EXPECT_EQ (engine.getRatio(), 4.0);

    // The detector alone: one step from zero is x^2 (1 - c).
    const double c = engine.getRmsCoefficient();
    EXPECT_DOUBLE_EQ (engine.updateMeanSquare (0.5f), 0.25 * (1.0 - c));

    // Attack pulls the gain down at the attack rate; release recovers it toward unity.
    VCompressorEngine timed (48000.0, 30.0, -6.0, 0.01, 0.1, 0.005, 0.0, 0.0);
    settle (timed, 1.0f);
    const double held = timed.getGain();
    timed.processSample (0.0f, 0.0f);
    EXPECT_GT (timed.getGain(), held);
    settle (timed, 0.0f, 48000 * 2);
    EXPECT_NEAR (timed.getGain(), 1.0, 1e-6);
}

TEST (VCompressorEngine, GainFollowsTheLevelFormulaAroundTheThreshold)
{
    // The engine compares the mean square with the threshold's power before taking a logarithm;
    // the gains must be those of the level formula in dB, also just around the threshold and for
    // thresholds under the detector's -50 dB floor.
    struct Reference
    {
        double ratio, threshold, a, r, d, gain = 1.0, q = 0.0;
        float process (float x)
        {
            q = (double) x * x * (1.0 - d) + d * q;
            const double level = (q > 0.0 ? std::max (20.0 * std::log10 (q), -100.0) : -100.0) * 0.5;
            if (level > threshold)
            {
                const double gainDb = (threshold - level) * (1.0 - 1.0 / ratio);
                const double target = gainDb > -100.0 ? std::pow (10.0, gainDb * 0.05) : 0.0;
                gain = (1.0 - a) * target + a * gain;
            }
            else
            {
                gain = r * gain + (1.0 - r);
            }
            return (float) (x * gain);
        }
    };

    const double rate = 44100.0;
    for (const double threshold : { -60.0, -50.0, -20.0, -6.0 })
    {
        VCompressorEngine engine (rate, 8.0, threshold, 0.002, 0.05, 0.005, 0.0, 0.0);
        Reference reference { 8.0, threshold, engine.getAttackCoefficient(), engine.getReleaseCoefficient(),
                              engine.getRmsCoefficient() };
        for (int n = 0; n < 20000; ++n)
        {
            // A level that creeps through the threshold and back, and silence at the end.
            const double db = threshold + 3.0 * std::sin (n * 0.0007);
            const float x = n > 18000 ? 0.0f : (float) (std::sqrt (2.0) * std::pow (10.0, db / 20.0) * std::sin (n * 0.3));
            const float expected = reference.process (x);
            ASSERT_NEAR (engine.processSample (x, x), expected, 1.0e-6f * std::max (1.0f, std::abs (expected)))
                << threshold << " at " << n;
        }
        EXPECT_NEAR (engine.getLevelDb(), std::max (10.0 * std::log10 (reference.q), -50.0), 1.0e-9);
    }
}

TEST (VCompressorEngine, RunsMatchSampleBySampleProcessing)
{
    // Loud noise and a sine over a slow swell cross the threshold often, in both directions, with
    // runs of every length up to the longest: each engine of processRuns against its own twin fed
    // through processSample (library logarithms and exponentials).
    struct Case { double ratio, threshold, makeupDb; };
    const Case cases[] = { { 4.0, -30.0, 0.0 }, { 30.0, -6.0, 3.0 }, { 1.0, -10.5, 0.0 }, { 8.0, -70.0, -3.0 }, { 0.5, -20.0, 0.0 } };

    juce::Random random (7);
    std::vector<VCompressorEngine> runEngines, twins;
    for (const auto& c : cases)
    {
        runEngines.emplace_back (48000.0, c.ratio, c.threshold, 0.002, 0.05, 0.005, 0.0, c.makeupDb);
        twins.emplace_back (48000.0, c.ratio, c.threshold, 0.002, 0.05, 0.005, 0.0, c.makeupDb);
    }

    const int numEngines = VCompressorEngine::maxRunEngines;
    int sample = 0;
    double worstOutput = 0.0, worstGainDb = 0.0;
    for (int n = 1; n <= VCompressorEngine::maxRun; ++n)
    {
        float runs[VCompressorEngine::maxRunEngines][VCompressorEngine::maxRun];
        float gains[VCompressorEngine::maxRunEngines][VCompressorEngine::maxRun];
        float* runPointers[VCompressorEngine::maxRunEngines];
        float* gainPointers[VCompressorEngine::maxRunEngines];
        for (int i = 0; i < n; ++i, ++sample)
        {
            const float swell = 0.5f * (1.0f - std::cos (0.002f * (float) sample));
            const float x = swell * (0.6f * std::sin (0.05f * (float) sample) + 0.4f * (2.0f * random.nextFloat() - 1.0f));
            for (int e = 0; e < numEngines; ++e)
                runs[e][i] = x * (float) (e + 1) * 0.5f;
        }

        // The first engines as one interleaved call; the last on its own.
        VCompressorEngine* engines[VCompressorEngine::maxRunEngines];
        for (int e = 0; e < numEngines; ++e)
        {
            engines[e] = &runEngines[(size_t) e];
            runPointers[e] = runs[e];
            gainPointers[e] = gains[e];
        }
        float expected[VCompressorEngine::maxRunEngines][VCompressorEngine::maxRun];
        for (int e = 0; e < numEngines; ++e)
            for (int i = 0; i < n; ++i)
                expected[e][i] = twins[(size_t) e].processSample (runs[e][i], runs[e][i]);
        VCompressorEngine::processRuns (engines, runPointers, gainPointers, numEngines - 1, n);
        runEngines[(size_t) numEngines - 1].processRun (runs[numEngines - 1], gains[numEngines - 1], n);

        for (int e = 0; e < numEngines; ++e)
        {
            for (int i = 0; i < n; ++i)
                worstOutput = std::max (worstOutput, (double) std::abs (runs[e][i] - expected[e][i]) / (std::abs (expected[e][i]) + 1.0e-6));
            worstGainDb = std::max (worstGainDb, (double) std::abs (gains[e][n - 1] - twins[(size_t) e].getGainDb()));
            EXPECT_EQ (runEngines[(size_t) e].getMeanSquare(), twins[(size_t) e].getMeanSquare());
            EXPECT_NEAR (runEngines[(size_t) e].getGain(), twins[(size_t) e].getGain(), 1.0e-12 * twins[(size_t) e].getGain() + 1.0e-300);
        }
    }
    EXPECT_LT (worstOutput, 1.0e-6);
    EXPECT_LT (worstGainDb, 1.0e-4);

    // The fifth case (ratio below 1) is never run by the interleaved call above: run it alone.
    auto& alone = runEngines.back();
    auto& twin = twins.back();
    float x[3] = { 0.9f, 0.0f, 0.7f };
    float g[3];
    const float expected[3] = { twin.processSample (x[0], x[0]), twin.processSample (x[1], x[1]), twin.processSample (x[2], x[2]) };
    alone.processRun (x, g, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (x[i], expected[i], 1.0e-6 * std::abs (expected[i]));
    EXPECT_NEAR (g[2], twin.getGainDb(), 1.0e-4);
}
