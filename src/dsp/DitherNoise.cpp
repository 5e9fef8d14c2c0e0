/*
 * Draws uniform values from the instance's generator, combines one, two or ten of them according
 * to the shape, and scales the result to the target depth before process adds it to the samples.
 * Quantise is independent of that state: it only rounds, so dither must be added beforehand.
 */
#include "dsp/DitherNoise.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr int gaussianTerms = 10;
} // namespace

DitherNoise::DitherNoise()
    : random (std::uint64_t (std::time (nullptr)))
{
}

void DitherNoise::setBitDepth (int bits) noexcept
{
    bitDepth = bits;
    // The mask keeps the shift below 32, where it would be undefined; a depth of 32 therefore
    // gives a scale of 1.
    scale = float (std::uint32_t (1) << (std::uint32_t (bits) & 31u));
}

float DitherNoise::nextUniform() noexcept
{
    return float (random.next()) / 16383.5f - 1.0f;
}

float DitherNoise::nextNoise() noexcept
{
    switch (noiseShape)
    {
        case uniform:
            return nextUniform() / scale;

        case triangular:
        {
            const float u1 = nextUniform();
            const float u2 = nextUniform();
            return (u1 + u2) / scale * 0.5f;
        }

        case gaussian:
        {
            float sum = 0.0f;
            for (int i = 0; i < gaussianTerms; ++i)
                sum += nextUniform();
            return sum / scale / float (gaussianTerms);
        }

        default:
            return 0.0f;
    }
}

void DitherNoise::process (float* samples, int numSamples) noexcept
{
    if (noiseShape != uniform && noiseShape != triangular && noiseShape != gaussian)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] += nextNoise();
}

float DitherNoise::quantise (float sample, int bits) noexcept
{
    bits = std::clamp (bits, 1, 32);
    // At 16 bits there are 32768 steps per unit, so -1.0 is representable but 1.0 is clipped to
    // 32767 / 32768.
    const double steps = std::ldexp (1.0, bits - 1);
    const double q = std::round (double (sample) * steps);
    return float (std::clamp (q, -steps, steps - 1.0) / steps);
}
} // namespace Orbalune::SignalProcessing
