/*
 * Works out a filter's magnitude and phase by summing its coefficients against tabulated powers of
 * points on the unit circle. setNumPoints builds both tables; evaluate, which both calculate
 * overloads share, rebuilds them first when it is asked for another count.
 */
#include "processors/core/VFrequencyResponse.h"

#include <cmath>

VFrequencyResponse::VFrequencyResponse (int n)
{
    setNumPoints (n);
}

void VFrequencyResponse::setNumPoints (int n)
{
    numPoints = n > 0 ? n : 0;
    points.assign ((size_t) numPoints, {});
    powers.assign ((size_t) numPoints, std::vector<std::complex<float>> ((size_t) maxPower));

    const double pi = 3.14159265358979323846;

    for (int i = 0; i < numPoints; ++i)
    {
        // With 4 points the angles are 0, -pi/4, -pi/2 and -3pi/4. The minus sign makes power k
        // stand for a delay of k samples.
        const float angle = (float) (-pi * i / numPoints);
        points[(size_t) i] = { std::cos (angle), std::sin (angle) };

        for (int k = 0; k < maxPower; ++k)
            powers[(size_t) i][(size_t) k] = std::complex<float> (std::pow (points[(size_t) i], k));
    }
}

void VFrequencyResponse::resize (int n)
{
    if (n != numPoints)
    {
        points.clear();
        powers.clear();
        setNumPoints (n);
    }
}

// Powers 0 to 99 come from the table; a longer filter costs a pow call for each further
// coefficient at each point.
std::complex<float> VFrequencyResponse::power (int point, size_t k) const
{
    if (k < (size_t) maxPower)
        return powers[(size_t) point][k];

    return std::complex<float> (std::pow (points[(size_t) point], (int) k));
}

template <typename Coefficient>
void VFrequencyResponse::evaluate (const std::vector<Coefficient>& numerator, const std::vector<Coefficient>& denominator,
                                   float* magnitude, float* phase, int n)
{
    if (n != numPoints)
        setNumPoints (n);

    for (int i = 0; i < numPoints; ++i)
    {
        // The sums are members, so they must be cleared for each point, and one object cannot
        // evaluate on two threads at once.
        numeratorSum = {};
        denominatorSum = {};

        for (size_t k = 0; k < numerator.size(); ++k)
            numeratorSum += (float) numerator[k] * power (i, k);

        for (size_t k = 0; k < denominator.size(); ++k)
            denominatorSum += (float) denominator[k] * power (i, k);

        // With 2 points, {1, 1} over {1} gives 2 at point 0 and 1 - j at point 1: magnitude 1.414,
        // phase -pi/4.
        const auto h = numeratorSum / denominatorSum;

        if (magnitude != nullptr)
            magnitude[i] = std::abs (h);

        if (phase != nullptr)
            phase[i] = std::atan2 (h.imag(), h.real());
    }
}

void VFrequencyResponse::calculate (const std::vector<float>& numerator, const std::vector<float>& denominator,
                                    float* magnitude, float* phase, int n)
{
    evaluate (numerator, denominator, magnitude, phase, n);
}

void VFrequencyResponse::calculate (const std::vector<double>& numerator, const std::vector<double>& denominator,
                                    float* magnitude, float* phase, int n)
{
    evaluate (numerator, denominator, magnitude, phase, n);
}
