/*
 * Multiplies the transfer function out in zero-pole pairs, so intermediate values tend to grow
 * less than separate numerator and denominator products.
 */
#include "dsp/ZeroPoleGain.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing
{
template <typename T>
typename ZeroPoleGain<T>::Complex ZeroPoleGain<T>::evaluate (Complex z) const
{
    Complex value (std::pow (T (10), gainDecibels / T (20)), T (0));
    const auto common = std::min (zeros.size(), poles.size());

    for (size_t i = 0; i < common; ++i)
        value *= (z - zeros[i]) / (z - poles[i]);

    // At most one tail loop runs: 2 zeros and 4 poles leave poles[2] and poles[3] here.
    for (size_t i = common; i < poles.size(); ++i)
        value *= Complex (1) / (z - poles[i]);

    for (size_t i = common; i < zeros.size(); ++i)
        value *= (z - zeros[i]);

    return value * linearGain;
}

// evaluate() is defined only here, so another T needs its own line.
template struct ZeroPoleGain<float>;
template struct ZeroPoleGain<double>;
} // namespace Orbalune::SignalProcessing
