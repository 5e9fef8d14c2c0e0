#pragma once

#include "dsp/Random15.h"

#include <cstdint>

namespace Orbalune::SignalProcessing
{
/** The noise added to samples before they are reduced to fewer bits, so that the quantisation
    error becomes noise instead of distortion.

    One uniform value u = r / 16383.5 - 1 lies in [-1, 1] (r from the 15-bit generator); with the
    scale s = 2^(bits mod 32) the noise is, by shape:
        uniform      u / s                          (half an LSB of the target depth either way)
        triangular   (u1 + u2) / s * 0.5
        gaussian     (u1 + ... + u10) / s / 10      (the sum approximates a normal distribution)
    and any other shape adds nothing. Each instance owns its generator, seeded with the current
    time at construction unless setSeed is called. No allocation, no locks. */
class DitherNoise
{
public:
    enum Shape
    {
        uniform = 0,
        triangular = 1,
        gaussian = 2
    };

    static constexpr int defaultBitDepth = 16;

    DitherNoise();

    /** Restarts the noise sequence; the same seed gives the same noise. */
    void setSeed (std::uint64_t seed) noexcept { random.setSeed (seed); }

    /** The target resolution in bits; the noise scales with one LSB of it. */
    void setBitDepth (int bits) noexcept;
    int getBitDepth() const noexcept { return bitDepth; }

    /** A Shape value; any other value switches the noise off. */
    void setNoiseShape (int shape) noexcept { noiseShape = shape; }
    int getNoiseShape() const noexcept { return noiseShape; }

    /** The next noise value. */
    float nextNoise() noexcept;

    /** Adds a fresh noise value to every sample. */
    void process (float* samples, int numSamples) noexcept;

    /** Rounds a sample to the grid of a signed integer format of the given depth (full scale 1.0),
        clipping to the format's range, as a writer of that depth stores it. */
    static float quantise (float sample, int bits) noexcept;

private:
    float nextUniform() noexcept;

    Random15 random;
    int bitDepth = defaultBitDepth;
    int noiseShape = triangular;
    float scale = float (1u << defaultBitDepth);
};
} // namespace Orbalune::SignalProcessing
