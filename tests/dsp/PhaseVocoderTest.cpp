#include "SampleStatistics.h"

#include <gtest/gtest.h>

#include "dsp/PhaseVocoder.h"
#include "dsp/RealFft.h"
#include "dsp/WindowFunctions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Orbalune::SignalProcessing;
using klangorn::test::rms;

namespace
{
struct VocoderShape
{
    std::int64_t hop;
    std::uint64_t block, pad;
};

PhaseVocoder makeVocoder (VocoderShape shape, bool internal)
{
    PhaseVocoder vocoder (shape.hop, shape.block, shape.pad, hammingWindow ((int) shape.block),
                          triangularWindow ((int) shape.block), 1.0f, 1.0f, 16.0f);
    vocoder.outputToInternalBuffer = internal;
    vocoder.setTimeAndPitchRatio (1.0f, 1.0f);
    vocoder.reset();
    return vocoder;
}

/** Two sines on exact bins of an FFT of n points: their peaks stay in their bins. */
std::vector<float> steadySines (std::size_t length, std::uint64_t fftSize)
{
    std::vector<float> x (length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * M_PI * 100.0 * (double) i / (double) fftSize)
             + 0.3f * (float) std::sin (2.0 * M_PI * 340.0 * (double) i / (double) fftSize + 0.5);
    return x;
}

double errorDb (const std::vector<float>& output, const std::vector<float>& expected, std::size_t from)
{
    double error = 0.0, energy = 0.0;
    for (std::size_t i = from; i < output.size(); ++i)
    {
        error += std::pow ((double) output[i] - (double) expected[i], 2.0);
        energy += std::pow ((double) expected[i], 2.0);
    }
    return 10.0 * std::log10 (error / energy + 1e-30);
}

/** Feeds x through a queue-mode vocoder and returns everything it emitted, with the count of
    every non-empty burst. */
std::vector<float> runQueue (PhaseVocoder& vocoder, const std::vector<float>& x, std::vector<std::uint64_t>* bursts = nullptr)
{
    std::vector<float> y;
    for (float sample : x)
    {
        vocoder.writeInput (0, sample);
        vocoder.processSample();
        const auto n = vocoder.getNumOutputSamples();
        if (n > 0 && bursts != nullptr)
            bursts->push_back (n);
        for (std::uint64_t i = 0; i < n; ++i)
            y.push_back (vocoder.popOutput());
    }
    return y;
}

} // namespace

TEST (PhaseVocoder, UnitRatiosDelayASteadyInputByOneBlockLessOneSample)
{
    for (const auto shape : { VocoderShape { 512, 4096, 4096 }, VocoderShape { 256, 2048, 2048 } })
    {
        SCOPED_TRACE (shape.block);
        const auto N = shape.block + shape.pad;
        const auto x = steadySines (8 * N, N);
        const auto delay = shape.block - 1;
        std::vector<float> expected (x.size(), 0.0f);
        for (std::size_t i = delay; i < x.size(); ++i)
            expected[i] = x[i - delay];

        auto internal = makeVocoder (shape, true);
        std::vector<float> y;
        for (float sample : x)
            y.push_back (internal.filterSample (sample));
        EXPECT_LT (errorDb (y, expected, 2 * N), -100.0);

        // In the queue the first emitted sample is the oldest of the first block's frame.
        auto queued = makeVocoder (shape, false);
        auto z = runQueue (queued, x);
        const auto lead = (std::size_t) shape.hop - 1;
        z.insert (z.begin(), lead, 0.0f);
        z.resize (x.size(), 0.0f);
        EXPECT_LT (errorDb (z, expected, 2 * N), -100.0);
    }
}

TEST (PhaseVocoder, DoubleTimeRatioEmitsTwiceTheSamplesInBurstsOfTheSynthesisHop)
{
    auto vocoder = makeVocoder ({ 512, 4096, 4096 }, false);
    vocoder.setTimeAndPitchRatio (2.0f, 1.0f);
    const auto x = steadySines (44100, 8192);
    std::vector<std::uint64_t> bursts;
    const auto y = runQueue (vocoder, x, &bursts);

    EXPECT_NEAR ((double) y.size(), 2.0 * (double) x.size(), 1024.0);
    for (auto n : bursts)
        EXPECT_EQ (n, 1024u);
}

TEST (PhaseVocoder, PitchRatioTwoMovesA500HzSineTo1000Hz)
{
    auto vocoder = makeVocoder ({ 512, 4096, 4096 }, true);
    vocoder.setTimeAndPitchRatio (1.0f, 2.0f);
    const double rate = 44100.0;
    std::vector<float> y;
    for (int i = 0; i < 2 * 44100; ++i)
        y.push_back (vocoder.filterSample (0.5f * (float) std::sin (2.0 * M_PI * 500.0 * i / rate)));

    RealFft<float> fft (8192);
    const auto window = hammingWindow (8192);
    std::vector<float> tail (8192);
    for (int i = 0; i < 8192; ++i)
        tail[(size_t) i] = y[y.size() - 8192 + (size_t) i] * window[i];
    std::vector<std::complex<float>> bins (4097);
    fft.forward (tail.data(), 8192, bins.data());
    std::size_t loudest = 0;
    for (std::size_t k = 1; k < bins.size(); ++k)
        if (std::abs (bins[k]) > std::abs (bins[loudest]))
            loudest = k;

    EXPECT_NEAR ((double) loudest, 1000.0 * 8192.0 / rate, 1.0);
}

TEST (PhaseVocoder, SeveralFramesPerHopKeepASteadySineAtAnEvenLevel)
{
    // T P = 6 above five frames per hop: two frames per hop, each advanced from the last.
    for (const float timeRatio : { 6.0f, 9.0f, 14.0f })
    {
        SCOPED_TRACE (timeRatio);
        auto vocoder = makeVocoder ({ 512, 4096, 4096 }, false);
        vocoder.setTimeAndPitchRatio (timeRatio, 1.0f);
        std::vector<float> x (44100);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * (float) std::sin (2.0 * M_PI * 441.0 * (double) i / 44100.0);
        const auto y = runQueue (vocoder, x);

        double lowest = 1e9, highest = 0.0;
        // Past the onset, which spreads over T blocks of the output.
        const auto settled = (std::size_t) (timeRatio * 8192.0f);
        for (std::size_t from = settled; from + 1024 < y.size() - 16384; from += 512)
        {
            const double level = rms (y, from, from + 1024);
            lowest = std::min (lowest, level);
            highest = std::max (highest, level);
        }
        EXPECT_LT (20.0 * std::log10 (highest / lowest), 0.5);
        EXPECT_NEAR (highest, 0.5 / std::sqrt (2.0), 0.05);
    }
}

TEST (PhaseVocoder, TapeSpeedRatiosPlaceAPulseAtItsExactOutputPosition)
{
    // With T = 1 / P every frame is the input frame rate-changed by P and overlap-added at its exact
    // rational position, so the vocoder plays the input at P times the speed: input n lands at
    // (n + D) / P, D the unit ratios' delay in the queue. Hops of 204.8 and 853.33 samples leave a fraction at
    // most frames, which a frame read from the wrong sub-sample start displaces by up to
    // |P - 1| / P samples. The pulse's centroid must lie within 0.1 sample.
    const double width = 8.0, pulseAt = 30000.0;
    std::vector<float> x (60000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::exp (-0.5 * std::pow (((double) i - pulseAt) / width, 2.0));

    // Around the loudest sample: the pulse at P = 0.6 is 13 samples wide.
    auto centroid = [] (const std::vector<float>& y)
    {
        const auto peak = (std::size_t) (std::max_element (y.begin(), y.end()) - y.begin());
        double moment = 0.0, mass = 0.0;
        for (auto i = peak < 200 ? 0 : peak - 200; i < std::min (y.size(), peak + 200); ++i)
        {
            moment += (double) i * y[i];
            mass += y[i];
        }
        return moment / mass;
    };

    auto unit = makeVocoder ({ 512, 4096, 4096 }, false);
    // In the queue: one block less one hop.
    const double delay = centroid (runQueue (unit, x)) - pulseAt;
    ASSERT_NEAR (delay, 3584.0, 0.01);

    for (const float pitchRatio : { 2.5f, 0.6f, 3.0f })
    {
        SCOPED_TRACE (pitchRatio);
        auto vocoder = makeVocoder ({ 512, 4096, 4096 }, false);
        vocoder.setTimeAndPitchRatio (1.0f / pitchRatio, pitchRatio);
        ASSERT_NE (vocoder.getSynthesisHop().denominator, 1);
        const double expected = (pulseAt + delay) / (double) pitchRatio;
        EXPECT_NEAR (centroid (runQueue (vocoder, x)), expected, 0.1);
    }
}

TEST (PhaseVocoder, MisuseIsReportedWithItsMessage)
{
    auto vocoder = makeVocoder ({ 512, 4096, 4096 }, true);
    try
    {
        vocoder.popOutput();
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "You should not use this output buffer, since you choose to output to the internal buffer");
    }

    vocoder.setTimeAndPitchRatio (2.0f, 1.0f);
    try
    {
        for (int i = 0; i < 512; ++i)
            vocoder.filterSample (0.0f);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "output the the internal buffer requires time shift ratio 1");
    }
}

TEST (PhaseVocoderSynthesis, SynthesisHopIsExact)
{
    struct Case { float t, p; std::int64_t numerator, denominator; };
    for (const auto c : { Case { 1.5f, 1.0f, 768, 1 }, Case { 0.1f, 1.0f, 256, 5 }, Case { 1.0f, 1.0f, 512, 1 },
                          Case { 12.0f, 1.0f, 2048, 1 }, Case { 1.0f, 12.0f, 512, 3 } })
    {
        const auto hop = computeSynthesisHop (512, c.t, c.p, 5.0f);
        EXPECT_EQ (hop.numerator, c.numerator) << c.t << " " << c.p;
        EXPECT_EQ (hop.denominator, c.denominator) << c.t << " " << c.p;
    }

    EXPECT_EQ (approximateRational (4001.5, 4000, 40).numerator, 0);
    EXPECT_EQ (approximateRational (4001.5, 4000, 40).denominator, 1);
    const auto sum = addRational ({ 1, 6 }, { 1, 3 });
    EXPECT_EQ (sum.numerator, 1);
    EXPECT_EQ (sum.denominator, 2);
    const auto difference = subtractRational ({ 7, 5 }, { 1, 1 });
    EXPECT_EQ (difference.numerator, 2);
    EXPECT_EQ (difference.denominator, 5);
}

TEST (PhaseVocoderSynthesis, FractionalHopEmitsWholeSamplesThatSumExactly)
{
    auto vocoder = makeVocoder ({ 512, 4096, 4096 }, false);
    vocoder.setTimeAndPitchRatio (0.1f, 1.0f);
    std::vector<std::uint64_t> bursts;
    runQueue (vocoder, steadySines (512 * 20, 8192), &bursts);

    ASSERT_EQ (bursts.size(), 20u);
    for (std::size_t i = 0; i < bursts.size(); ++i)
        EXPECT_TRUE (bursts[i] == 51 || bursts[i] == 52) << bursts[i];
    for (std::size_t i = 0; i + 5 <= bursts.size(); i += 5)
        EXPECT_EQ (bursts[i] + bursts[i + 1] + bursts[i + 2] + bursts[i + 3] + bursts[i + 4], 256u);
}

TEST (PhaseVocoderSynthesis, ResampleChangesAFramesRateByThePitchRatio)
{
    const int G = 4096;
    Eigen::VectorXf ramp (G);
    for (int i = 0; i < G; ++i)
        ramp[i] = (float) std::sin (2.0 * M_PI * 4.0 * i / G);

    struct Case { float pitch; Eigen::Index length; };
    for (const auto c : { Case { 2.0f, G / 2 }, Case { 0.5f, 2 * G }, Case { 3.0f, (G + 2) / 3 } })
    {
        SCOPED_TRACE (c.pitch);
        ResamplingLowPass resampler ((uint64_t) G, 1.0f / c.pitch);
        const auto y = resampler.resample (ramp, 0.0f);
        ASSERT_EQ (y.size(), c.length);
        // A slow sine read at the new rate: sample i is the input at i P.
        for (Eigen::Index i = y.size() / 4; i < 3 * y.size() / 4; i += 97)
            EXPECT_NEAR (y[i], std::sin (2.0 * M_PI * 4.0 * (double) i * c.pitch / G), 0.02) << i;
    }

    // A ratio change redesigns in place: the same result as a new design.
    ResamplingLowPass changed ((uint64_t) G, 1.0f);
    changed.setRateRatio (0.5f);
    ResamplingLowPass fresh ((uint64_t) G, 0.5f);
    EXPECT_EQ (changed.getOutputLength(), fresh.getOutputLength());
    EXPECT_TRUE (changed.resample (ramp, -0.25f).isApprox (fresh.resample (ramp, -0.25f)));
}
