#pragma once

#include <Eigen/Dense>

namespace Orbalune::SignalProcessing
{
/** Recursive Gaussian smoothing of a vector: Deriche's fourth-order approximation as two
    second-order sections run forwards and backwards, in single precision, warmed up over
    floor(3 sigma) mirrored samples beyond each end. Linear in the vector length.
    For sigma below 2 (not used by the engines) a sampled, normalised kernel is convolved directly. */
Eigen::VectorXf gaussianSmooth (const Eigen::VectorXf& x, float sigma);

/** The same into y (resized only when its size differs); allocates nothing for sigma >= 2.
    y must not be x. */
void gaussianSmooth (const Eigen::VectorXf& x, float sigma, Eigen::VectorXf& y);
} // namespace Orbalune::SignalProcessing
