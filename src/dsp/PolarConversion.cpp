#include "dsp/PolarConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = 1.57079632679489661923f;
constexpr float quarterPi = 0.78539816339744830962f;
constexpr float tanEighthPi = 0.41421356237309504880f;
constexpr float twoOverPi = 0.63661977236758134308f;
// Adding and subtracting 1.5 * 2^23 rounds a float below 2^22 to the nearest integer (plain SSE2).
constexpr float roundingShift = 12582912.0f;
// pi / 2 in three parts; the first two have so few bits that n times them is exact for |n| < 2^12.
constexpr float halfPiHigh = 1.5703125f;
constexpr float halfPiMiddle = 4.837512969970703125e-4f;
constexpr float halfPiLow = 7.549790126404332e-8f;

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float fromBits (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

/** atan2 (y, x) without branches: the ratio of the smaller to the larger magnitude is brought
    below tan (pi / 8) and an odd polynomial of degree 9 gives its arctangent. Every quantity is
    computed and the wanted one selected, so that the loop runs on vectors. */
inline float arcTangent2 (float y, float x) noexcept
{
    const float ax = std::fabs (x), ay = std::fabs (y);
    const float larger = std::max (ax, ay), smaller = std::min (ax, ay);
    const float ratio = smaller / (larger > 0.0f ? larger : 1.0f);
    const bool above = ratio > tanEighthPi;
    const float reduced = (ratio - 1.0f) / (ratio + 1.0f);
    const float t = above ? reduced : ratio;
    const float z = t * t;
    float r = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t + t;
    r = above ? r + quarterPi : r;
    r = ay > ax ? halfPi - r : r;
    r = (bitsOf (x) >> 31) != 0 ? pi - r : r;
    return fromBits ((bitsOf (r) & 0x7fffffffu) | (bitsOf (y) & 0x80000000u));
}
} // namespace

void toPolar (const std::complex<float>* bins, std::size_t numBins, float* magnitudes, float* phases) noexcept
{
    const float* in = reinterpret_cast<const float*> (bins);
    for (std::size_t k = 0; k < numBins; ++k)
    {
        const float re = in[2 * k], im = in[2 * k + 1];
        magnitudes[k] = std::sqrt (re * re + im * im);
        phases[k] = arcTangent2 (im, re);
    }
}

void fromPolar (const float* magnitudes, const float* phases, std::size_t numBins, std::complex<float>* bins) noexcept
{
    float* out = reinterpret_cast<float*> (bins);
    for (std::size_t k = 0; k < numBins; ++k)
    {
        // Quadrant n and remainder r in [-pi/4, pi/4]: x = n pi/2 + r.
        const float x = phases[k];
        const float n = (x * twoOverPi + roundingShift) - roundingShift;
        const float r = ((x - n * halfPiHigh) - n * halfPiMiddle) - n * halfPiLow;
        const float z = r * r;
        const float s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
        const float c = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z + 1.0f;
        const auto quadrant = (std::uint32_t) (std::int32_t) n;
        const bool odd = (quadrant & 1u) != 0;
        const float sine = odd ? c : s;
        const float cosine = odd ? s : c;
        const float m = magnitudes[k];
        // Quadrants 1 and 2 negate the cosine, 2 and 3 the sine: sign bits set without branches.
        out[2 * k] = fromBits (bitsOf (m * cosine) ^ (((quadrant + 1u) & 2u) << 30));
        out[2 * k + 1] = fromBits (bitsOf (m * sine) ^ ((quadrant & 2u) << 30));
    }
}
} // namespace Orbalune::SignalProcessing
