/*
 * Checks the elliptic integrals, the Jacobi functions and the filter order estimates built for
 * equiripple designs against known values. The integrals are compared with constants, the Jacobi
 * functions with their quarter-period values and through a round trip with the inverse.
 */
#include "dsp/EllipticFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orbalune::SignalProcessing;

namespace
{
const double halfPi = 1.5707963267948966;
const double tolerance = 1e-24;
} // namespace

TEST (EllipticFunctions, CompleteIntegralsAtKnownParameters)
{
    auto [k0, e0] = completeEllipticIntegrals (0.0, tolerance);
    EXPECT_DOUBLE_EQ (k0, halfPi);
    EXPECT_DOUBLE_EQ (e0, halfPi);

    auto [kHalf, eHalf] = completeEllipticIntegrals (0.5, tolerance);
    EXPECT_NEAR (kHalf, 1.8540746773013719, 1e-14);
    EXPECT_NEAR (eHalf, 1.3506438810476755, 1e-14);

    // m = 1 never meets the tolerance: the 40-step limit leaves a large finite value.
    EXPECT_DOUBLE_EQ (completeEllipticIntegrals (1.0, tolerance).first, halfPi * std::ldexp (1.0, 40));
    EXPECT_NEAR (completeEllipticIntegrals (-1.0, tolerance).first, 1.3110287771460599, 1e-14);
    EXPECT_TRUE (std::isinf (completeEllipticIntegrals (1.5, tolerance).first));
}

TEST (EllipticFunctions, JacobiFunctionsAndInverse)
{
    for (double k : { 0.1, 0.7, 0.99, 0.999999 })
    {
        EXPECT_NEAR (std::abs (jacobiCd ({ 0.0, 0.0 }, k, 1e-32) - 1.0), 0.0, 1e-14) << k;
        // The argument counts quarter periods, so cd is 0 and sn is 1 at u = 1 whatever k is.
        EXPECT_NEAR (std::abs (jacobiCd ({ 1.0, 0.0 }, k, 1e-32)), 0.0, 1e-12) << k;
        EXPECT_NEAR (std::abs (jacobiSn ({ 1.0, 0.0 }, k, 1e-32) - 1.0), 0.0, 1e-12) << k;

        // cd falls from 1 to -1 over 0 to 2. It is flat at both ends, where a rounding error of
        // 1e-16 in w grows to about 1e-8 in u, hence the looser tolerance.
        for (double u : { 0.0, 0.3, 1.0, 1.7, 2.0 })
        {
            const auto w = jacobiCd ({ u, 0.0 }, k, 1e-32);
            const auto back = inverseJacobiCd (w, k, 1e-32);
            EXPECT_NEAR (std::abs (back.real()), u, 1e-7) << "k " << k << " u " << u;
            EXPECT_NEAR (back.imag(), 0.0, 1e-7);
        }
    }
}

TEST (EllipticFunctions, OrderEstimates)
{
    // Ap 3 dB, As 60 dB, stop edge twice the pass edge.
    EXPECT_EQ (butterworthOrder (1.0, 3.0, 60.0), 10u);
    EXPECT_EQ (chebyshevOrder (1.0, 3.0, -60.0), 6u);
    EXPECT_EQ (ellipticOrder (1.0, 3.0, 60.0), 5u);
}
