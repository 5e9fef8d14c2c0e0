#pragma once

#include "dsp/MirrorIndex.h"

namespace Orbalune::SignalProcessing
{
/** Reads a vector of logical length n at any index: outside 0 ... n - 1 the signal is mirrored
    with the edge sample repeated (-1 reads 0, -2 reads 1, n reads n - 1, n + 1 reads n - 2). */
template <typename T, typename Vector, int BoundaryPolicy = 2>
class InfinityAccessWrapper
{
    static_assert (BoundaryPolicy == 2, "only the mirroring policy is provided");

public:
    InfinityAccessWrapper (const Vector& v, int logicalLength) : vector (v), n (logicalLength) {}

    T operator[] (int i) const
    {
        return vector[(int) mirrorIndex (i, n)];
    }

    int size() const noexcept { return n; }

private:
    const Vector& vector;
    int n;
};
} // namespace Orbalune::SignalProcessing
