#pragma once

#include "dsp/SecondOrderSections.h"

#include <vector>

namespace Orbalune::SignalProcessing
{
/** One all-pass branch as a normalised lattice; k holds the reflection coefficients, outermost
    stage first, each below 1 in magnitude. An empty branch passes samples through. Real-time safe.
*/
class AllpassLattice
{
public:
    AllpassLattice() = default;
    explicit AllpassLattice (std::vector<double> reflectionCoefficients);

    double processSample (double x) noexcept;
    void reset() noexcept;

    std::vector<double> k;
    std::vector<double> state;   // [i]: delayed backward signal of stage i
};

/** Two lattice branches whose half-sum and half-difference, scaled by gain, are complementary
    low-pass and high-pass outputs (a doubly complementary crossover).
*/
class AllpassLatticePair
{
public:
    AllpassLatticePair() = default;
    explicit AllpassLatticePair (const AllpassPairCoefficients& coefficients);

    /** Runs both branches on x and stores their outputs. */
    void processSample (double x) noexcept
    {
        output1 = branch1.processSample (x);
        output2 = branch2.processSample (x);
    }

    double getLowPass() const noexcept  { return (output1 + output2) * (gain * 0.5); }
    double getHighPass() const noexcept { return (output1 - output2) * (gain * 0.5); }

    /** Zeroes states and outputs; coefficients and gain stay. */
    void reset() noexcept;

    AllpassLattice branch1, branch2;
    double output1 = 0.0;
    double output2 = 0.0;
    double gain = 1.0;
};
} // namespace Orbalune::SignalProcessing
