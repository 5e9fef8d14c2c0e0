/*
 * Checks the magnitude and phase computed from numerator and denominator coefficients, on evenly
 * spaced points that start at 0 Hz and stop one step short of Nyquist. Expected values come from
 * known curves: a unit gain, a two-tap average, a pure delay and a sixth-order cascade.
 */
#include "processors/core/VFrequencyResponse.h"
#include "processors/filters/VCascadeFilter.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (VFrequencyResponse, UnitAndAveragingSections)
{
    const int n = 64;
    VFrequencyResponse response (n);
    std::vector<float> magnitude (n), phase (n);

    response.calculate (std::vector<float> { 1.0f }, std::vector<float> { 1.0f }, magnitude.data(), phase.data(), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ (magnitude[(size_t) i], 1.0f);
        EXPECT_FLOAT_EQ (phase[(size_t) i], 0.0f);
    }

    // Averaging two neighbours gives cos (omega / 2) with a phase of -omega / 2. At i = 32 omega
    // is pi / 2, so the magnitude is 0.7071 and the phase -0.7854.
    response.calculate (std::vector<float> { 0.5f, 0.5f }, std::vector<float> { 1.0f }, magnitude.data(), phase.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const double omega = 3.14159265358979323846 * i / n;   // the last point lies below Nyquist
        EXPECT_NEAR (magnitude[(size_t) i], std::cos (omega / 2.0), 1e-6) << i;
        EXPECT_NEAR (phase[(size_t) i], -omega / 2.0, 1e-5) << i;
    }
    EXPECT_GT (magnitude[(size_t) n - 1], 0.0f);
}

TEST (VFrequencyResponse, RebuildsForAnotherCountAndHandlesLongPolynomials)
{
    VFrequencyResponse response (16);
    std::vector<float> magnitude (32);

    // A pure delay of 120 samples uses powers beyond the table: magnitude 1 everywhere.
    std::vector<float> delay (121, 0.0f);
    delay.back() = 1.0f;
    // The object was built for 16 points, so asking for 32 makes calculate itself rebuild. A null
    // phase pointer asks for magnitudes alone.
    response.calculate (delay, std::vector<float> { 1.0f }, magnitude.data(), nullptr, 32);
    EXPECT_EQ (response.getNumPoints(), 32);
    for (float m : magnitude)
        EXPECT_NEAR (m, 1.0f, 1e-4f);

    response.resize (8);
    EXPECT_EQ (response.getNumPoints(), 8);
}

TEST (VFrequencyResponse, CascadeSectionsGiveTheDesignedCurve)
{
    // 441 points at 44100 Hz put point i at 50 i Hz: point 100 is the 5000 Hz cutoff.
    VCascadeFilter filter;
    filter.setOrder (6);
    const int n = 441;
    VFrequencyResponse response (n);
    std::vector<float> section (n), totalDb (n, 0.0f);

    for (int s = 0; s < filter.getNumSections(); ++s)
    {
        // Sections run in series, so their magnitudes multiply and their decibels add up.
        response.calculate (filter.getSection (s).b, filter.getSection (s).a, section.data(), nullptr, n);
        for (int i = 0; i < n; ++i)
            totalDb[(size_t) i] += 20.0f * std::log10 (section[(size_t) i]);
    }

    EXPECT_NEAR (totalDb[0], 0.0f, 1e-3f);
    EXPECT_NEAR (totalDb[100], -3.0f, 1e-3f);
    EXPECT_LT (totalDb[200], -30.0f);
}
