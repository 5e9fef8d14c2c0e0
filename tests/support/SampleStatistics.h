#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace klangorn::test
{
/** Root mean square of x over [from, to). */
inline double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / double (to - from));
}
} // namespace klangorn::test
