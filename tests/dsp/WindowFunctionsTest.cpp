/*
 * Compares Hamming and triangular windows with values worked out by hand, and checks Chebyshev
 * polynomials on both sides of the interval from -1 to 1.
 */
#include <gtest/gtest.h>

#include "dsp/WindowFunctions.h"

#include <cmath>
#include <vector>

using namespace Orbalune::SignalProcessing;

namespace
{
void expectWindow (const Eigen::VectorXf& w, const std::vector<float>& expected)
{
    // A wrong size leaves only this helper, before the loop can read past the end; the calling
    // test carries on.
    ASSERT_EQ (size_t (w.size()), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_FLOAT_EQ (w[Eigen::Index (k)], expected[k]) << "k " << k;
}
} // namespace

TEST (WindowFunctions, HammingIsPeriodicForEvenAndHalvedAtTheEndsForOdd)
{
    // Both sizes sample 0.54 - 0.46 cos (2 pi k / 4); size 5 also includes the end of the period
    // and halves the two ends from 0.08 to 0.04.
    expectWindow (hammingWindow (4), { 0.08f, 0.54f, 1.0f, 0.54f });
    expectWindow (hammingWindow (5), { 0.04f, 0.54f, 1.0f, 0.54f, 0.04f });
    EXPECT_EQ (hammingWindow (0).size(), 0);
    expectWindow (hammingWindow (1), { 1.0f });
}

TEST (WindowFunctions, HammingOfTheEnginesSizesIsPeriodic)
{
    for (int N : { 2048, 4096 })
    {
        const auto w = hammingWindow (N);
        EXPECT_FLOAT_EQ (w[0], 0.08f);
        EXPECT_FLOAT_EQ (w[N / 2], 1.0f);
        // k starts at 1 because the partner of w[0] would be w[N], one past the end.
        for (int k = 1; k < N / 2; ++k)
            ASSERT_EQ (w[k], w[N - k]) << "N " << N << " k " << k;
    }
}

TEST (WindowFunctions, TriangularEndsAreNotZero)
{
    // The values follow 2 (k + 1) / (N + 1) up to the middle: 2/5 and 4/5 for size 4.
    expectWindow (triangularWindow (4), { 0.4f, 0.8f, 0.8f, 0.4f });
    expectWindow (triangularWindow (3), { 0.5f, 1.0f, 0.5f });
    expectWindow (triangularWindow (1), { 1.0f });
    const auto w = triangularWindow (4096);
    EXPECT_FLOAT_EQ (w[0], 2.0f / 4097.0f);
    EXPECT_FLOAT_EQ (w[4095], 2.0f / 4097.0f);
}

TEST (WindowFunctions, ChebyshevPolynomialInsideAndOutsideTheUnitInterval)
{
    const struct { int n; double x; double expected; } cases[] = {
        { 3, 2.0, 26.0 }, { 3, -2.0, -26.0 }, { 2, -2.0, 7.0 }, { 0, 5.0, 1.0 }, { 1, -3.0, -3.0 },
        { 4, 0.5, 8 * 0.0625 - 8 * 0.25 + 1 }, { 3, 0.3, 4 * 0.027 - 3 * 0.3 }, { 5, 1.0, 1.0 }, { 5, -1.0, -1.0 } };

    // The tolerance grows with the expected value, 2.6e-11 for 26, but never falls below 1e-12.
    for (auto c : cases)
        EXPECT_NEAR (chebyshevPolynomial (c.n, c.x), c.expected, 1e-12 * std::max (1.0, std::abs (c.expected)))
            << "T_" << c.n << "(" << c.x << ")";
}
