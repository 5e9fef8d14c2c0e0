/*
 * Checks the dither noise both by its statistics and by exact equality. Helpers draw a run from a
 * seeded DitherNoise and reduce it to an rms value and a peak, which are compared with the levels
 * worked out for a shape and a bit depth. Fixed seeds make the runs repeatable, so a statistical
 * tolerance that holds once holds again. The last two tests cover quantise alone and then fed with
 * signal plus noise.
 */
#include <gtest/gtest.h>

#include "dsp/DitherNoise.h"

#include <cmath>
#include <vector>

using namespace Orbalune::SignalProcessing;

namespace
{
// Advances the generator by count steps, so a second call continues the sequence instead of
// repeating it.
std::vector<float> draw (DitherNoise& noise, int count)
{
    std::vector<float> values (static_cast<size_t> (count));
    for (auto& v : values)
        v = noise.nextNoise();
    return values;
}

// The mean is not removed, so an offset in the noise would raise the result too. An empty vector
// gives 0/0, a NaN.
double rms (const std::vector<float>& values)
{
    double sum = 0.0;
    for (auto v : values)
        sum += double (v) * v;
    return std::sqrt (sum / double (values.size()));
}

float maxAbs (const std::vector<float>& values)
{
    float m = 0.0f;
    for (auto v : values)
        m = std::max (m, std::abs (v));
    return m;
}
} // namespace

TEST (Random15, CoversFifteenBitsAndRepeatsWithTheSeed)
{
    Random15 a (1234), b (1234), c (1235);
    int lowest = Random15::maximum, highest = 0;
    double sum = 0.0;
    bool differs = false;
    // 2^20 draws over 32768 values average 32 hits per value, so a sound generator reaches both
    // ends of the range.
    constexpr int count = 1 << 20;
    for (int i = 0; i < count; ++i)
    {
        const int r = a.next();
        ASSERT_GE (r, 0);
        ASSERT_LE (r, Random15::maximum);
        ASSERT_EQ (r, b.next());
        // Once a difference is found, the || no longer evaluates c.next(), so c stops advancing
        // while a and b go on in step.
        differs = differs || r != c.next();
        lowest = std::min (lowest, r);
        highest = std::max (highest, r);
        sum += r;
    }
    EXPECT_EQ (lowest, 0);
    EXPECT_EQ (highest, Random15::maximum);
    EXPECT_NEAR (sum / count, 16383.5, 50.0);
    EXPECT_TRUE (differs);

    // By now a is 2^20 draws into its sequence; reseeding must bring it back to the first value.
    a.setSeed (1234);
    Random15 fresh (1234);
    EXPECT_EQ (a.next(), fresh.next());
}

TEST (DitherNoise, LevelFollowsTheBitDepthAndTheShape)
{
    // u is uniform in [-1, 1] (variance 1/3); the triangular shape averages two draws, the
    // Gaussian-like one ten, so with s = 2^bits the rms values are 1/(s sqrt 3), 1/(s sqrt 6), 1/(s sqrt 30).
    const struct { int shape; double rmsTimesScale; } shapes[] = {
        { DitherNoise::uniform, 1.0 / std::sqrt (3.0) },
        { DitherNoise::triangular, 1.0 / std::sqrt (6.0) },
        { DitherNoise::gaussian, 1.0 / std::sqrt (30.0) } };

    for (int bits : { 8, 16, 24 })
    {
        for (auto s : shapes)
        {
            DitherNoise noise;
            noise.setSeed (7);
            noise.setBitDepth (bits);
            noise.setNoiseShape (s.shape);
            EXPECT_EQ (noise.getBitDepth(), bits);
            const auto values = draw (noise, 200000);
            const double scale = std::ldexp (1.0, bits);
            // The peak of 2^-bits is half a quantisation step, the step being 2^(1 - bits): at 16
            // bits 1/65536 against 1/32768.
            EXPECT_LE (maxAbs (values), float (1.0 / scale)) << "bits " << bits << " shape " << s.shape;
            EXPECT_NEAR (rms (values) * scale, s.rmsTimesScale, 0.01 * s.rmsTimesScale)
                << "bits " << bits << " shape " << s.shape;
        }
    }
}

TEST (DitherNoise, DepthChangesTheLevelOnlyByPowersOfTwo)
{
    // The same seed draws the same sequence; a 24-bit target gets noise 256 times (48 dB) lower
    // than a 16-bit one, an 8-bit target 256 times higher.
    DitherNoise n16, n24, n8;
    for (auto* n : { &n16, &n24, &n8 })
        n->setSeed (99);
    n24.setBitDepth (24);
    n8.setBitDepth (8);
    // n16 is never given a depth, which makes it the probe for the default.
    EXPECT_EQ (n16.getBitDepth(), DitherNoise::defaultBitDepth);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = n16.nextNoise();
        // Exact equality is right here: scaling by a power of two changes only the float's
        // exponent, not its mantissa.
        ASSERT_EQ (n24.nextNoise() * 256.0f, v);
        ASSERT_EQ (n8.nextNoise(), v * 256.0f);
    }
}

TEST (DitherNoise, UnknownShapeAddsNothingAndDepth32SpansFullScale)
{
    DitherNoise off;
    off.setNoiseShape (3);
    std::vector<float> block (256, 0.25f);
    off.process (block.data(), int (block.size()));
    for (auto v : block)
        EXPECT_EQ (v, 0.25f);

    DitherNoise full;
    full.setSeed (5);
    full.setBitDepth (32);
    full.setNoiseShape (DitherNoise::uniform);
    const auto values = draw (full, 100000);
    EXPECT_LE (maxAbs (values), 1.0f);
    // About one uniform draw in 1000 lies beyond 0.999, so 100000 draws give roughly 100 chances
    // to pass this bound.
    EXPECT_GT (maxAbs (values), 0.999f);
}

TEST (DitherNoise, SameSeedGivesTheSameDitheredBlock)
{
    DitherNoise a, b, c;
    a.setSeed (42);
    b.setSeed (42);
    c.setSeed (43);
    std::vector<float> x (512, 0.1f), y (512, 0.1f), z (512, 0.1f);
    a.process (x.data(), 512);
    b.process (y.data(), 512);
    c.process (z.data(), 512);
    EXPECT_EQ (x, y);
    EXPECT_NE (x, z);
    // Guards against noise too small to change a float: at 0.1 neighbouring floats are about
    // 7.5e-9 apart, far below the 16-bit noise peak of 1.5e-5.
    EXPECT_NE (x, std::vector<float> (512, 0.1f));
}

TEST (DitherNoise, QuantiseRoundsToTheGridAndClips)
{
    // The grid runs from -1 to one step below +1, so +1.0 clips and -1.0 does not. For 0.3 at 8
    // bits, 0.3 x 128 = 38.4 rounds to 38.
    const float lsb16 = 1.0f / 32768.0f;
    const struct { float in; int bits; float out; } cases[] = {
        { 0.5f, 16, 0.5f }, { 1.0f, 16, 1.0f - lsb16 }, { -1.0f, 16, -1.0f }, { -1.5f, 16, -1.0f },
        { 0.6f * lsb16, 16, lsb16 }, { 0.4f * lsb16, 16, 0.0f }, { 0.3f, 8, 38.0f / 128.0f },
        { 1.0f, 24, 1.0f - 1.0f / 8388608.0f }, { 2.6f / 8388608.0f, 24, 3.0f / 8388608.0f } };
    for (auto c : cases)
        EXPECT_EQ (DitherNoise::quantise (c.in, c.bits), c.out) << c.in << " at " << c.bits;
}

TEST (DitherNoise, DitheredQuantisationKeepsDetailBelowOneStep)
{
    // A level of 0.3 of a step vanishes when quantised plainly. With uniform noise of half a step
    // either way the quantised mean is exactly the level; with the triangular shape (also half a
    // step either way) it is 0.18 of a step. The output stays on the target grid.
    const struct { int shape; double meanInSteps; } shapes[] = {
        { DitherNoise::uniform, 0.3 }, { DitherNoise::triangular, 0.18 } };

    for (int bits : { 8, 16, 24 })
    {
        const double step = std::ldexp (1.0, 1 - bits);
        const float level = float (0.3 * step);
        EXPECT_EQ (DitherNoise::quantise (level, bits), 0.0f);

        for (auto s : shapes)
        {
            DitherNoise noise;
            noise.setSeed (2024);
            noise.setBitDepth (bits);
            noise.setNoiseShape (s.shape);
            constexpr int count = 200000;
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
            {
                // The sum reaches the next step when the noise exceeds 0.2 of a step. For uniform
                // noise that chance is 0.3; for the triangular shape it is 0.3^2 / (2 x 0.5^2) =
                // 0.18.
                const float q = DitherNoise::quantise (level + noise.nextNoise(), bits);
                const double steps = q / step;
                // The step is a power of two, so the division is exact and a value on the grid
                // gives a whole number.
                ASSERT_EQ (steps, std::round (steps));
                sum += steps;
            }
            EXPECT_NEAR (sum / count, s.meanInSteps, 0.006) << "bits " << bits << " shape " << s.shape;
        }
    }
}
