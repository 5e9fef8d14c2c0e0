/*
 * Runs the filters and helpers sample by sample and compares them with closed-form results or with
 * each other. Butterworth designs feed both the all-pass lattice pair and second-order sections,
 * so two structures can be checked on one design; ResamplingLowPass is tested on whole frames and
 * through its cascade. The filters carry state between calls, so each comparison gives both sides
 * the same samples in the same order, starting from fresh or reset filters.
 */
#include "dsp/AllpassLattice.h"
#include "dsp/BiquadCascade.h"
#include "dsp/DirectFormFilter.h"
#include "dsp/FrequencyGlide.h"
#include "dsp/IirDesign.h"
#include "dsp/ResamplingLowPass.h"
#include "dsp/SecondOrderSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace Orbalune::SignalProcessing;

namespace
{
const double pi = 3.14159265358979323846;

// 10 log10(2) is about 3.01 dB, a halving of the power, so the ripple setting makes the cutoff the
// usual half-power point of a Butterworth filter.
ZeroPoleGain<double> butterworthLowPass (int order, double cutoff)
{
    IirDesignSpec<double> spec;
    spec.passRippleDecibels = 10.0 * std::log10 (2.0);
    spec.order = order;
    return designButterworthLowPass (cutoff, spec);
}

// Frequency is in units of Nyquist: 1.0 turns the phase by pi per sample. The sum is the exact
// response only if h has died away by its last sample.
std::complex<double> dtft (const std::vector<double>& h, double normalisedFrequency)
{
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -pi * normalisedFrequency * (double) n);
    return sum;
}

/** Deterministic test noise in [-1, 1). */
struct Noise
{
    // Each new Noise starts from this same state, so every test that makes one gets the same
    // sequence.
    uint32_t state = 12345;
    // The unsigned state wraps modulo 2^32. Dividing by 2^31 maps it to [0, 2), and subtracting 1
    // gives the range: state 0 becomes -1 and the largest state falls just short of 1.
    double next() { state = state * 1664525u + 1013904223u; return (double) state / 2147483648.0 - 1.0; }
};
} // namespace

TEST (DirectFormFilter, PassThroughAndSinglePrecisionOutput)
{
    // Without coefficients the double comes back untouched, while the identity section below
    // rounds its output to float although its gain is 1.
    DirectFormFilter empty;
    EXPECT_EQ (empty.processSample (0.1234567891234), 0.1234567891234);

    DirectFormFilter identity;
    identity.b = { 1.0, 0.0, 0.0 };
    identity.a = { 1.0, 0.0, 0.0 };
    EXPECT_EQ (identity.processSample (0.1234567891234), (double) 0.1234567891234f);

    // The history keeps full precision: a one-sample delay returns the unrounded input rounded once.
    DirectFormFilter delay;
    delay.b = { 0.0, 1.0, 0.0 };
    delay.a = { 1.0, 0.0, 0.0 };
    delay.processSample (0.1);
    EXPECT_EQ (delay.processSample (0.0), (double) 0.1f);
    delay.clearHistory();
    EXPECT_EQ (delay.processSample (0.0), 0.0);
}

TEST (AllpassLattice, BranchEqualsTheDirectFormAllpass)
{
    // A(z) = 1 - 0.5 z^-1 + 0.3 z^-2; the all-pass is z^-2 A(1/z) / A(z).
    const std::vector<double> a { 1.0, -0.5, 0.3 };
    AllpassLattice lattice (reflectionCoefficients (a));
    DirectFormFilter direct;
    // An all-pass numerator is the denominator reversed, here { 0.3, -0.5, 1 }, which gives gain 1
    // at every frequency.
    direct.b = { a[2], a[1], a[0] };
    direct.a = a;

    Noise noise;
    for (int n = 0; n < 200; ++n)
    {
        const double x = noise.next();
        // The direct form rounds its output to single precision, so the two can agree only to
        // about that.
        EXPECT_NEAR (lattice.processSample (x), direct.processSample (x), 1e-6) << n;
    }

    // With all reflection coefficients zero nothing is fed back and three stages become a pure
    // delay of three samples.
    AllpassLattice delay ({ 0.0, 0.0, 0.0 });
    const double input[] = { 1.0, 2.0, 3.0, 4.0, 5.0 };
    const double expected[] = { 0.0, 0.0, 0.0, 1.0, 2.0 };
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ (delay.processSample (input[n]), expected[n]);
}

// When two all-pass branches of gain 1 are combined as half their sum and half their difference,
// the squared magnitudes of the results add up to 1 at each frequency. The low-pass must also
// follow the magnitude of the design it was split from.
TEST (AllpassLattice, SeventhOrderCrossoverIsPowerComplementary)
{
    const double cutoff = 0.1;
    const auto design = butterworthLowPass (7, cutoff);
    AllpassLatticePair pair (zpkToAllpassPair (design));

    std::vector<double> low, high;
    for (int n = 0; n < 4096; ++n)
    {
        // One call advances both branches; the two getters then read the outputs for that same
        // sample.
        pair.processSample (n == 0 ? 1.0 : 0.0);
        low.push_back (pair.getLowPass());
        high.push_back (pair.getHighPass());
    }

    for (int i = 0; i < 40; ++i)
    {
        // The 40 points run from 0.0125 to 0.9875, so they miss DC and Nyquist themselves.
        const double f = (i + 0.5) / 40.0;
        const auto l = dtft (low, f), h = dtft (high, f);
        EXPECT_NEAR (std::norm (l) + std::norm (h), 1.0, 1e-9) << f;
        EXPECT_NEAR (std::abs (l), std::abs (design.evaluate (std::polar (1.0, pi * f))), 1e-9) << f;
    }

    pair.reset();
    EXPECT_EQ (pair.output1, 0.0);
    pair.processSample (0.0);
    EXPECT_EQ (pair.getLowPass(), 0.0);
}

TEST (AllpassLattice, LatticeAndDirectFormRunTheSameDesign)
{
    const auto design = butterworthLowPass (7, 0.15);
    AllpassLatticePair pair (zpkToAllpassPair (design));

    std::vector<DirectFormFilter> sections;
    // The sections run in series below, each fed by the output of the one before. All of them are
    // needed to make up the seventh-order response.
    for (auto& s : zpkToSecondOrderSections (design))
    {
        sections.emplace_back();
        sections.back().b = { s.b0, s.b1, s.b2 };
        sections.back().a = { s.a0, s.a1, s.a2 };
    }

    Noise noise;
    double largestDifference = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        const double x = noise.next();
        double y = x;
        for (auto& s : sections)
            y = s.processSample (y);

        pair.processSample (x);
        largestDifference = std::max (largestDifference, std::abs (pair.getLowPass() - y));
    }

    // The limit is far looser than double precision because each direct-form section rounds its
    // output to float, and the later sections filter that rounding too.
    EXPECT_LT (largestDifference, 1e-5);
}

TEST (BiquadCascade, PlainAndCompensatedStepsAgree)
{
    BiquadCascade<double> none;
    // With no sections only the gains act: 3 * 2 * 0.25 = 1.5, exact in binary.
    none.inputGain = 2.0;
    none.outputGain = 0.25;
    EXPECT_EQ (none.processSample (3.0), 1.5);

    const auto sections = zpkToSecondOrderSections (butterworthLowPass (6, 0.05));
    // Two copies, because each cascade keeps its own history.
    BiquadCascade<double> plain (sections), compensated (sections);
    Noise noise;
    for (int n = 0; n < 5000; ++n)
    {
        const double x = noise.next();
        EXPECT_NEAR (plain.processSample (x), compensated.processSampleCompensated (x), 1e-9);
    }

    plain.reset();
    EXPECT_EQ (plain.processSample (0.0), 0.0);
}

TEST (FrequencyGlide, HalvingTakesSevenStepsAndLandsExactly)
{
    FrequencyGlide glide;
    glide.sampleRate = 44100.0;
    glide.glideTime = 0.05;
    glide.current = 1000.0;
    glide.target = 1000.0;
    // The rate, glide time and current value have to be in place first, as the steps are worked
    // out from them. Each step multiplies by 0.9: 0.9^6 = 0.531 is still above one half and 0.9^7
    // = 0.478 is below it, hence 7 steps of floor(2205 / 7) = 315 samples.
    glide.setTarget (500.0);

    EXPECT_EQ (glide.totalSteps, 7);
    EXPECT_EQ (glide.samplesPerStep, (int) std::floor (0.05 * 44100.0 / 7));
    EXPECT_EQ (glide.counter, 0);

    double expected = 1000.0;
    for (int s = 1; s <= 7; ++s)
    {
        glide.step();
        expected *= 0.9;
        if (s < 7)
            EXPECT_DOUBLE_EQ (glide.current, expected);
    }
    // Six steps reach 531.4; a seventh full step would overshoot to 478.3, so the last one lands
    // on the target itself.
    EXPECT_EQ (glide.current, 500.0);

    // One further step brings the glide to rest.
    glide.step();
    EXPECT_EQ (glide.counter, -1);
    EXPECT_FALSE (glide.countSample());

    // The same target again does not restart; a target of 0 glides toward 1e-8.
    glide.setTarget (500.0);
    EXPECT_EQ (glide.counter, -1);
    glide.setTarget (0.0);
    EXPECT_EQ (glide.target, 1e-8);
    EXPECT_EQ (glide.factor, 0.9);
    EXPECT_TRUE (glide.isGliding());

    int samples = 0;
    // countSample returns true on the sample that completes a step. The loop counts only the calls
    // before it, hence the + 1 below.
    while (! glide.countSample())
        ++samples;
    EXPECT_EQ (samples + 1, glide.samplesPerStep);
}

TEST (FrequencyGlide, GainToDecibels)
{
    EXPECT_EQ (gainToDecibels (0.0, -100.0), -100.0);
    EXPECT_EQ (gainToDecibels (1.0, -100.0), 0.0);
    // 1e-6 would be -120 dB and is held at the floor; zero and negative gains, which have no
    // logarithm, give the floor as well.
    EXPECT_EQ (gainToDecibels (1e-6, -100.0), -100.0);
    EXPECT_NEAR (gainToDecibels (0.5, -100.0), -6.0206, 1e-4);
    EXPECT_EQ (gainToDecibels (-1.0, -60.0), -60.0);
}

TEST (ResamplingLowPass, UnityRatioReadsWholeAndFractionalStarts)
{
    // Whole starts give the samples themselves with mirrored ends; a fractional start still
    // interpolates (three points: exact for a parabola away from the ends).
    Eigen::VectorXf y (64);
    for (int i = 0; i < 64; ++i)
        y[i] = 0.01f * (float) (i * i) - 0.3f * (float) i + 1.0f;
    ResamplingLowPass unity (64, 1.0f);

    const struct { float start; int first; } whole[] = { { 0.0f, 0 }, { -0.0f, 0 }, { -3.0f, -3 }, { 5.0f, 5 } };
    for (const auto& c : whole)
    {
        const auto out = unity.resample (y, c.start);
        ASSERT_EQ (out.size(), 64);
        for (int i = 0; i < 64; ++i)
        {
            int j = c.first + i;
            // Mirroring repeats the end sample: index -1 reads 0 and -3 reads 2, while 64 reads 63
            // and 68 reads 59.
            j = j < 0 ? -1 - j : (j >= 64 ? 127 - j : j);
            EXPECT_EQ (out[i], y[j]) << c.start << " " << i;
        }
    }

    const auto shifted = unity.resample (y, -0.25f);
    // The range stays clear of both ends, where mirrored samples no longer lie on the parabola.
    for (int i = 2; i < 60; ++i)
    {
        const float x = (float) i - 0.25f;
        EXPECT_NEAR (shifted[i], 0.01f * x * x - 0.3f * x + 1.0f, 1e-5f) << i;
    }
}

TEST (ResamplingLowPass, CutoffAndLengths)
{
    ResamplingLowPass unity (1024, 1.0f);
    EXPECT_EQ (unity.getCascade().getNumSections(), 0);
    EXPECT_EQ (unity.getOutputLength(), 1024u);
    EXPECT_EQ (unity.getCascade().processSample (0.75f), 0.75f);

    for (float ratio : { 2.0f, 0.5f })
    {
        ResamplingLowPass resampler (1001, ratio);
        EXPECT_EQ (resampler.getCutoff(), 0.5f);
        // An odd length makes the rounding visible: 1001 * 0.5 = 500.5 gives 501.
        EXPECT_EQ (resampler.getOutputLength(), (uint64_t) std::ceil (1001.0 * ratio));
        EXPECT_EQ (resampler.getCascade().getNumSections(), 2);

        // Unit gain at DC, at least 75 dB down well inside the stop band.
        auto& cascade = resampler.getCascade();
        // After 2000 ones the step response has settled, so the last output is the gain at DC.
        float y = 0.0f;
        for (int n = 0; n < 2000; ++n)
            y = cascade.processSample (1.0f);
        EXPECT_NEAR (y, 1.0f, 1e-4f);

        // Clears what the constant input left behind, and the first 2000 outputs are skipped
        // below, so that the peak measures the steady cosine and not its onset.
        cascade.reset();
        double peak = 0.0;
        for (int n = 0; n < 4000; ++n)
        {
            const float out = cascade.processSample ((float) std::cos (pi * 0.8 * n));
            if (n > 2000)
                peak = std::max (peak, (double) std::abs (out));
        }
        EXPECT_LT (20.0 * std::log10 (peak), -74.0);
    }
}

TEST (DirectFormFilter, SecondOrderPathMatchesTheGeneralLoopBitForBit)
{
    // A third-order section with zero third coefficients runs the general loop on the same values.
    DirectFormFilter second, third;
    third.setOrder (3);
    second.b = { 0.2, 0.35, -0.15 };
    second.a = { 1.0, -1.1, 0.45 };
    third.b = { 0.2, 0.35, -0.15, 0.0 };
    third.a = { 1.0, -1.1, 0.45, 0.0 };
    double x = 0.3;
    for (int i = 0; i < 1000; ++i)
    {
        x = std::sin (0.37 * i) * 0.8;
        // Equality is exact, since through the feedback a difference in one output would carry on
        // into the ones after it.
        ASSERT_EQ (second.processSample (x), third.processSample (x)) << i;
    }
}
