#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Sliding-window order statistic over a vector (a running median for q = 0.5).

    y[i] is the value of rank min(floor(k q), k - 1) among x[i - k/2] ... x[i - k/2 + k - 1];
    indices outside the vector are mirrored (-1 reads element 0, n reads element n - 1).

    The window lives in two heaps of (value, slot) entries: a max-heap of the rank smallest values
    and a min-heap of the others, whose top is the result. The values sit in the heaps themselves,
    so a sift compares neighbouring memory. Sliding the window overwrites the oldest
    slot with the newest value, sifts it within its heap and, when it crossed the boundary,
    exchanges the two tops: O(log k) per step with no branches that depend on how far the value
    moved. Storage is allocated once, by the constructor. */
class RunningQuantile
{
public:
    explicit RunningQuantile (std::uint64_t windowLength);

    Eigen::VectorXf filter (const Eigen::VectorXf& x, float quantile);
    /** The same into y (resized only when its size differs), allocating nothing; y must not be x. */
    void filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y);

    std::uint64_t getWindowLength() const noexcept { return k; }

private:
    struct Entry
    {
        float value;
        int slot; // the window position mod k
    };

    void build (int rank);
    void replace (int slot, float value) noexcept;
    /** Whether a stands nearer the top than b: the larger value in the max-heap, the smaller in the min-heap. */
    template <bool isLow>
    static bool precedes (float a, float b) noexcept { return isLow ? b < a : a < b; }
    template <bool isLow>
    void siftUp (int i) noexcept;
    template <bool isLow>
    void siftDown (int i) noexcept;
    void place (Entry* heap, int i, Entry entry) noexcept
    {
        heap[i] = entry;
        heapIndex[(size_t) entry.slot] = i;
    }

    std::uint64_t k;
    std::vector<float> values;          // the first window by slot
    std::vector<Entry> low, high;       // max-heap of the smallest values, min-heap of the rest
    int lowSize = 0, highSize = 0;
    std::vector<int> heapIndex;         // each slot's index in its heap
    std::vector<std::uint8_t> inLow;    // each slot's heap (1: the max-heap)
    std::vector<std::uint64_t> keys;    // the first window's sort keys
};
} // namespace Orbalune::SignalProcessing
