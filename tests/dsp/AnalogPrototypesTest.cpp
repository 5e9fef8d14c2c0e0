/*
 * Checks the zeros, poles and gain of four lowpass prototype families by evaluating them along the
 * imaginary axis. The designs are normalised so that their edge lies at 1 rad/s, where the
 * response has dropped by the pass ripple. A stop gain of minus infinity gives an ordinary
 * lowpass, and a finite one gives a shelf with as many zeros as poles.
 */
#include "dsp/AnalogPrototypes.h"
#include "dsp/IirDesign.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orbalune::SignalProcessing;

namespace
{
const double minusInfinity = -std::numeric_limits<double>::infinity();
const double oneRadian = 1.0;

double analogDb (const ZeroPoleGain<double>& h, double omega)
{
    return 20.0 * std::log10 (std::abs (h.evaluate ({ 0.0, omega })));
}
} // namespace

TEST (AnalogPrototypes, EdgeAttenuationAndZeroFrequencyGain)
{
    struct Case { int family; int order; double dcDb; };
    const double ripple = 1.5, attenuation = 50.0;

    // Even-order Chebyshev 1 and elliptic responses start at the bottom of their ripple, so their
    // gain at zero frequency is -1.5 dB; the odd orders and the two families without passband
    // ripple start at 0 dB.
    for (auto c : { Case { 0, 1, 0.0 }, Case { 0, 4, 0.0 }, Case { 1, 3, 0.0 }, Case { 1, 4, -ripple },
                    Case { 2, 3, 0.0 }, Case { 2, 6, 0.0 }, Case { 3, 3, 0.0 }, Case { 3, 6, -ripple } })
    {
        ZeroPoleGain<double> h;
        switch (c.family)
        {
            case 0:  h = butterworthPrototype (c.order, ripple, 0.0, minusInfinity); break;
            case 1:  h = chebyshev1Prototype (c.order, ripple, 0.0, minusInfinity); break;
            case 2:  h = chebyshev2Prototype (c.order, ripple, attenuation, 0.0, minusInfinity); break;
            default: h = ellipticPrototype (c.order, ripple, attenuation, 0.0, minusInfinity); break;
        }

        EXPECT_EQ ((int) h.poles.size(), c.order);
        EXPECT_NEAR (analogDb (h, 0.0), c.dcDb, 1e-9) << "family " << c.family << " order " << c.order;
        EXPECT_NEAR (analogDb (h, oneRadian), -ripple, 1e-9) << "family " << c.family << " order " << c.order;
    }
}

TEST (AnalogPrototypes, ZeroCountsAndShelves)
{
    const auto cheby2Odd = chebyshev2Prototype (5, 3.0, 60.0, 0.0, minusInfinity);
    // An odd order leaves one zero at infinity, so order 5 has 4 finite zeros, all on the
    // imaginary axis.
    ASSERT_EQ (cheby2Odd.zeros.size(), 4u);
    for (auto& z : cheby2Odd.zeros)
        EXPECT_EQ (z.real(), 0.0);

    const auto elliptic3 = ellipticPrototype (3, 1.0, 40.0, 0.0, minusInfinity);
    EXPECT_EQ (elliptic3.zeros.size(), 2u);
    EXPECT_NEAR (elliptic3.poles.back().imag(), 0.0, 1e-12);

    // A finite stop gain makes a shelf: as many zeros as poles, falling from G to G0.
    const double g = 0.0, g0 = -12.0;
    const auto shelf = butterworthPrototype (3, 3.0, g, g0);
    EXPECT_EQ (shelf.zeros.size(), shelf.poles.size());
    EXPECT_NEAR (analogDb (shelf, 0.0), g, 1e-9);
    // 1e9 rad/s stands for infinity: far above the roots, only the stop gain is left.
    EXPECT_NEAR (analogDb (shelf, 1e9), g0, 1e-6);

    for (auto h : { chebyshev1Prototype (4, 1.0, g, g0), chebyshev2Prototype (4, 1.0, 40.0, g, g0),
                    ellipticPrototype (5, 1.0, 40.0, g, g0) })
        EXPECT_EQ (h.zeros.size(), h.poles.size());

    IirDesignSpec<double> plain;
    const auto unchanged = normaliseShelvingSpec (plain);
    EXPECT_EQ (unchanged.passRippleDecibels, plain.passRippleDecibels);
    EXPECT_EQ (unchanged.stopAttenuationDecibels, plain.stopAttenuationDecibels);
}

TEST (AnalogPrototypes, EvaluateWithoutRootsIsTheGain)
{
    ZeroPoleGain<double> h;
    h.gainDecibels = 6.0;
    h.linearGain = 0.5;
    // The two gains multiply: 10^(6/20) * 0.5 is about 0.9976.
    EXPECT_NEAR (std::abs (h.evaluate (1.0)), std::pow (10.0, 6.0 / 20.0) * 0.5, 1e-15);
}
