#pragma once

#include <Eigen/Dense>

namespace Orbalune::SignalProcessing
{
/** Recursive Gaussian smoothing of a vector: Deriche's fourth-order approximation as two
    second-order sections run forwards and backwards, in single precision, warmed up over
    floor(3 sigma) mirrored samples beyond each end. Linear in the vector length.
    For sigma below 2 (not used by the engines) a sampled, normalised kernel is convolved directly. */
Eigen::VectorXf gaussianSmooth (const Eigen::VectorXf& x, float sigma);

/** The same into y, with work as scratch (both resized only when their sizes differ); allocates
    nothing for sigma >= 2. Neither may be x. */
void gaussianSmooth (const Eigen::VectorXf& x, float sigma, Eigen::VectorXf& y, Eigen::VectorXf& work);
} // namespace Orbalune::SignalProcessing
