/*
 * Compares toPolar and fromPolar on float bins with the standard library's atan2, hypot and polar
 * in double precision. Hand-picked bins and random ones go through toPolar in a single call, then
 * a separate list of lengths and angles goes through fromPolar. Since neither direction is fed by
 * the other, an error in one cannot cancel an error in the other.
 */
#include "dsp/PolarConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Orbalune::SignalProcessing;

TEST (PolarConversion, MatchesAtan2AndPolarWithinAFewUlps)
{
    // Random bins of all sizes and every sign, plus the axes and signed zeros that atan2 treats apart.
    std::mt19937 generator (5);
    std::normal_distribution<float> normal (0.0f, 1.0f);
    // Checks below index this list: entry 2 is (-0, -0) and entry 4 is (-1, -0), so new cases
    // belong at the end.
    std::vector<std::complex<float>> bins { { 0.0f, 0.0f }, { -0.0f, 0.0f }, { -0.0f, -0.0f }, { -1.0f, 0.0f },
                                            { -1.0f, -0.0f }, { 0.0f, -2.0f }, { 0.0f, 3.0f }, { 5.0f, 0.0f },
                                            { 1.0f, 1.0f }, { -1.0f, 1.0f }, { 1e-12f, -1e-12f } };
    for (int i = 0; i < 10000; ++i)
        bins.emplace_back (normal (generator) * std::pow (10.0f, (float) (i % 9 - 4)), normal (generator));

    std::vector<float> magnitudes (bins.size()), phases (bins.size());
    toPolar (bins.data(), bins.size(), magnitudes.data(), phases.data());
    for (size_t i = 0; i < bins.size(); ++i)
    {
        const double re = bins[i].real(), im = bins[i].imag();
        EXPECT_NEAR (phases[i], std::atan2 (im, re), 3.0e-7) << re << " " << im;
        // The tolerance is relative, so a zero bin must give exactly 0.
        EXPECT_NEAR (magnitudes[i], std::hypot (re, im), 2.0e-7 * std::hypot (re, im)) << re << " " << im;
    }
    EXPECT_EQ (phases[4], -std::atan2 (0.0f, -1.0f)); // -pi below the negative real axis
    EXPECT_EQ (std::signbit (phases[2]), true);

    // Back from phases over several turns, with magnitudes.
    std::vector<float> angles, lengths;
    for (int i = -4000; i <= 4000; ++i)
    {
        // 4000 * 0.00513 is 20.52 radians, about 3.3 turns each way.
        angles.push_back ((float) i * 0.00513f);
        lengths.push_back (0.5f + (float) (i & 7));
    }
    std::vector<std::complex<float>> rebuilt (angles.size());
    fromPolar (lengths.data(), angles.data(), angles.size(), rebuilt.data());
    for (size_t i = 0; i < angles.size(); ++i)
    {
        const auto expected = std::polar ((double) lengths[i], (double) angles[i]);
        EXPECT_NEAR (rebuilt[i].real(), expected.real(), 2.0e-7 * lengths[i]) << angles[i];
        EXPECT_NEAR (rebuilt[i].imag(), expected.imag(), 2.0e-7 * lengths[i]) << angles[i];
    }
}
