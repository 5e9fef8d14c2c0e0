/*
 * Runs a recursive filter one sample at a time over short input and output histories, or hands the
 * input through while no coefficients are set. New coefficients keep the histories; clearing them
 * does not.
 */
#include "processors/effects/NoiseColourFilter.h"

#include <cstddef>

using std::size_t;

void NoiseColourFilter::setCoefficients (const Coefficients& numerator, const Coefficients& denominator) noexcept
{
    b = numerator;
    a = denominator;
    hasCoefficients = true;
}

void NoiseColourFilter::clearCoefficients() noexcept
{
    hasCoefficients = false;
    reset();
}

void NoiseColourFilter::reset() noexcept
{
    inputs.fill (0.0f);
    outputs.fill (0.0f);
}

float NoiseColourFilter::process (float x) noexcept
{
    if (! hasCoefficients)
        return x;

    float y = b[0] * x;
    for (int k = 1; k < numCoefficients; ++k)
        y += b[(size_t) k] * inputs[(size_t) k] - a[(size_t) k] * outputs[(size_t) k];

    // in[k] and out[k] hold the values of k samples before the next call.
    inputs[0] = x;
    // Shifting from the oldest slot down keeps each value from being overwritten before it is
    // copied.
    for (int k = numCoefficients - 1; k >= 1; --k)
        inputs[(size_t) k] = inputs[(size_t) k - 1];
    for (int k = numCoefficients - 1; k >= 2; --k)
        outputs[(size_t) k] = outputs[(size_t) k - 1];
    outputs[1] = y;
    return y;
}
