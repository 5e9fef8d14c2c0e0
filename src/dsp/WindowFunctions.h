#pragma once

#include <Eigen/Dense>

namespace Orbalune::SignalProcessing
{
/** Hamming window of N points: periodic (no sample at the far end) for even N; symmetric with the
    two end values halved for odd N. A single point gives 1. */
Eigen::VectorXf hammingWindow (int N);

/** Triangular window of N points, 1 - |(k - (N - 1)/2) / ((N + 1)/2)|: the ends are 2/(N + 1), not 0. */
Eigen::VectorXf triangularWindow (int N);

/** Blackman-Harris window of n points (4 terms, symmetric: both ends 0.00006), each value computed
    in double and stored as float. Nothing is written for n < 1; a single point is 1. */
void fillBlackmanHarrisWindow (float* w, int n);

/** Chebyshev polynomial of the first kind T_n(x) for any real x (the Dolph-Chebyshev window's
    building block). */
double chebyshevPolynomial (int n, double x);
} // namespace Orbalune::SignalProcessing
