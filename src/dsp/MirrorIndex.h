#pragma once

#include <cstdint>

namespace Orbalune::SignalProcessing
{
/** The element read for index j of a vector of n values when j may lie outside [0, n): the vector
    is mirrored with its edge sample repeated (-1 reads 0, -2 reads 1, n reads n - 1, n + 1 reads
    n - 2). */
inline std::int64_t mirrorIndex (std::int64_t j, std::int64_t n) noexcept
{
    if (j >= 0 && j < n)
        return j;
    return n - 1 - (((j % n) + n) % n);
}
} // namespace Orbalune::SignalProcessing
