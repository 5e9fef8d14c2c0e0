#include "dsp/GaussianSmooth.h"

#include "dsp/MirrorIndex.h"

#include <cmath>
#include <vector>

namespace Orbalune::SignalProcessing
{
namespace
{
struct Section
{
    float p0, p1, q1, q2;
};

Section makeSection (double a, double b, double beta, double omega, float sigma)
{
    const float decay = std::exp (float (-beta) / sigma);
    const float angle = float (omega) / sigma;
    Section s;
    s.p0 = float (a);
    s.p1 = decay * (float (b) * std::sin (angle) - float (a) * std::cos (angle));
    s.q1 = 2.0f * decay * std::cos (angle);
    s.q2 = -std::exp (-2.0f * float (beta) / sigma);
    return s;
}

Eigen::VectorXf convolveWithSampledKernel (const Eigen::VectorXf& x, float sigma)
{
    const auto n = std::int64_t (x.size());
    const int radius = std::max (1, int (std::ceil (3.0f * std::max (sigma, 0.0f))));
    std::vector<float> kernel (size_t (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
    {
        const float v = sigma > 0.0f ? std::exp (-0.5f * float (i * i) / (sigma * sigma)) : (i == 0 ? 1.0f : 0.0f);
        kernel[size_t (i + radius)] = v;
        sum += v;
    }

    Eigen::VectorXf y (n);
    for (std::int64_t j = 0; j < n; ++j)
    {
        float acc = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            acc += kernel[size_t (i + radius)] * x[mirrorIndex (j + i, n)];
        y[j] = acc / sum;
    }
    return y;
}
} // namespace

Eigen::VectorXf gaussianSmooth (const Eigen::VectorXf& x, float sigma)
{
    if (x.size() == 0)
        return {};
    if (sigma < 2.0f)
        return convolveWithSampledKernel (x, sigma);

    Eigen::VectorXf y (x.size()), work (x.size());
    gaussianSmooth (x, sigma, y, work);
    return y;
}

void gaussianSmooth (const Eigen::VectorXf& x, float sigma, Eigen::VectorXf& y, Eigen::VectorXf& work)
{
    const auto n = std::int64_t (x.size());
    if (y.size() != x.size())
        y.resize (x.size());
    if (n == 0)
        return;
    if (sigma < 2.0f)
    {
        y = convolveWithSampledKernel (x, sigma);
        return;
    }
    if (work.size() != x.size())
        work.resize (x.size());

    const Section a = makeSection (1.68, 3.735, 1.783, 0.6318, sigma);
    const Section b = makeSection (-0.6803, -0.2598, 1.723, 1.997, sigma);
    const auto m = std::int64_t (std::floor (3.0f * sigma));
    const float* const in = x.data();
    auto at = [in, n] (std::int64_t j) { return in[mirrorIndex (j, n)]; };

    // The two sections run side by side (their recursions are independent), each first causally,
    // warmed up from zero state over the mirrored samples -m ... -1, then anticausally, warmed up
    // over n + m - 1 ... n. The causal runs go to y (section a) and work (section b); the sum is
    // formed in the order a causal, a anticausal, b causal, b anticausal.
    float* const causalA = y.data();
    float* const causalB = work.data();
    {
        float xPrev = 0.0f, ua1 = 0.0f, ua2 = 0.0f, ub1 = 0.0f, ub2 = 0.0f;
        auto step = [&] (float xj)
        {
            const float ua = a.p0 * xj + a.p1 * xPrev + a.q1 * ua1 + a.q2 * ua2;
            const float ub = b.p0 * xj + b.p1 * xPrev + b.q1 * ub1 + b.q2 * ub2;
            ua2 = ua1;
            ua1 = ua;
            ub2 = ub1;
            ub1 = ub;
            xPrev = xj;
        };
        for (std::int64_t j = -m; j < 0; ++j)
            step (at (j));
        for (std::int64_t j = 0; j < n; ++j)
        {
            step (in[j]);
            causalA[j] = ua1;
            causalB[j] = ub1;
        }
    }

    // The current sample entered both directions of both sections; count it once.
    const float p0Total = a.p0 + b.p0;
    const float norm = sigma * std::sqrt (2.0f * float (M_PI));
    {
        float xNext = 0.0f, wa1 = 0.0f, wa2 = 0.0f, wb1 = 0.0f, wb2 = 0.0f;
        auto step = [&] (float xj)
        {
            const float wa = a.p0 * xj + a.p1 * xNext + a.q1 * wa1 + a.q2 * wa2;
            const float wb = b.p0 * xj + b.p1 * xNext + b.q1 * wb1 + b.q2 * wb2;
            wa2 = wa1;
            wa1 = wa;
            wb2 = wb1;
            wb1 = wb;
            xNext = xj;
        };
        for (std::int64_t j = n + m - 1; j >= n; --j)
            step (at (j));
        for (std::int64_t j = n - 1; j >= 0; --j)
        {
            step (in[j]);
            const float sum = ((causalA[j] + wa1) + causalB[j]) + wb1;
            y[j] = (sum - p0Total * in[j]) / norm;
        }
    }
}
} // namespace Orbalune::SignalProcessing
