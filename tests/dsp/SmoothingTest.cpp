/*
 * Checks sliding quantiles and Gaussian smoothing, both of which return as many samples as they
 * are given. The quantile filter is compared with hand-worked windows and with a slow reference
 * that gathers each window through the same mirrored indexing, so the index test underpins the
 * rest. The smoothing is judged by its response to constants and to single impulses.
 */
#include <gtest/gtest.h>

#include "dsp/GaussianSmooth.h"
#include "dsp/MirrorIndex.h"
#include "dsp/RunningQuantile.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace Orbalune::SignalProcessing;

namespace
{
Eigen::VectorXf vec (std::initializer_list<float> values)
{
    Eigen::VectorXf v (Eigen::Index (values.size()));
    Eigen::Index i = 0;
    for (auto x : values)
        v[i++] = x;
    return v;
}

/** The order statistic taken window by window, by sorting a copy. */
Eigen::VectorXf bruteForceQuantile (const Eigen::VectorXf& x, int k, float q)
{
    const auto n = x.size();
    // The product is truncated: 69 * 0.5 gives 34, the middle of 0 to 68. For q = 1 it would be k,
    // one past the end, hence the cap.
    const int rank = std::min (int (float (k) * q), k - 1);
    Eigen::VectorXf y (n);
    std::vector<float> window (static_cast<size_t> (k));
    for (Eigen::Index i = 0; i < n; ++i)
    {
        // The window runs from i - k / 2 to i - k / 2 + k - 1, so an even k reaches one sample
        // further back than forward: k = 4 covers i - 2 to i + 1.
        for (int j = 0; j < k; ++j)
            window[size_t (j)] = x[mirrorIndex (i - k / 2 + j, n)];
        // Only the element at rank has to reach its sorted place; the window is refilled for the
        // next i, so the order of the others does not matter.
        std::nth_element (window.begin(), window.begin() + rank, window.end());
        y[i] = window[size_t (rank)];
    }
    return y;
}
} // namespace

TEST (MirrorIndex, RepeatsTheEdgeSample)
{
    // The edge sample is counted twice: below zero j maps to -1 - j, and from n upwards to 2n - 1
    // - j, so 6 of 5 gives 3.
    const struct { std::int64_t j, n, expected; } cases[] = {
        { -1, 5, 0 }, { -2, 5, 1 }, { 5, 5, 4 }, { 6, 5, 3 }, { 2, 5, 2 }, { -1, 4, 0 }, { 4, 4, 3 }, { 5, 4, 2 } };
    for (auto c : cases)
        EXPECT_EQ (mirrorIndex (c.j, c.n), c.expected) << c.j << " of " << c.n;
}

TEST (RunningQuantile, MedianOfThreeWithMirroredEnds)
{
    RunningQuantile median (3);
    const auto y = median.filter (vec ({ 1, 5, 2, 8, 3 }), 0.5f);
    // The first window is 1, 1, 5 with median 1, and the last is 8, 3, 3 with median 3.
    const auto expected = vec ({ 1, 2, 5, 3, 3 });
    ASSERT_EQ (y.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (y[i], expected[i]) << "i " << i;

    EXPECT_EQ (median.filter (Eigen::VectorXf(), 0.5f).size(), 0);
}

TEST (RunningQuantile, ExtremeQuantilesAreWindowMinimumAndMaximum)
{
    // One filter serves both calls, so the second result also shows that nothing carries over from
    // the first.
    RunningQuantile filter (3);
    const auto x = vec ({ 1, 5, 2, 8, 3 });
    const auto maxima = filter.filter (x, 1.0f);
    const auto minima = filter.filter (x, 0.0f);
    const auto expectedMax = vec ({ 5, 5, 8, 8, 8 });
    const auto expectedMin = vec ({ 1, 1, 2, 2, 3 });
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (maxima[i], expectedMax[i]) << "i " << i;
        EXPECT_EQ (minima[i], expectedMin[i]) << "i " << i;
    }
}

TEST (RunningQuantile, ConstantVectorIsUnchanged)
{
    RunningQuantile filter (69);
    const Eigen::VectorXf x = Eigen::VectorXf::Constant (4097, 0.25f);
    // Exact equality holds because the filter picks one of the samples and does no averaging that
    // could round.
    EXPECT_EQ (filter.filter (x, 0.5f), x);
}

TEST (RunningQuantile, MatchesSortingEveryWindow)
{
    // The engines' settings (window 69 at the median, window 20 at 30 %) and a few others, over
    // vectors shorter and longer than the window, with many ties.
    const struct { int k; float q; } settings[] = { { 69, 0.5f }, { 20, 0.3f }, { 1, 0.5f }, { 2, 0.5f },
                                                    { 4, 0.9f }, { 7, 0.0f }, { 7, 1.0f }, { 16, 0.75f } };
    // The fixed seed makes a failing case repeat on the next run.
    std::mt19937 generator (42);
    std::uniform_int_distribution<int> coarse (0, 9);
    std::normal_distribution<float> fine (0.0f, 1.0f);

    for (auto s : settings)
    {
        // The filter is kept for all lengths and both kinds of data, so state left by one vector
        // would show up as a mismatch in the next.
        RunningQuantile filter (std::uint64_t (s.k));
        // The lengths lie on both sides of the largest window, 69; for the shortest ones the
        // mirrored index has to fold back more than once.
        for (int n : { 1, 3, 19, 69, 70, 300, 4097 })
        {
            for (bool ties : { false, true })
            {
                Eigen::VectorXf x (n);
                for (int i = 0; i < n; ++i)
                    x[i] = ties ? float (coarse (generator)) : fine (generator);
                const auto expected = bruteForceQuantile (x, s.k, s.q);
                const auto y = filter.filter (x, s.q);
                // This must stop the test on a mismatch, since the loop below reads n elements of
                // y.
                ASSERT_EQ (y.size(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (y[i], expected[i]) << "k " << s.k << " q " << s.q << " n " << n << " i " << i;
            }
        }
    }
}

TEST (GaussianSmooth, ConstantIsScaledByTheDcGain)
{
    // The warm-up starts from zero state over floor(3 sigma) mirrored samples, so the first and
    // last few sigma carry a small start-up transient; further in, the gain is the filter's DC gain.
    const struct { float sigma; float gain; } cases[] = { { 2.0f, 1.0000164f }, { 10.0f, 1.0001579f } };
    for (auto c : cases)
    {
        const auto y = gaussianSmooth (Eigen::VectorXf::Constant (4097, 3.0f), c.sigma);
        ASSERT_EQ (y.size(), 4097);
        // Six sigma is 12 samples for sigma 2 and 60 for sigma 10.
        const auto settled = Eigen::Index (6 * c.sigma);
        for (Eigen::Index i = 0; i < y.size(); ++i)
        {
            // The middle is held to 2e-6 of the expected level, tight enough to tell the DC gain
            // from 1; the ends only to 1e-3 of the input level.
            if (i >= settled && i < y.size() - settled)
                ASSERT_NEAR (y[i], 3.0f * c.gain, 3.0f * 2e-6f) << "sigma " << c.sigma << " i " << i;
            else
                ASSERT_NEAR (y[i], 3.0f, 3.0f * 1e-3f) << "sigma " << c.sigma << " i " << i;
        }
        // A constant is its own mirror image, so both ends must agree exactly.
        EXPECT_EQ (y[0], y[4096]);
    }
}

TEST (GaussianSmooth, ImpulseBecomesAGaussianBell)
{
    // With the impulse at 100, ten sigma fit on either side, so practically the whole bell lies
    // inside the vector and its sum can be compared with 1.
    Eigen::VectorXf impulse = Eigen::VectorXf::Zero (201);
    impulse[100] = 1.0f;
    const auto y = gaussianSmooth (impulse, 10.0f);

    EXPECT_NEAR (y.sum(), 1.0f, 1e-3f);
    // The height of a unit-area Gaussian, 1 / (sigma sqrt (2 pi)), is about 0.0399 for sigma 10.
    const float peak = 1.0f / (10.0f * std::sqrt (2.0f * float (M_PI)));
    EXPECT_NEAR (y[100], peak, peak * 0.01f);
    // One sigma away the bell has fallen to e^(-1/2) of its peak, and it is symmetric.
    EXPECT_NEAR (y[110] / y[100], std::exp (-0.5f), 0.01f);
    for (int d = 1; d < 60; ++d)
        EXPECT_NEAR (y[100 - d], y[100 + d], 1e-6f) << "d " << d;
}

TEST (GaussianSmooth, SmallSigmaUsesANormalisedKernel)
{
    Eigen::VectorXf impulse = Eigen::VectorXf::Zero (21);
    impulse[10] = 1.0f;
    const auto y = gaussianSmooth (impulse, 1.0f);
    EXPECT_NEAR (y.sum(), 1.0f, 1e-6f);
    // With sigma 1 the neighbouring sample is one sigma away, so the ratio is e^(-1/2), about
    // 0.6065. The tolerance is far tighter than for the wide bell above.
    EXPECT_NEAR (y[11] / y[10], std::exp (-0.5f), 1e-6f);
    EXPECT_EQ (gaussianSmooth (Eigen::VectorXf(), 2.0f).size(), 0);
}
