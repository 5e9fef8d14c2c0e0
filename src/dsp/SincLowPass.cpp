#include "dsp/SincLowPass.h"

#include "dsp/RealFft.h"
#include "dsp/WindowFunctions.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double sinc (double u)
{
    return u == 0.0 ? 1.0 : std::sin (pi * u) / (pi * u);
}
} // namespace

double estimateDolphChebyshevLength (double attenuation, double width)
{
    return std::acosh (1.0 / std::pow (10.0, attenuation / 20.0)) / std::acosh (1.0 / std::cos (width * 0.5 * pi)) + 1.0;
}

Eigen::VectorXd dolphChebyshevWindow (int N, double attenuation)
{
    const double beta = std::cosh (std::acosh (1.0 / std::pow (10.0, attenuation / 20.0)) / (N - 1));

    RealFft<double>::ComplexVector p (N);
    for (int k = 0; k < N; ++k)
        p[k] = chebyshevPolynomial (N - 1, beta * std::cos (pi * k / N));

    RealFft<double> fft ((std::uint64_t) N);
    const auto transformed = fft.inverseComplex (p);

    const int g = (N - 1) / 2;
    Eigen::VectorXd window (N);
    double largest = 0.0;
    for (int i = 0; i <= g; ++i)
        largest = std::max (largest, transformed[i].real());
    for (int i = 0; i < N; ++i)
        window[i] = transformed[std::abs (g - i)].real() / largest;
    return window;
}

std::vector<float> designSincLowPass (double attenuation, double transitionWidth, double cutoff)
{
    const double estimate = estimateDolphChebyshevLength (attenuation, 2.0 * transitionWidth);
    const int half = (int) (estimate * 0.5);
    const int N = 2 * half + 1;
    const auto window = dolphChebyshevWindow (N, attenuation);

    std::vector<double> taps ((size_t) N);
    for (int g = -half; g <= half; ++g)
        taps[(size_t) (g + half)] = cutoff * sinc (cutoff * g) * window[g + half];

    const double centre = taps[(size_t) half];
    std::vector<float> result ((size_t) N);
    for (int i = 0; i < N; ++i)
        result[(size_t) i] = (float) (taps[(size_t) i] / centre);
    return result;
}

int findOptimalBlockSize (int P, int S)
{
    if (S < P)
        return P;

    const int first = (int) std::floor (std::log2 ((double) P));
    const int last = std::max (20, (int) std::ceil (std::log2 ((double) S)));
    float bestCost = 1e24f;
    std::int64_t bestF = std::int64_t (1) << (first + 1);

    for (int k = first; k <= last; ++k)
    {
        const std::int64_t F = std::int64_t (1) << (k + 1);
        const std::int64_t blocks = ((std::int64_t) S + (F - P + 1) - 1) / (F - P + 1);
        const float cost = (float) (std::log2 ((double) F) + 1.0) * (float) blocks * (float) F;
        if (cost < bestCost)
        {
            bestCost = cost;
            bestF = F;
        }
    }
    return (int) (bestF - P + 1);
}

float besselI0 (float x)
{
    const double halfX = (double) x * 0.5;
    float sum = 1.0f;
    double term = 1.0;
    for (int k = 1; k <= 19; ++k)
    {
        term *= halfX / k;
        sum += (float) (term * term);
    }
    return sum;
}

double besselI0Precise (double x)
{
    const double halfX = x * 0.5;
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 1000; ++k)
    {
        term *= halfX / k;
        const double add = term * term;
        sum += add;
        if (add < sum * 1e-18)
            break;
    }
    return sum;
}

std::vector<double> designKaiserLowPass (double attenuationDb, double passEdge, double stopEdge)
{
    const double cutoff = 0.5 * (passEdge + stopEdge);
    const double deltaOmega = (stopEdge - passEdge) * pi;
    const double beta = attenuationDb > 50.0 ? 0.1102 * (attenuationDb - 8.7)
                      : attenuationDb >= 21.0 ? 0.5842 * std::pow (attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0)
                                              : 0.0;
    const int half = (int) std::ceil ((attenuationDb - 7.95) / (2.285 * deltaOmega) * 0.5);
    const int N = 2 * half + 1;

    const double i0Beta = besselI0Precise (beta);
    std::vector<double> taps ((size_t) N);
    for (int g = -half; g <= half; ++g)
    {
        const double r = (double) g / half;
        const double window = besselI0Precise (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        taps[(size_t) (g + half)] = cutoff * sinc (cutoff * g) * window;
    }
    return taps;
}
} // namespace Orbalune::SignalProcessing
