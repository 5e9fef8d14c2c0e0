/*
 * Filters samples through a chain of normalised lattice stages that share one delay value each.
 * Every stage rotates its two inputs by k and sqrt(1 - k * k), which keeps their energy, so the
 * whole branch is all-pass.
 */
#include "dsp/AllpassLattice.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing
{
AllpassLattice::AllpassLattice (std::vector<double> reflectionCoefficients)
    : k (std::move (reflectionCoefficients)),
      state (k.size(), 0.0)
{
}

double AllpassLattice::processSample (double x) noexcept
{
    const size_t m = std::min (k.size(), state.size());

    if (m == 0)
        return x;

    const double c0 = std::sqrt (1.0 - k[0] * k[0]);
    const double y = state[0] * c0 + k[0] * x;
    double f = c0 * x - k[0] * state[0];

    for (size_t i = 1; i < m; ++i)
    {
        // state[i] is read here before the next pass overwrites it, so stages must run in rising
        // order.
        const double ci = std::sqrt (1.0 - k[i] * k[i]);
        const double old = state[i];
        state[i - 1] = old * ci + k[i] * f;
        f = ci * f - k[i] * old;
    }

    state[m - 1] = f;
    return y;
}

void AllpassLattice::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0);
}

AllpassLatticePair::AllpassLatticePair (const AllpassPairCoefficients& coefficients)
    : branch1 (coefficients.branch1Coefficients),
      branch2 (coefficients.branch2Coefficients),
      gain (coefficients.gain)
{
}

void AllpassLatticePair::reset() noexcept
{
    branch1.reset();
    branch2.reset();
    // The low-pass and high-pass getters read these stored outputs.
    output1 = 0.0;
    output2 = 0.0;
}
} // namespace Orbalune::SignalProcessing
