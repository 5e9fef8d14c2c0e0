/*
 * Runs seeded white noise through a noise estimator and a spectral subtractor, both fed one sample
 * at a time. The estimator gathers spectra and returns a noise profile of 2049 values, which the
 * subtractor takes as the noise to remove from each bin. The profile has to be set before the
 * samples to be cleaned are filtered; with none set, the input comes out unchanged but delayed.
 */
#include "SampleStatistics.h"

#include <gtest/gtest.h>

#include "dsp/DenoiseKun.h"
#include "dsp/WindowFunctions.h"

#include <cmath>
#include <random>
#include <vector>

using namespace Orbalune::SignalProcessing;
using klangorn::test::rms;

namespace
{
using Denoise = DenoiseKun<float>;

Denoise::NoiseProfileEstimator makeEstimator()
{
    // 512 is the step: every 512 samples add one frame. 4096 is the block length, which gives 4096
    // / 2 + 1 = 2049 bins.
    return Denoise::NoiseProfileEstimator (512, 4096, hammingWindow (4096));
}

Denoise::SpectralSubtractor makeSubtractor()
{
    return Denoise::SpectralSubtractor (512, 4096, hammingWindow (4096), triangularWindow (4096));
}

std::vector<float> whiteNoise (std::size_t length, unsigned seed, float level)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

} // namespace

TEST (SpectralDenoiser, ZeroProfilePassesTheInputDelayedByOneBlockLessOneSample)
{
    auto subtractor = makeSubtractor();
    const auto x = whiteNoise (20000, 1, 0.5f);
    double error = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float y = subtractor.filterSample (x[i]);
        // The delay is 4096 - 1 = 4095 samples; the first two blocks, 8192 samples, are left out
        // as start-up.
        if (i >= 8192)
            error = std::max (error, std::abs ((double) y - (double) x[i - 4095]));
    }
    EXPECT_LT (error, 1e-5);
}

TEST (SpectralDenoiser, NoiseProfileScalesTheMedianToAMean)
{
    struct Case { int frames; float scale; };
    // The expected ratio is the scale squared: about 1.1331 for one frame and 0.5665 for two.
    for (const auto c : { Case { 1, 1.0644670f }, Case { 2, 0.7526918f } })
    {
        auto estimator = makeEstimator();
        const auto x = whiteNoise (512 * (size_t) c.frames, 2, 0.3f);
        for (float v : x)
            estimator.filterSample (v);
        ASSERT_EQ (estimator.getNumFrames(), (size_t) c.frames);

        const auto median = estimator.getQuantileSpectrum (0.5f);
        const auto profile = estimator.getNoiseProfile();
        ASSERT_EQ (profile.size(), 2049u);
        for (std::size_t k = 10; k < 2049; k += 101)
            EXPECT_NEAR (profile[k] / median[k], c.scale * c.scale, 1e-4f) << k;
    }

    // No frames: zeros; a quantile outside [0, 1] means the profile quantile.
    auto empty = makeEstimator();
    EXPECT_EQ (empty.getNoiseProfile(), std::vector<float> (2049, 0.0f));
    auto estimator = makeEstimator();
    for (float v : whiteNoise (512 * 7, 3, 0.3f))
        estimator.filterSample (v);
    EXPECT_EQ (estimator.getQuantileSpectrum (1.5f), estimator.getQuantileSpectrum (0.5f));
}

TEST (SpectralDenoiser, BinGainSubtractsInPassesAndNeverDividesByZero)
{
    auto subtractor = makeSubtractor();
    // With a weight of 0 the results follow from the passes alone: 0.9376^3 is about 0.8242, and
    // (100 - 3 * 2 * 1) / 100 = 0.94.
    subtractor.setNoiseWeight (0.0f);
    // Below twice the noise on entry: three floor passes keep 0.9376^3 of the power.
    EXPECT_NEAR (subtractor.binGain (1.0f, 0.6f), 0.8242, 1e-4);
    // Far above: three subtractions of twice the noise.
    EXPECT_NEAR (subtractor.binGain (100.0f, 1.0f), 0.94, 1e-5);

    // A silent bin has no power to divide by: its gain must be exactly 0, and with no noise either
    // it must still be a number.
    subtractor.setNoiseWeight (4.0f);
    const float silent = subtractor.binGain (0.0f, 1.0f);
    EXPECT_EQ (silent, 0.0f);
    EXPECT_FALSE (std::isnan (subtractor.binGain (0.0f, 0.0f)));
}

TEST (SpectralDenoiser, LearntWhiteNoiseIsReducedByMoreThan20Decibels)
{
    auto estimator = makeEstimator();
    for (float v : whiteNoise (44100 * 2, 4, 0.2f))
        estimator.filterSample (v);

    auto subtractor = makeSubtractor();
    subtractor.setNoiseProfile (estimator.getNoiseProfile());
    subtractor.setNoiseWeight (1000.0f); // the Noise Reduction's default Wiener gain, 60 dB
    // Same level but another seed than the learnt noise, so the reduction can't come from matching
    // samples.
    const auto x = whiteNoise (44100 * 2, 5, 0.2f);
    std::vector<float> y;
    for (float v : x)
        y.push_back (subtractor.filterSample (v));

    EXPECT_LT (20.0 * std::log10 (rms (y, 8192, y.size()) / rms (x, 8192, x.size())), -20.0);
}
