#pragma once

#include <complex>
#include <vector>

/** Evaluates one digital filter section b0 + b1 z^-1 + ... over a0 + a1 z^-1 + ... at N equally
    spaced frequencies from 0 up to just below Nyquist (point i stands for i * rate / (2N)).
    The powers of z are tabulated once per resolution, so repeated evaluations cost only
    multiply-adds. Single-precision complex arithmetic throughout.
*/
class VFrequencyResponse
{
public:
    static constexpr int tabulatedPowers = 100;

    explicit VFrequencyResponse (int numPoints);

    /** Builds the tables for n points. */
    void setNumPoints (int n);

    /** Rebuilds the tables only when n differs from the present count. */
    void resize (int n);

    int getNumPoints() const noexcept { return numPoints; }

    /** Writes |H| (linear) and arg H (radians) at every point; either output may be null.
        Allocates nothing when numPoints matches the present count. */
    void calculate (const std::vector<float>& numerator, const std::vector<float>& denominator,
                    float* magnitude, float* phase, int numPoints);

    /** The same for coefficients held in double precision (as the filter sections hold them);
        they are rounded to single precision. */
    void calculate (const std::vector<double>& numerator, const std::vector<double>& denominator,
                    float* magnitude, float* phase, int numPoints);

private:
    template <typename Coefficient>
    void evaluate (const std::vector<Coefficient>& numerator, const std::vector<Coefficient>& denominator,
                   float* magnitude, float* phase, int n);

    std::complex<float> power (int point, size_t k) const;

    int numPoints = 0;
    int maxPower = tabulatedPowers;
    std::vector<std::complex<float>> points;                // e^(-j pi i / N)
    std::complex<float> numeratorSum, denominatorSum;
    std::vector<std::vector<std::complex<float>>> powers;  // [i][k] = points[i]^k, k < maxPower
};
