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

/** One second-order section's recursion in one direction, from zero state. */
struct Recursion
{
    const Section& s;
    float xPrev = 0.0f, u1 = 0.0f, u2 = 0.0f;

    float step (float xj) noexcept
    {
        const float u = s.p0 * xj + s.p1 * xPrev + s.q1 * u1 + s.q2 * u2;
        u2 = u1;
        u1 = u;
        xPrev = xj;
        return u;
    }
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

    // Four independent recursions run side by side: each section causally, warmed up from zero
    // state over the mirrored samples -m ... -1, and anticausally, warmed up over n + m - 1 ... n.
    // Whichever direction reaches a sample first leaves its two values in y (section a) and work
    // (section b); the other direction finishes the sample, always summing a causal, a
    // anticausal, b causal, b anticausal in that order.
    Recursion ua { a }, ub { b }, wa { a }, wb { b };
    for (std::int64_t t = 0; t < m; ++t)
    {
        ua.step (at (t - m));
        ub.step (at (t - m));
        wa.step (at (n + m - 1 - t));
        wb.step (at (n + m - 1 - t));
    }

    // The current sample entered both directions of both sections; count it once.
    const float p0Total = a.p0 + b.p0;
    const float norm = sigma * std::sqrt (2.0f * float (M_PI));
    float* const first = y.data();
    float* const second = work.data();
    auto finish = [p0Total, norm] (float causalA, float fromA, float causalB, float fromB, float x)
    {
        const float sum = ((causalA + fromA) + causalB) + fromB;
        return (sum - p0Total * x) / norm;
    };

    const std::int64_t half = n / 2;
    for (std::int64_t i = 0; i < half; ++i)
    {
        const std::int64_t k = n - 1 - i;
        first[i] = ua.step (in[i]);
        second[i] = ub.step (in[i]);
        first[k] = wa.step (in[k]);
        second[k] = wb.step (in[k]);
    }
    if (n % 2 != 0)
    {
        const float causalA = ua.step (in[half]), causalB = ub.step (in[half]);
        const float fromA = wa.step (in[half]), fromB = wb.step (in[half]);
        y[half] = finish (causalA, fromA, causalB, fromB, in[half]);
    }
    for (std::int64_t i = n - half; i < n; ++i)
    {
        const std::int64_t k = n - 1 - i;
        const float causalA = ua.step (in[i]), causalB = ub.step (in[i]);
        const float fromA = wa.step (in[k]), fromB = wb.step (in[k]);
        first[i] = finish (causalA, first[i], causalB, second[i], in[i]);
        first[k] = finish (first[k], fromA, second[k], fromB, in[k]);
    }
}
} // namespace Orbalune::SignalProcessing
