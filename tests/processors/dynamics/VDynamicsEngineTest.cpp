/*
 * Measures the multiband and de-esser engines from outside, mostly through their impulse
 * responses. A helper drives an engine with one impulse and collects its output, and two others
 * turn that response into a level at one frequency or a spread over the spectrum. This holds only
 * while the gains stand still, so the flatness tests use ratio 1 or a threshold that is never
 * reached. The remaining tests read settings back, let a sine settle the compressor, or compare
 * the detector sample by sample with separately built filters.
 */
#include "processors/dynamics/VDeEsserEngine.h"
#include "processors/dynamics/VMultibandEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
/** Magnitude in dB of an impulse response at frequency (Hz). */
double magnitudeDb (const std::vector<double>& response, double frequency, double rate)
{
    std::complex<double> sum;
    // One bin of a Fourier sum: z turns by this angle per sample, so sample n is weighted by step
    // to the power n. At a quarter of the rate the step is -90 degrees and z runs 1, -i, -1, i.
    const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    std::complex<double> z (1.0, 0.0);
    for (const double h : response)
    {
        sum += h * z;
        z *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}

/** Largest minus smallest magnitude of a response between 20 Hz and 0.45 times the rate. */
double magnitudeSpread (const std::vector<double>& response, double rate)
{
    // Both start far outside any level expected here, so the first frequency replaces them.
    double lowest = 1.0e9, highest = -1.0e9;
    // Steps of 3 % space the points evenly in pitch. At 44100 Hz that makes 234 points up to 19845
    // Hz, each a full pass over the response.
    for (double f = 20.0; f < 0.45 * rate; f *= 1.03)
    {
        const double m = magnitudeDb (response, f, rate);
        lowest = std::min (lowest, m);
        highest = std::max (highest, m);
    }
    return highest - lowest;
}

// Feeds 0.5 and then zeros, and doubles the output to give the response to a unit impulse. The
// scaling is valid only for a linear system, and the system keeps its state between calls, so it
// must be called once per sample, in order.
std::vector<double> impulseResponse (const std::function<double (float)>& system, int length)
{
    std::vector<double> h ((size_t) length);
    for (int n = 0; n < length; ++n)
        h[(size_t) n] = system (n == 0 ? 0.5f : 0.0f) * 2.0;
    return h;
}
} // namespace

TEST (VMultibandEngine, BandsSumFlatAtRatioOne)
{
    for (const double rate : { 32000.0, 44100.0, 96000.0 })
    {
        VMultibandEngine engine (rate);
        const auto h = impulseResponse ([&engine] (float x) {
            const auto bands = engine.processSample (x);
            return (double) bands[0] + bands[1] + bands[2] + bands[3];
        }, 32768);

        EXPECT_LT (magnitudeSpread (h, rate), 1.0e-4) << rate;
        for (const float g : engine.getGainsDb())
            EXPECT_EQ (g, 0.0f);
    }
}

TEST (VMultibandEngine, BandsSplitAtTheCrossovers)
{
    VMultibandEngine engine (44100.0);
    // A new engine for every reading, so no filter state is left over from an earlier one.
    const auto bandResponse = [] (int band, double frequency) {
        VMultibandEngine e (44100.0);
        const auto h = impulseResponse ([&e, band] (float x) { return (double) e.processSample (x)[(size_t) band]; }, 16384);
        return magnitudeDb (h, frequency, 44100.0);
    };

    // Each band passes its own range and stops the others'; at a crossover both sides are at -3 dB.
    EXPECT_NEAR (bandResponse (0, 200.0), 0.0, 0.1);
    EXPECT_LT (bandResponse (0, 8000.0), -40.0);
    // The middle bands get a wider tolerance because a crossover on either side (1000 and 3000 Hz,
    // or 3000 and 10000 Hz) takes a little off their level.
    EXPECT_NEAR (bandResponse (1, 1700.0), 0.0, 0.5);
    EXPECT_NEAR (bandResponse (2, 5000.0), 0.0, 0.5);
    EXPECT_NEAR (bandResponse (3, 16000.0), 0.0, 0.1);
    EXPECT_LT (bandResponse (3, 200.0), -40.0);
    // -3.01 dB is 10 log10 (0.5): each side carries half the power at the crossover.
    EXPECT_NEAR (bandResponse (0, 1000.0), -3.01, 0.1);
    EXPECT_NEAR (bandResponse (1, 1000.0), -3.01, 0.1);
}

TEST (VMultibandEngine, InitialCrossoversFollowTheRate)
{
    // At 32000 Hz the crossovers are 1000, 2000 and 10000 scaled by 32000 / 44100 = 0.7256. The
    // middle one is therefore 1451.2, not 3000 scaled, which would be 2176.9.
    struct Case { double rate, c0, c1, c2; };
    for (const auto& c : { Case { 32000.0, 725.6, 1451.2, 7256.2 }, Case { 44100.0, 1000.0, 3000.0, 10000.0 },
                           Case { 96000.0, 1000.0, 3000.0, 10000.0 } })
    {
        VMultibandEngine engine (c.rate);
        for (const float g : engine.getGainsDb())
            EXPECT_EQ (g, 0.0f);
        EXPECT_NEAR (engine.getCrossoverFrequency (0), c.c0, 0.05);
        EXPECT_NEAR (engine.getCrossoverFrequency (1), c.c1, 0.05);
        EXPECT_NEAR (engine.getCrossoverFrequency (2), c.c2, 0.05);
    }
}

TEST (VMultibandEngine, SettingsReachTheirBandOnly)
{
    VMultibandEngine engine (48000.0);
    engine.setParameter (0, VMultibandEngine::crossoverKind, 3, 5000.0);   // no fourth crossover
    engine.setParameter (0, VMultibandEngine::crossoverKind, -1, 5000.0);
    EXPECT_DOUBLE_EQ (engine.getCrossoverFrequency (2), 10000.0);

    // For a crossover the third argument picks the target: band 2 is passed, yet crossover 1
    // moves.
    engine.setParameter (2, VMultibandEngine::crossoverKind, 1, 4000.0);
    EXPECT_DOUBLE_EQ (engine.getCrossoverFrequency (1), 4000.0);

    engine.setParameter (2, VMultibandEngine::compressorKind, VCompressorEngine::ratioParameter, 8.0);
    engine.setParameter (2, VMultibandEngine::compressorKind, 8, 3.0);   // no such setting
    engine.setParameter (7, VMultibandEngine::compressorKind, VCompressorEngine::ratioParameter, 3.0);
    EXPECT_EQ (engine.getCompressor (2).getRatio(), 8.0);
    for (const int band : { 0, 1, 3 })
        EXPECT_EQ (engine.getCompressor (band).getRatio(), 1.0);
}

TEST (VMultibandEngine, CrossoverChangeGlidesAndStaysNearlyFlat)
{
    VMultibandEngine engine (48000.0);
    for (int n = 0; n < 4800; ++n)
        engine.processSample (0.0f);

    // The 4800 samples that follow last 0.1 s. The response must be taken after the glide, as
    // moving coefficients have no single response, and feeding silence keeps the filters at rest
    // until the impulse.
    engine.setParameter (0, VMultibandEngine::crossoverKind, 0, 300.0);
    // The coefficients land on the new design within the glide; the sum stays flat after it.
    for (int n = 0; n < 4800; ++n)
        engine.processSample (0.0f);

    const auto h = impulseResponse ([&engine] (float x) {
        const auto bands = engine.processSample (x);
        return (double) bands[0] + bands[1] + bands[2] + bands[3];
    }, 32768);
    EXPECT_LT (magnitudeSpread (h, 48000.0), 1.0e-4);
}

TEST (VDeEsserEngine, SplitBandWithoutReductionIsFlat)
{
    const double rate = 44100.0;
    VDeEsserEngine engine (rate, 4.0, 0.0, 0.0, 7000.0, 14000.0);   // threshold 0 dB: never reached
    engine.setWideBand (false);
    const auto h = impulseResponse ([&engine] (float x) { return (double) engine.processSample (x, x); }, 32768);
    EXPECT_LT (magnitudeSpread (h, rate), 1.0e-4);
}

TEST (VDeEsserEngine, ReducesOnlySibilanceBandSideChains)
{
    const double rate = 44100.0;
    // Runs one second of a sine at half scale, about -9 dB RMS. Passed whole by the detector, that
    // is 31 dB over the threshold, and ratio 20 would take off about 29 dB; the -10 dB limits
    // below leave ample room for filter loss.
    const auto settledGainDb = [rate] (double frequency, bool wide) {
        VDeEsserEngine engine (rate, 20.0, -40.0, 0.0, 7000.0, 14000.0);
        engine.setWideBand (wide);
        for (int n = 0; n < 44100; ++n)
        {
            const float x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * n / rate));
            engine.processSample (x, x);
        }
        return engine.getGainDb();
    };

    EXPECT_GT (settledGainDb (500.0, true), -0.5f);
    EXPECT_LT (settledGainDb (10000.0, true), -10.0f);
    EXPECT_LT (settledGainDb (10000.0, false), -10.0f);
}

TEST (VDeEsserEngine, DetectorMatchesItsDesignedFilters)
{
    // The detector runs the designed sections inline; it must give what the filters give.
    const double rate = 48000.0;
    const auto designed = [rate] (int type, double frequency) {
        auto filter = std::make_unique<VCascadeFilter>();
        filter->setOrder (VDeEsserEngine::detectorOrder);
        filter->setPassbandRipple (3.0);
        filter->setType (type);
        // The filter's own upper cutoff, gain and Q are handed back, so the call brings in only a
        // new frequency and rate.
        filter->setParameters (frequency, filter->getUpperCutoff(), filter->getGain(), filter->getQ(), rate, VCascadeFilter::all);
        return filter;
    };

    VDeEsserEngine engine (rate, 4.0, -30.0, 0.0, 7000.0, 14000.0);
    auto lowPass = designed (7, 14000.0);
    auto highPass = designed (8, 7000.0);
    // Only the mean square of this compressor is used, so the RMS time has to match the engine's
    // while ratio and threshold have no effect on the comparison.
    VCompressorEngine reference (rate, 4.0, -30.0, VDeEsserEngine::attackTime, VDeEsserEngine::releaseTime,
                                 VDeEsserEngine::rmsTime, 0.0, 0.0);
    juce::Random random (4);
    for (int n = 0; n < 20000; ++n)
    {
        // Both sides change at the same sample, in mid-signal, so the match must also survive a
        // redesign with filters already running.
        if (n == 10000)
        {
            engine.setParameter (VDeEsserEngine::splitFrequencyParameter, 5000.0);
            highPass->setParameters (5000.0, highPass->getUpperCutoff(), highPass->getGain(), highPass->getQ(), rate, VCascadeFilter::all);
        }
        const float x = random.nextFloat() * 2.0f - 1.0f;
        engine.detect (x);
        // High-pass first, then low-pass, then rounding to float: the comparison below is exact,
        // so even a different order of rounding could fail it.
        reference.updateMeanSquare ((float) lowPass->processSample (highPass->processSample (x)));
        ASSERT_EQ (engine.getMeanSquare(), reference.getMeanSquare()) << n;
    }
}
