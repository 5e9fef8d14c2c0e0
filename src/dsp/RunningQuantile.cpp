#include "dsp/RunningQuantile.h"

#include "dsp/MirrorIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Orbalune::SignalProcessing
{
RunningQuantile::SortedBlock::SortedBlock (int length)
    : size (length),
      values (size_t (length) + 1, std::numeric_limits<float>::max()),
      order (size_t (length)),
      keys (size_t (length)),
      prev (size_t (length) + 1),
      next (size_t (length) + 1)
{
}

void RunningQuantile::SortedBlock::load (const Eigen::VectorXf& x, std::int64_t firstIndex)
{
    const auto n = std::int64_t (x.size());
    for (int i = 0; i < size; ++i)
        values[size_t (i)] = x[mirrorIndex (firstIndex + i, n)];

    // Sorted by value, ties by position, as one integer sort: the value's bits mapped to an
    // unsigned key of the same order (-0 counts as +0) above the position.
    for (int i = 0; i < size; ++i)
    {
        const float v = values[size_t (i)] + 0.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        keys[size_t (i)] = (std::uint64_t (bits) << 32) | std::uint32_t (i);
    }
    std::sort (keys.begin(), keys.end());
    for (int i = 0; i < size; ++i)
        order[size_t (i)] = int (keys[size_t (i)] & 0xffffffffu);

    int last = size;
    for (int i : order)
    {
        next[size_t (last)] = i;
        prev[size_t (i)] = last;
        last = i;
    }
    next[size_t (last)] = size;
    prev[size_t (size)] = last;

    cursor = next[size_t (size)];
    below = 0;
}

void RunningQuantile::SortedBlock::unwind()
{
    // Removing in reverse position order lets restore() relink them in position order.
    for (int i = size - 1; i >= 0; --i)
    {
        next[size_t (prev[size_t (i)])] = next[size_t (i)];
        prev[size_t (next[size_t (i)])] = prev[size_t (i)];
    }
    cursor = size;
    below = 0;
}

bool RunningQuantile::SortedBlock::precedes (int i, int j) const noexcept
{
    if (j == size)
        return i != size;
    if (i == size)
        return false;
    const auto vi = values[size_t (i)], vj = values[size_t (j)];
    return vi < vj || (vi == vj && i < j);
}

void RunningQuantile::SortedBlock::remove (int i)
{
    if (precedes (i, cursor))
        --below;
    else if (i == cursor)
        cursor = next[size_t (cursor)];

    next[size_t (prev[size_t (i)])] = next[size_t (i)];
    prev[size_t (next[size_t (i)])] = prev[size_t (i)];
}

void RunningQuantile::SortedBlock::restore (int i)
{
    next[size_t (prev[size_t (i)])] = i;
    prev[size_t (next[size_t (i)])] = i;
    if (precedes (i, cursor))
        ++below;
}

RunningQuantile::RunningQuantile (std::uint64_t windowLength)
    : k (std::max<std::uint64_t> (windowLength, 1)),
      blockA (int (k)),
      blockB (int (k))
{
}

Eigen::VectorXf RunningQuantile::filter (const Eigen::VectorXf& x, float quantile)
{
    Eigen::VectorXf y (x.size());
    filter (x, quantile, y);
    return y;
}

void RunningQuantile::filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y)
{
    const auto n = std::int64_t (x.size());
    if (y.size() != x.size())
        y.resize (x.size());
    if (n == 0)
        return;

    const int size = int (k);
    const int rank = std::clamp (int (float (size) * quantile), 0, size - 1);
    const std::int64_t half = std::int64_t (k / 2);

    // The window of output i is x[i - half ... i - half + k - 1]: all of the old block but its
    // first (i mod k) values, followed by the first (i mod k) + 1 values of the new block.
    SortedBlock* oldBlock = &blockA;
    SortedBlock* newBlock = &blockB;
    std::int64_t blockStart = -half - 1;
    oldBlock->load (x, blockStart);
    for (int r = 0; r < rank; ++r)
        oldBlock->advance();
    newBlock->load (x, blockStart + size);
    newBlock->unwind();

    for (std::int64_t i = 0; i < n; ++i)
    {
        const int slot = int (i % size);
        if (slot == 0 && i > 0)
        {
            std::swap (oldBlock, newBlock);
            blockStart += size;
            newBlock->load (x, blockStart + size);
            newBlock->unwind();
        }

        oldBlock->remove (slot);
        newBlock->restore (slot);

        // Together the two cursors must stand on the wanted rank ...
        auto& a = *oldBlock;
        auto& b = *newBlock;
        while (a.below + b.below < rank)
        {
            if (! a.atEnd() && (b.atEnd() || a.peek() <= b.peek()))
                a.advance();
            else
                b.advance();
        }
        while (a.below + b.below > rank)
        {
            if (a.below > 0 && (b.below == 0 || a.previous() >= b.previous()))
                a.retreat();
            else
                b.retreat();
        }

        // ... with nothing before one cursor larger than the value under the other.
        while (a.below > 0 && ! b.atEnd() && a.previous() > b.peek())
        {
            a.retreat();
            b.advance();
        }
        while (b.below > 0 && ! a.atEnd() && b.previous() > a.peek())
        {
            b.retreat();
            a.advance();
        }

        y[i] = std::min (a.atEnd() ? std::numeric_limits<float>::max() : a.peek(),
                         b.atEnd() ? std::numeric_limits<float>::max() : b.peek());
    }
}
} // namespace Orbalune::SignalProcessing
