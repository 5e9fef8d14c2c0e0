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

    Eigen::VectorXf y (x.size());
    gaussianSmooth (x, sigma, y);
    return y;
}

void gaussianSmooth (const Eigen::VectorXf& x, float sigma, Eigen::VectorXf& y)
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

    const Section sections[2] = { makeSection (1.68, 3.735, 1.783, 0.6318, sigma),
                                  makeSection (-0.6803, -0.2598, 1.723, 1.997, sigma) };
    const auto m = std::int64_t (std::floor (3.0f * sigma));
    auto at = [&] (std::int64_t j) { return x[mirrorIndex (j, n)]; };

    // y collects the four runs, then becomes the result in place.
    auto& sum = y;
    sum.setZero();
    for (const auto& s : sections)
    {
        // Causal run, warmed up from zero state over the mirrored samples -m ... -1.
        float xPrev = 0.0f, u1 = 0.0f, u2 = 0.0f;
        for (std::int64_t j = -m; j < n; ++j)
        {
            const float xj = at (j);
            const float u = s.p0 * xj + s.p1 * xPrev + s.q1 * u1 + s.q2 * u2;
            u2 = u1;
            u1 = u;
            xPrev = xj;
            if (j >= 0)
                sum[j] += u;
        }

        // Anticausal run, warmed up over n + m - 1 ... n.
        float xNext = 0.0f, w1 = 0.0f, w2 = 0.0f;
        for (std::int64_t j = n + m - 1; j >= 0; --j)
        {
            const float xj = at (j);
            const float w = s.p0 * xj + s.p1 * xNext + s.q1 * w1 + s.q2 * w2;
            w2 = w1;
            w1 = w;
            xNext = xj;
            if (j < n)
                sum[j] += w;
        }
    }

    // The current sample entered both directions of both sections; count it once.
    const float p0Total = sections[0].p0 + sections[1].p0;
    const float norm = sigma * std::sqrt (2.0f * float (M_PI));
    for (std::int64_t j = 0; j < n; ++j)
        y[j] = (sum[j] - p0Total * x[j]) / norm;
}
} // namespace Orbalune::SignalProcessing
