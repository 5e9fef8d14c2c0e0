#include "processors/dynamics/VGainLaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (VGainLaneMath, AgreesWithTheLibraryAcrossTheRangesTheCompressorsUse)
{
    // Mean squares from the detector floor to loud overs, gains in dB from -100 to +60, display
    // gains from the floor to above unity; exact powers of two and values next to the folding
    // point of the mantissa included.
    std::vector<double> arguments { 1.0e-5, 0.5, 1.0, 2.0, 1.4142135623730951, 1.4142135623730954, 0.70710678118654746, 1.0e6, 3.0e-300 };
    for (double x = 1.0e-5; x < 1.0e4; x *= 1.0137)
        arguments.push_back (x);
    arguments.resize ((size_t) VGainLaneMath::roundUpToLanes ((int) arguments.size()), 1.0);

    auto logs = arguments;
    VGainLaneMath::logInPlace (logs.data(), (int) logs.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_NEAR (logs[i], std::log (arguments[i]), 4.0e-16 * std::max (1.0, std::abs (std::log (arguments[i])))) << arguments[i];

    std::vector<double> exponents { 0.0, -11.512925464970229, 6.9077552789821368, 1.0, -1.0, 0.34657359027997264, -0.0108, 700.0, -700.0 };
    for (double x = -11.6; x < 7.0; x += 0.0123)
        exponents.push_back (x);
    exponents.resize ((size_t) VGainLaneMath::roundUpToLanes ((int) exponents.size()), 0.0);
    auto exps = exponents;
    VGainLaneMath::expInPlace (exps.data(), (int) exps.size());
    for (size_t i = 0; i < exponents.size(); ++i)
        EXPECT_NEAR (exps[i], std::exp (exponents[i]), 6.0e-16 * std::exp (exponents[i])) << exponents[i];

    std::vector<float> gains { 1.0f, 0.99999994f, 1.0e-5f, 0.5f, 2.0f, 1.0000001f, 0.70710677f, 0.70710683f };
    for (float g = 1.0e-5f; g < 4.0f; g *= 1.011f)
        gains.push_back (g);
    gains.resize ((size_t) VGainLaneMath::roundUpToLanes ((int) gains.size()), 1.0f);
    auto gainLogs = gains;
    VGainLaneMath::logInPlace (gainLogs.data(), (int) gainLogs.size());
    EXPECT_EQ (gainLogs[0], 0.0f);   // unity reads exactly 0 dB
    for (size_t i = 0; i < gains.size(); ++i)
        EXPECT_NEAR (gainLogs[i], std::log ((double) gains[i]), 3.0e-7 * std::max (1.0, std::abs (std::log ((double) gains[i])))) << gains[i];
}
