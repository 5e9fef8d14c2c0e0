/*
 * Checks the sample rate converter from its building blocks upwards: the fraction search, the
 * low-pass design, the mirrored access and the Lagrange interpolation, then the converter itself.
 * A converter is driven one sample at a time by writeInput and processSample, and its results wait
 * in outputQueue, which may hold none, one or several samples after a step. Quality 2 and 3 are
 * run side by side in several tests because they can take different paths, interpolating between
 * upsampled samples or stepping on an exact rational grid.
 */
#include "KlangornTestSupport.h"

#include "dsp/FixedSampleRateConverter.h"
#include "dsp/InfinityAccessWrapper.h"
#include "dsp/LagrangeInterpolator.h"
#include "dsp/Rational.h"
#include "dsp/RealFft.h"
#include "dsp/SincLowPass.h"

#include <cmath>
#include <stdexcept>

using namespace Orbalune::SignalProcessing;
using Resample::FixedSampleRateConverter;

namespace
{
constexpr float attenuation = -150.0f;
// This is 2^-9, so band edges built from it and from 1/8 are exact in binary.
constexpr float transitionWidth = 0.001953125f;

TEST (ApproximateRational, GivesTheConvergentWithinTheLimit)
{
    struct Case { double x; std::int64_t numerator, denominator; };
    // The casts through float carry single-precision rounding into the search, as a float ratio
    // does in the converter; 160/147 must still be found. A negative value keeps its sign in the
    // numerator.
    const Case cases[] = {
        { 1.5, 3, 2 }, { (double) 0.1f, 1, 10 }, { 2.25, 9, 4 }, { 2.0, 2, 1 }, { 0.5, 1, 2 },
        { (double) (float) (48000.0 / 44100.0), 160, 147 }, { (double) (float) (44100.0 / 48000.0), 147, 160 },
        { (double) (float) (44100.0 / 96000.0), 147, 320 }, { -1.5, -3, 2 },
        { 3.14159265358979, 355, 113 }, // the next convergent, 103993/33102, passes the limit
    };
    for (const auto& c : cases)
    {
        const auto r = approximateRational (c.x, 400, 40);
        EXPECT_EQ (r.numerator, c.numerator) << c.x;
        EXPECT_EQ (r.denominator, c.denominator) << c.x;
    }
    // A zero numerator is the sign that no fraction was found, so a caller has to test for it
    // before using the result.
    EXPECT_EQ (approximateRational (1000.5, 400, 40).numerator, 0); // even the first term is too big
}

TEST (SincLowPass, UpsamplingByEightDesignHasTheExpectedLengthAndStopBand)
{
    // The upsampling-by-8 filter: cutoff 1/8 - 2 x 2^-9 of the upsampled Nyquist frequency.
    const double cutoff = 0.125 - 2.0 * transitionWidth;
    const auto taps = designSincLowPass (attenuation, transitionWidth, cutoff);
    ASSERT_EQ (taps.size(), 2929u);
    // The centre tap, (2929 - 1) / 2 = 1464, is scaled to 1, so the taps do not sum to 1 and the
    // response below has to be divided by their sum.
    EXPECT_EQ (taps[1464], 1.0f);
    for (size_t i = 0; i < taps.size(); ++i)
        ASSERT_EQ (taps[i], taps[taps.size() - 1 - i]) << i;

    // Magnitude response on a fine grid: at least 149 dB down from the Nyquist frequency of the
    // lower rate (cutoff + 2 x transition) on, flat in the pass band.
    constexpr int N = 1 << 16;
    RealFft<double> fft (N);
    Eigen::VectorXd padded = Eigen::VectorXd::Zero (N);
    double dc = 0.0;
    for (size_t i = 0; i < taps.size(); ++i)
        padded[(Eigen::Index) i] = taps[i], dc += taps[i];
    const auto bins = fft.forward (padded);
    // The forward transform is scaled by 1/sqrt (N); multiplying by sqrt (65536) = 256 gives the
    // plain sum that dc can be compared with.
    const double toPlain = std::sqrt ((double) N);
    double worstStop = 0.0, worstPass = 0.0;
    // The stop band starts at f = 0.125, bin 4096, and the pass band ends at 0.1171875, bin 3840.
    // Bins between them lie in the transition and count for neither.
    for (int k = 1; k < N / 2; ++k)
    {
        const double f = 2.0 * k / N; // relative to Nyquist
        const double magnitude = std::abs (bins[k]) * toPlain / dc;
        if (f >= cutoff + 2.0 * transitionWidth)
            worstStop = std::max (worstStop, magnitude);
        else if (f <= cutoff - 2.0 * transitionWidth)
            worstPass = std::max (worstPass, std::abs (magnitude - 1.0));
    }
    EXPECT_LT (20.0 * std::log10 (worstStop), -149.0);
    EXPECT_LT (worstPass, 1e-6);
}

TEST (SincLowPass, HelperValues)
{
    EXPECT_EQ (besselI0 (0.0f), 1.0f);
    EXPECT_NEAR (besselI0 (1.0f), 1.2660658777520082f, 1e-6f);
    EXPECT_NEAR (besselI0Precise (20.0), 4.355828255955353e7, 1e-7 * 4.355828255955353e7);

    // With a limit below the filter length the block size falls back to the filter length itself.
    EXPECT_EQ (findOptimalBlockSize (367, 100), 367);
    const int block = findOptimalBlockSize (367, 10000000);
    // Convolving a block with 367 taps gives block + 366 samples, so this FFT size holds the
    // result without wrap-around. The smallest power of two that leaves room for a block is 512.
    const int fftSize = block + 366;
    EXPECT_EQ (fftSize & (fftSize - 1), 0);
    EXPECT_GE (fftSize, 1 << 9);

    const auto window = dolphChebyshevWindow (101, -100.0);
    EXPECT_NEAR (window[50], 1.0, 1e-12);
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_NEAR (window[i], window[100 - i], 1e-12);
        EXPECT_LT (window[i], window[i + 1]);
    }
}

TEST (InfinityAccessWrapper, MirrorsWithTheEdgeSampleRepeated)
{
    Eigen::VectorXf v (6);
    v << 10, 11, 12, 13, 99, 99; // logical length 4: the last two are not part of the signal
    InfinityAccessWrapper<float, Eigen::VectorXf> w (v, 4);
    // Index -1 reads sample 0 and index 4 reads sample 3, so the edges appear twice. Reading a 99
    // would mean that the vector's size was used instead of the logical length.
    const std::pair<int, float> cases[] = { { 0, 10 }, { 3, 13 }, { -1, 10 }, { -2, 11 }, { 4, 13 }, { 5, 12 }, { 6, 11 } };
    for (auto [index, expected] : cases)
        EXPECT_EQ (w[index], expected) << index;
}

TEST (LagrangeInterpolator, ReproducesPolynomialsOfItsOrder)
{
    CircularBuffer<float> ring (16);
    auto quartic = [] (double x) { return 0.5 + 0.25 * x - 0.125 * x * x + 0.03 * x * x * x - 0.01 * x * x * x * x; };
    for (int i = 0; i < 16; ++i)
        ring[(std::uint32_t) i] = (float) quartic (i - 4); // element k relative to read index 4 holds quartic(k)
    // Position 0 needs elements -2 and -1 as well, which sit in slots 2 and 3. With the read index
    // at 0 they would wrap to the far end of the ring and break the polynomial.
    ring.readIndex = 4;

    LagrangeInterpolator<CircularBuffer<float>, float, -2, 2> five (ring);
    EXPECT_EQ (five.getOrder(), 4);
    for (float position : { 0.0f, 0.25f, 0.5f, 0.9f, 1.5f, 3.75f })
        EXPECT_NEAR (five.interpolateAt (position), quartic (position), 2e-6) << position;

    Eigen::VectorXf v (5);
    auto quadratic = [] (double x) { return 1.0 - 0.5 * x + 0.25 * x * x; };
    for (int i = 0; i < 5; ++i)
        v[i] = (float) quadratic (i);
    InfinityAccessWrapper<float, Eigen::VectorXf> wrapper (v, 5);
    LagrangeInterpolator<InfinityAccessWrapper<float, Eigen::VectorXf>, float, -1, 1> three (wrapper);
    EXPECT_EQ (three.getOrder(), 2);
    // The points used for 3.99 are 2, 3 and 4, so these positions stay clear of the mirrored
    // samples, which do not follow the quadratic.
    for (float position : { 1.0f, 1.3f, 2.5f, 3.99f })
        EXPECT_NEAR (three.interpolateAt (position), quadratic (position), 1e-6) << position;
}

TEST (FixedSampleRateConverter, ChoosesItsPathByRatioAndQuality)
{
    struct Case { double ratio; int quality; int factor; bool integerStep; bool exact; };
    // The ratio is output rate over input rate, and the step through the upsampled signal is
    // factor / ratio. For 44100/48000 = 147/160, factor 147 gives the whole step 160, while factor
    // 4 gives about 4.354 and needs interpolation.
    const Case cases[] = {
        { 44100.0 / 48000.0, 1, 1, false, false },
        { 44100.0 / 48000.0, 2, 4, false, false },
        { 44100.0 / 48000.0, 3, 147, true, true },   // exact grid: 147 phases, step 160
        { 48000.0 / 44100.0, 2, 4, false, false },
        { 2.0, 2, 2, true, false },                  // L = 2, upsampled step 1: no interpolation
        { 0.5, 2, 1, true, false },                  // L = 1, upsampled step 2
        { 0.5, 3, 1, true, true },
        { 44101.0 / 44100.0, 3, 1, false, false },   // no small fraction: the interpolating path
        { 24.0, 3, 24, true, true },
        { 192000.0 / 44100.0, 3, 640, true, true },  // 640/147: beyond the interpolating path's limit of 400
        { 192000.0 / 44100.0, 2, 4, false, false },
    };
    for (const auto& c : cases)
    {
        FixedSampleRateConverter<float> converter ((float) c.ratio, c.quality, 4096, -1, attenuation, transitionWidth);
        EXPECT_EQ (converter.getUpsamplingFactor(), c.factor) << c.ratio << " q" << c.quality;
        EXPECT_EQ (converter.isIntegerStep(), c.integerStep) << c.ratio << " q" << c.quality;
        EXPECT_EQ (converter.isExactRational(), c.exact) << c.ratio << " q" << c.quality;
    }

    FixedSampleRateConverter<float> interpolating ((float) (44100.0 / 48000.0), 2, 4096, -1, attenuation, transitionWidth);
    EXPECT_FLOAT_EQ (interpolating.getUpsampledStep(), (float) 4 / (float) (44100.0 / 48000.0));
}

TEST (FixedSampleRateConverter, NeedsABlockSizeOrASignalLength)
{
    // Both -1 arguments mean "not given". The check has to work on either path, so two qualities
    // are tried with a ratio other than 1.
    for (int quality : { 2, 3 })
    {
        try
        {
            FixedSampleRateConverter<float> converter (2.0f, quality, -1, -1, attenuation, transitionWidth);
            ADD_FAILURE() << "no error for quality " << quality;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "SRC: you should choose between optimal block size or manually assigned block size");
        }
    }
}

TEST (FixedSampleRateConverter, RatioOnePassesEverySampleAtOnce)
{
    // Here the block size is left out and a signal length of 1000 is given instead, the other
    // accepted combination.
    FixedSampleRateConverter<float> converter (1.0f, 3, -1, 1000, attenuation, transitionWidth);
    const float input[] = { 0.25f, -0.75f, 0.5f, 0.0f };
    for (float x : input)
    {
        converter.writeInput (0, x);
        converter.processSample();
        // At ratio 1 there is no filter delay: one sample must be waiting after each step,
        // unchanged.
        ASSERT_EQ (converter.outputQueue.getNumQueued(), 1u);
        EXPECT_EQ (converter.outputQueue.pop(), x);
    }
    // The peaks are absolute values, so the largest one comes from the negative sample -0.75.
    EXPECT_EQ (converter.inputPeak, 0.75f);
    EXPECT_EQ (converter.outputPeak, 0.75f);
}

// Each input sample of a 2x conversion yields two outputs once the start-up delay has passed, on
// both paths.
TEST (FixedSampleRateConverter, DoublingYieldsTwoOutputsPerInputAfterTheDelay)
{
    for (int quality : { 2, 3 })
    {
        FixedSampleRateConverter<float> converter (2.0f, quality, 256, -1, attenuation, transitionWidth);
        int total = 0;
        int firstInputWithOutput = -1;
        for (int i = 0; i < 4000; ++i)
        {
            converter.writeInput (0, 0.5f);
            converter.processSample();
            const int n = (int) converter.outputQueue.getNumQueued();
            // Empties the queue by moving the read index up to the write index; otherwise n would
            // also count samples from earlier inputs.
            converter.outputQueue.readIndex = converter.outputQueue.writeIndex;
            if (n > 0 && firstInputWithOutput < 0)
                firstInputWithOutput = i;
            // The first input with output is exempt, since the delay may end between two outputs
            // and leave just one there.
            if (firstInputWithOutput >= 0 && i > firstInputWithOutput)
                ASSERT_EQ (n, 2) << "quality " << quality << " input " << i;
            total += n;
        }
        // Fails when nothing ever came out, the index then still being -1, as well as when output
        // came without delay.
        EXPECT_GT (firstInputWithOutput, 0);
        // At least one output from the first productive input and two from each later one make 2 x
        // (4000 - first) - 1.
        EXPECT_GE (total, 2 * (4000 - firstInputWithOutput) - 1);
    }
}

TEST (FixedSampleRateConverter, ResetReturnsToTheConstructedBehaviour)
{
    for (int quality : { 2, 3 })
    {
        FixedSampleRateConverter<float> converter ((float) (48000.0 / 44100.0), quality, 512, -1, attenuation, transitionWidth);
        // Restarts the sine at i = 0 on each call but keeps the converter's state, so the second
        // run matches the first only if reset cleared that state.
        auto run = [&] {
            std::vector<float> out;
            for (int i = 0; i < 3000; ++i)
            {
                converter.writeInput (0, (float) std::sin (0.05 * i));
                converter.processSample();
                while (! converter.outputQueue.isQueueEmpty())
                    out.push_back (converter.outputQueue.pop());
            }
            return out;
        };
        const auto first = run();
        converter.reset();
        EXPECT_EQ (converter.outputPeak, 0.0f);
        const auto second = run();
        // Equal lengths show that the start-up delay and the position between samples were
        // restored, not just the stored signal.
        ASSERT_EQ (first.size(), second.size()) << quality;
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_NEAR (first[i], second[i], 1e-6f) << quality << " at " << i;
    }
}
} // namespace
