#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Sliding-window order statistic over a vector (a running median for q = 0.5).

    y[i] is the value of rank min(floor(k q), k - 1) among x[i - k/2] ... x[i - k/2 + k - 1];
    indices outside the vector are mirrored (-1 reads element 0, n reads element n - 1).

    The window is kept sorted, as integer keys of the same order as the values (a total order,
    NaN included; -0 counts as +0). Sliding the window counts, in one branch-free pass over the
    sorted keys, those below the leaving and those below the entering key; the keys between the
    two places move by one. Storage is allocated once, by the constructor. */
class RunningQuantile
{
public:
    explicit RunningQuantile (std::uint64_t windowLength);

    Eigen::VectorXf filter (const Eigen::VectorXf& x, float quantile);
    /** The same into y (resized only when its size differs), allocating nothing; y must not be x. */
    void filter (const Eigen::VectorXf& x, float quantile, Eigen::VectorXf& y);

    std::uint64_t getWindowLength() const noexcept { return k; }

private:
    void replace (std::int32_t leaving, std::int32_t entering) noexcept;

    std::uint64_t k;
    std::vector<std::int32_t> window; // the window's keys by slot (position mod k)
    std::vector<std::int32_t> sorted; // the same keys in ascending order, padded to whole vectors by the largest key
};
} // namespace Orbalune::SignalProcessing
