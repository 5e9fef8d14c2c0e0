#pragma once

#include <array>

/** A third-order IIR filter in direct form I, in single precision, that colours white noise:
    y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + b3 x[n-3] - a1 y[n-1] - a2 y[n-2] - a3 y[n-3].
    Without coefficients it passes its input. No lock, no allocation. */
class NoiseColourFilter
{
public:
    static constexpr int numCoefficients = 4;
    using Coefficients = std::array<float, numCoefficients>;

    /** a[0] is not used (1 by convention). */
    void setCoefficients (const Coefficients& numerator, const Coefficients& denominator) noexcept;
    /** Back to passing the input, histories cleared. */
    void clearCoefficients() noexcept;
    void reset() noexcept;

    float process (float x) noexcept;

private:
    bool hasCoefficients = false;
    Coefficients b {}, a {};
    Coefficients inputs {}, outputs {};
};
