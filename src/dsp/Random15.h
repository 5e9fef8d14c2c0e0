#pragma once

#include <cstdint>

namespace Orbalune::SignalProcessing
{
/** A small private pseudo-random generator with values 0 to 32767 (15 bits) and a settable seed.

    Noise sources use one of their own instead of the C library's rand: its range differs between
    platforms (0 to 2^31 - 1 with glibc), its sequence is shared by the whole process, and a private
    seeded generator makes every run reproducible in tests. A 64-bit linear congruential step; the
    value is taken from the top bits, which have the longest period. */
class Random15
{
public:
    static constexpr int maximum = 32767;

    explicit Random15 (std::uint64_t seed = 1) noexcept { setSeed (seed); }

    void setSeed (std::uint64_t seed) noexcept { state = seed ^ seedMix; }

    /** The next value, 0 to 32767. */
    int next() noexcept
    {
        state = state * multiplier + increment;
        return int (state >> 49);
    }

private:
    static constexpr std::uint64_t multiplier = 6364136223846793005ull;
    static constexpr std::uint64_t increment = 1442695040888963407ull;
    static constexpr std::uint64_t seedMix = 0x9e3779b97f4a7c15ull;

    std::uint64_t state = 0;
};
} // namespace Orbalune::SignalProcessing
