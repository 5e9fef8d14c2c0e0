/*
 * Slides a window over a signal and gives, at each position, the value of a chosen rank in the
 * window. The window is split between a max-heap of the smallest values and a min-heap of the
 * rest, so the answer stays at the top of the second heap. The first window is sorted into both
 * heaps; after that each step exchanges the oldest value for the new one, while the heap sizes
 * stay fixed.
 */
#include "dsp/RunningQuantile.h"

#include "dsp/MirrorIndex.h"

#include <algorithm>
#include <cstring>

namespace Orbalune::SignalProcessing
{
RunningQuantile::RunningQuantile (std::uint64_t windowLength)
    : k (std::max<std::uint64_t> (windowLength, 1)),
      values ((size_t) k, 0.0f),
      low ((size_t) k, Entry { 0.0f, 0 }),
      high ((size_t) k, Entry { 0.0f, 0 }),
      heapIndex ((size_t) k, 0),
      inLow ((size_t) k, 0),
      keys ((size_t) k, 0)
{
}

Eigen::VectorXf RunningQuantile::filter (const Eigen::VectorXf& x, float quantile)
{
    Eigen::VectorXf y (x.size());
    filter (x, quantile, y);
    return y;
}

void RunningQuantile::build (int rank)
{
    // Sorted by value, ties by slot, as one integer sort (a total order, NaN included): the
    // value's bits mapped to an unsigned key of the same order (-0 counts as +0) above the slot.
    const int size = (int) k;
    for (int s = 0; s < size; ++s)
    {
        const float v = values[(size_t) s] + 0.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        // Negative values have their bits inverted and others get the top bit set, so unsigned
        // order follows float order: -2, -1 and 1 become 0x3fffffff, 0x407fffff and 0xbf800000.
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        keys[(size_t) s] = (std::uint64_t (bits) << 32) | std::uint32_t (s);
    }
    std::sort (keys.begin(), keys.end());

    // Descending order is a max-heap, ascending order a min-heap.
    lowSize = rank;
    highSize = size - rank;
    // Values 5, 1, 3 with rank 1 give low = [1] and high = [3, 5], so high[0] is the median 3.
    for (int i = 0; i < rank; ++i)
    {
        const int slot = (int) (keys[(size_t) (rank - 1 - i)] & 0xffffffffu);
        place (low.data(), i, { values[(size_t) slot], slot });
        inLow[(size_t) slot] = 1;
    }
    for (int i = 0; i < highSize; ++i)
    {
        const int slot = (int) (keys[(size_t) (rank + i)] & 0xffffffffu);
        place (high.data(), i, { values[(size_t) slot], slot });
        inLow[(size_t) slot] = 0;
    }
}

template <bool isLow>
void RunningQuantile::siftUp (int i) noexcept
{
    Entry* const heap = isLow ? low.data() : high.data();
    const Entry entry = heap[i];
    while (i > 0)
    {
        const int parent = (i - 1) / 2;
        if (! precedes<isLow> (entry.value, heap[parent].value))
            break;
        place (heap, i, heap[parent]);
        i = parent;
    }
    place (heap, i, entry);
}

template <bool isLow>
void RunningQuantile::siftDown (int i) noexcept
{
    Entry* const heap = isLow ? low.data() : high.data();
    const int size = isLow ? lowSize : highSize;
    const Entry entry = heap[i];
    for (;;)
    {
        int child = 2 * i + 1;
        if (child >= size)
            break;
        // The child that belongs nearer the top must be the one to move up, or it would end below
        // its sibling.
        if (child + 1 < size && precedes<isLow> (heap[child + 1].value, heap[child].value))
            ++child;
        if (! precedes<isLow> (heap[child].value, entry.value))
            break;
        place (heap, i, heap[child]);
        i = child;
    }
    place (heap, i, entry);
}

// heapIndex leads from a window slot straight to its heap entry, so no search is needed. In low a
// larger value moves up, in high a smaller one.
void RunningQuantile::replace (int slot, float value) noexcept
{
    const int i = heapIndex[(size_t) slot];
    if (inLow[(size_t) slot] != 0)
    {
        const float old = low[(size_t) i].value;
        low[(size_t) i].value = value;
        if (old < value)
            siftUp<true> (i);
        else
            siftDown<true> (i);
    }
    else
    {
        const float old = high[(size_t) i].value;
        high[(size_t) i].value = value;
        if (value < old)
            siftUp<false> (i);
        else
            siftDown<false> (i);
    }

    // Only the changed value can stand on the wrong side; exchanging the tops restores the order.
    if (lowSize > 0 && high[0].value < low[0].value)
    {
        // Exchanging the tops keeps both sizes. With low = [1] and high = [3, 5], replacing 5 by 0
        // makes high [0, 3]; the exchange then gives [0] and [1, 3].
        const Entry a = low[0], b = high[0];
        place (low.data(), 0, b);
        place (high.data(), 0, a);
        inLow[(size_t) b.slot] = 1;
        inLow[(size_t) a.slot] = 0;
        siftDown<true> (0);
        siftDown<false> (0);
    }
}

// x and y must be different vectors, since mirrored reads near the end return to positions already
// written.
void RunningQuantile::filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y)
{
    const auto n = std::int64_t (x.size());
    if (y.size() != x.size())
        y.resize (x.size());
    if (n == 0)
        return;

    const int size = int (k);
    // Clamped so that high is never empty: size 5 gives rank 2 for quantile 0.5 and rank 4, the
    // maximum, for 1.
    const int rank = std::clamp (int (float (size) * quantile), 0, size - 1);
    const auto half = std::int64_t (k / 2);
    const float* const in = x.data();
    auto at = [in, n] (std::int64_t j) { return in[mirrorIndex (j, n)]; };

    // Slot s holds the window's values at positions congruent to s mod k, starting at -half.
    for (int j = 0; j < size; ++j)
        values[(size_t) j] = at (j - half);
    build (rank);
    y[0] = high[0].value;

    int slot = 0; // where the value leaving the window sits
    for (std::int64_t i = 1; i < n; ++i)
    {
        // With k = 5 the window covers i - 2 to i + 2; at i = 1 position 3 enters and takes slot
        // 0, which held position -2.
        replace (slot, at (i - half + size - 1));
        slot = slot + 1 == size ? 0 : slot + 1;
        y[i] = high[0].value;
    }
}
} // namespace Orbalune::SignalProcessing
