#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Sliding-window order statistic over a vector (a running median for q = 0.5).

    y[i] is the value of rank min(floor(k q), k - 1) among x[i - k/2] ... x[i - k/2 + k - 1];
    indices outside the vector are mirrored (-1 reads element 0, n reads element n - 1).

    The input is cut into blocks of k values, each sorted once into a linked list; sliding the
    window removes the oldest value from the old block's list and relinks the newest one into the
    new block's list, and one cursor per block tracks the rank. Cost O(n log k). The blocks are
    allocated once, by the constructor. */
class RunningQuantile
{
public:
    explicit RunningQuantile (std::uint64_t windowLength);

    Eigen::VectorXf filter (const Eigen::VectorXf& x, float quantile);
    /** The same into y (resized only when its size differs), allocating nothing; y must not be x. */
    void filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y);

    std::uint64_t getWindowLength() const noexcept { return k; }

private:
    struct SortedBlock
    {
        explicit SortedBlock (int length);

        void load (const Eigen::VectorXf& x, std::int64_t firstIndex);
        void unwind();
        void remove (int i);
        void restore (int i);

        bool precedes (int i, int j) const noexcept;
        bool atEnd() const noexcept { return cursor == size; }
        float peek() const noexcept { return values[size_t (cursor)]; }
        float previous() const noexcept { return values[size_t (prev[size_t (cursor)])]; }
        void advance() noexcept { cursor = next[size_t (cursor)]; ++below; }
        void retreat() noexcept { cursor = prev[size_t (cursor)]; --below; }

        int size;
        std::vector<float> values;   // the block's values by position, then the sentinel
        std::vector<int> order;      // positions sorted by value, ties by position
        std::vector<std::uint64_t> keys; // sort keys: value order above position
        std::vector<int> prev, next; // links over the positions still in the list; index size is the sentinel
        int cursor = 0;              // candidate for the wanted rank
        int below = 0;               // entries in the list before the cursor
    };

    std::uint64_t k;
    SortedBlock blockA, blockB;
};
} // namespace Orbalune::SignalProcessing
