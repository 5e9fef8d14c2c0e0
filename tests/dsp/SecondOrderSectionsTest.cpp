/*
 * Designs low-pass filters as zeros, poles and a gain, converts them to cascaded biquads or to a
 * pair of allpass branches, and checks the structure and scaling of the result. The two helpers
 * supply the design settings and the cascade's response at zero frequency, so a test can confirm
 * that sharing out the roots has not changed the overall gain.
 */
#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orbalune::SignalProcessing;

namespace
{
IirDesignSpec<double> butterworthSpec (int order)
{
    IirDesignSpec<double> spec;
    // 10 log10 (2) is 3.0103 dB, half the power, which puts the band edge at the usual Butterworth
    // cutoff.
    spec.passRippleDecibels = 10.0 * std::log10 (2.0);
    spec.order = order;
    return spec;
}

double dcGain (const std::vector<Biquad<double>>& sections)
{
    double gain = 1.0;
    // At zero frequency z = 1, so every delay drops out and a section's gain is the sum of its b
    // over the sum of its a.
    for (auto& s : sections)
        gain *= (s.b0 + s.b1 + s.b2) / (s.a0 + s.a1 + s.a2);
    return gain;
}
} // namespace

TEST (SecondOrderSections, FourthOrderPairsIntoScaledSections)
{
    const auto design = designButterworthLowPass (0.1, butterworthSpec (4));
    const auto sections = zpkToSecondOrderSections (design);
    ASSERT_EQ (sections.size(), 2u);

    // The last section holds the poles nearest the unit circle (larger a2 = |p|^2) and the gain.
    EXPECT_GT (sections[1].a2, sections[0].a2);
    // An L1 norm of 1 means that the first section's output cannot exceed its input's peak. The DC
    // check then shows that the last section makes up for this scaling.
    EXPECT_NEAR (impulseResponseL1Norm (sections[0], 1e-5), 1.0, 1e-9);
    EXPECT_NEAR (dcGain (sections), 1.0, 1e-12);

    for (auto& s : sections)
        EXPECT_EQ (s.a0, 1.0);
}

TEST (SecondOrderSections, OddOrdersAndSurplusZeros)
{
    const auto third = zpkToSecondOrderSections (designButterworthLowPass (0.3, butterworthSpec (3)));
    ASSERT_EQ (third.size(), 2u);
    // The complex pair gives its section a2 = |p|^2, while the leftover real pole leaves a2 at
    // exactly 0.
    const int firstOrderSections = (third[0].a2 == 0.0 ? 1 : 0) + (third[1].a2 == 0.0 ? 1 : 0);
    EXPECT_EQ (firstOrderSections, 1);
    EXPECT_NEAR (dcGain (third), 1.0, 1e-12);

    ZeroPoleGain<double> surplus;
    // Four zeros need two sections but two poles fill only one, so the other must have the
    // denominator 1, 0, 0.
    surplus.zeros = { { 0.5, 0.5 }, { 0.5, -0.5 }, { -0.5, 0.0 }, { 0.25, 0.0 } };
    surplus.poles = { { 0.1, 0.7 }, { 0.1, -0.7 } };
    const auto sections = zpkToSecondOrderSections (surplus);
    ASSERT_EQ (sections.size(), 2u);
    int poleless = 0;
    for (auto& s : sections)
        poleless += (s.a0 == 1.0 && s.a1 == 0.0 && s.a2 == 0.0) ? 1 : 0;
    EXPECT_EQ (poleless, 1);

    EXPECT_TRUE (zpkToSecondOrderSections (ZeroPoleGain<double> {}).empty());
}

TEST (SecondOrderSections, SplittingTreatsNearlyRealRootsAsReal)
{
    // The imaginary part of 1e-7 is dropped, and the conjugate pair is reported once, by its
    // member below the real axis.
    const std::vector<std::complex<double>> roots { { 0.5, 1e-7 }, { 0.3, 0.4 }, { 0.3, -0.4 }, { -0.2, 0.0 } };
    const auto split = splitConjugatePairs (roots);
    ASSERT_EQ (split.complexRoots.size(), 1u);
    EXPECT_EQ (split.complexRoots[0], std::complex<double> (0.3, -0.4));
    EXPECT_EQ (split.realRoots, (std::vector<double> { 0.5, -0.2 }));
}

TEST (SecondOrderSections, ReflectionCoefficientsAndAllpassPairShape)
{
    // For a first-order polynomial the only reflection coefficient is its last term; a constant
    // has order zero and yields none.
    EXPECT_EQ (reflectionCoefficients ({ 1.0, 0.3 }), std::vector<double> { 0.3 });
    EXPECT_TRUE (reflectionCoefficients ({ 2.0 }).empty());

    const auto pair = zpkToAllpassPair (designButterworthLowPass (0.25, butterworthSpec (3)));
    // The complex pair lies nearest the unit circle and goes to branch 1, the real pole to branch 2.
    EXPECT_EQ (pair.branch1Coefficients.size(), 2u);
    EXPECT_EQ (pair.branch2Coefficients.size(), 1u);
    EXPECT_NEAR (pair.gain, 1.0, 1e-12);
}
