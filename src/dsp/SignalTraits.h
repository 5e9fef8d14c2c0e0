#pragma once

#include <Eigen/Dense>

#include <complex>

namespace Orbalune::SignalProcessing
{
/** The sample, complex and vector types that the signal-processing templates are built from.
    The library is instantiated for float (and, for the transforms, double); the traits only name types. */
template <typename T>
struct SignalTraits
{
    using Sample = T;
    using Complex = std::complex<T>;
    using RealVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;
    using ComplexVector = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, 1>;
};
} // namespace Orbalune::SignalProcessing
