#include "dsp/WindowFunctions.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
Eigen::VectorXf hammingWindow (int N)
{
    // The coefficients are the single-precision 0.54 and 0.46; the cosine is evaluated in double.
    constexpr double a0 = 0.54f;
    constexpr double a1 = 0.46f;

    Eigen::VectorXf w (std::max (N, 0));
    if (N == 1)
    {
        w[0] = 1.0f;
        return w;
    }

    const bool symmetric = (N % 2) != 0;
    const double period = symmetric ? double (N - 1) : double (N);
    for (int k = 0; k < N; ++k)
        w[k] = float (a0 - a1 * std::cos (2.0 * M_PI * k / period));

    if (symmetric && N > 0)
    {
        w[0] *= 0.5f;
        w[N - 1] *= 0.5f;
    }
    return w;
}

Eigen::VectorXf triangularWindow (int N)
{
    Eigen::VectorXf w (std::max (N, 0));
    const double centre = (N - 1) / 2.0;
    const double halfWidth = (N + 1) / 2.0;
    for (int k = 0; k < N; ++k)
        w[k] = float (1.0 - std::abs ((k - centre) / halfWidth));
    return w;
}

double chebyshevPolynomial (int n, double x)
{
    if (std::abs (x) <= 1.0)
        return std::cos (n * std::acos (x));
    if (x > 1.0)
        return std::cosh (n * std::acosh (x));
    const double sign = (n % 2 == 0) ? 1.0 : -1.0;
    return sign * std::cosh (n * std::acosh (-x));
}
void fillBlackmanHarrisWindow (float* w, int n)
{
    if (w == nullptr || n < 1)
        return;
    if (n == 1)
    {
        // The formula divides by n - 1; a one-point window passes its sample unchanged.
        w[0] = 1.0f;
        return;
    }

    constexpr double twoPi = 6.283185307179586476925286766559;
    const double step = twoPi / (double) (n - 1);
    for (int i = 0; i < n; ++i)
    {
        const double x = step * (double) i;
        w[i] = (float) (0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x));
    }
}
} // namespace Orbalune::SignalProcessing
