/*
 * Designs biquad filters of several kinds and checks their magnitude response where theory fixes
 * it: at 0 Hz, at the centre or corner, and at half the sample rate. The design helper builds one
 * filter and confirms that the coefficient list agrees with the record and is scaled to a0 = 1;
 * responseDb then turns the list into decibels. Unsupported kinds must be refused with an empty
 * list.
 */
#include "dsp/BiquadCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace Orbalune::SignalProcessing;

namespace
{
const double pi = 3.14159265358979323846;
const double sampleRate = 44100.0;

/** Magnitude in dB of the six-value list b0 b1 b2 a0 a1 a2 at a frequency in hertz. */
double responseDb (const std::vector<float>& c, double hz)
{
    // zi is z^-1 on the unit circle, and both polynomials are evaluated in nested form, b0 + zi *
    // (b1 + zi * b2).
    const auto zi = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const auto h = ((double) c[0] + zi * ((double) c[1] + zi * (double) c[2]))
                 / ((double) c[3] + zi * ((double) c[4] + zi * (double) c[5]));
    return 20.0 * std::log10 (std::abs (h));
}

std::vector<float> design (int kind, double hz, double q, double gainDb, bool bandwidth)
{
    BiquadCoefficientRecord record;
    std::vector<float> list;
    EXPECT_TRUE (computeBiquadCoefficients (record, list, kind, hz, sampleRate, q, gainDb, bandwidth));
    EXPECT_EQ (list.size(), 6u);
    EXPECT_EQ (list[3], 1.0f);
    EXPECT_EQ (list[0], record.b0);
    EXPECT_EQ (list[5], record.a2);
    return list;
}
} // namespace

TEST (BiquadCoefficients, LowPassCoefficientsAtOneKilohertz)
{
    // The values keep unit gain at 0 Hz: b0 + b1 + b2 = 0.018416, and 1 - 1.799095 + 0.817511 is
    // the same.
    const auto c = design (biquadLowPass, 1000.0, 0.7071, 0.0, false);
    EXPECT_NEAR (c[0], 0.004604, 5e-7);
    EXPECT_NEAR (c[1], 0.009208, 5e-7);
    EXPECT_NEAR (c[2], 0.004604, 5e-7);
    EXPECT_NEAR (c[4], -1.799095, 5e-7);
    EXPECT_NEAR (c[5], 0.817511, 5e-7);
}

TEST (BiquadCoefficients, KindsMeetTheCookbookValuesAtCentreAndCorners)
{
    const double nyquist = sampleRate / 2.0;
    const double tol = 2e-3;
    const double q = 0.7071;

    for (double f0 : { 1000.0, 5000.0 })
    {
        // At f0 a second-order low-pass or high-pass has a magnitude equal to Q, here 20 * log10
        // (0.7071), about -3.01 dB.
        const double qDb = 20.0 * std::log10 (q);
        auto lp = design (biquadLowPass, f0, q, 0.0, false);
        EXPECT_NEAR (responseDb (lp, f0), qDb, tol);
        EXPECT_NEAR (responseDb (lp, 0.0), 0.0, tol);

        auto hp = design (biquadHighPass, f0, q, 0.0, false);
        EXPECT_NEAR (responseDb (hp, f0), qDb, tol);
        EXPECT_NEAR (responseDb (hp, nyquist), 0.0, tol);

        for (bool bandwidth : { false, true })
        {
            auto bp = design (biquadBandPass, f0, bandwidth ? 1.0 : 2.0, 0.0, bandwidth);
            EXPECT_NEAR (responseDb (bp, f0), 0.0, tol);
            // Two octaves up is 4 kHz or 20 kHz, both still below half the sample rate, 22.05 kHz.
            EXPECT_LT (responseDb (bp, f0 * 4.0), -6.0);
        }

        for (double gainDb : { -12.0, 9.0 })
        {
            auto peak = design (biquadPeaking, f0, 1.0, gainDb, true);
            EXPECT_NEAR (responseDb (peak, f0), gainDb, tol);
            EXPECT_NEAR (responseDb (peak, 0.0), 0.0, tol);

            auto lowShelf = design (biquadLowShelf, f0, q, gainDb, false);
            EXPECT_NEAR (responseDb (lowShelf, 0.0), gainDb, tol);
            // A shelf reaches half its decibel gain at f0, so 9 dB gives 4.5 dB there.
            EXPECT_NEAR (responseDb (lowShelf, f0), gainDb / 2.0, tol);
            EXPECT_NEAR (responseDb (lowShelf, nyquist), 0.0, tol);

            auto highShelf = design (biquadHighShelf, f0, q, gainDb, false);
            EXPECT_NEAR (responseDb (highShelf, 0.0), 0.0, tol);
            EXPECT_NEAR (responseDb (highShelf, f0), gainDb / 2.0, tol);
            EXPECT_NEAR (responseDb (highShelf, nyquist), gainDb, tol);
        }
    }
}

TEST (BiquadCoefficients, ZeroGainIsFlatAndUnknownKindsAreRefused)
{
    for (int kind : { 6, 7, 8 })
    {
        auto c = design (kind, 3000.0, 0.9, 0.0, false);
        for (double hz : { 0.0, 500.0, 3000.0, 15000.0 })
            EXPECT_NEAR (responseDb (c, hz), 0.0, 1e-5) << kind;
    }

    auto peak = design (biquadPeaking, 3000.0, 1.0, 0.0, true);
    EXPECT_FLOAT_EQ (peak[0], 1.0f);
    // At 0 dB the numerator and denominator are the same, so they cancel.
    EXPECT_FLOAT_EQ (peak[2], peak[5]);

    for (int kind : { 2, 4, 5, 9, -1 })
    {
        BiquadCoefficientRecord record;
        // The list starts out non-empty so that a refusal has to clear it, leaving no stale
        // coefficients for the caller.
        std::vector<float> list { 1.0f };
        EXPECT_FALSE (computeBiquadCoefficients (record, list, kind, 1000.0, sampleRate, 1.0, 0.0, false));
        EXPECT_TRUE (list.empty());
    }
}
