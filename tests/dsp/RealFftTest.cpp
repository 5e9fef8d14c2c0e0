/*
 * Checks RealFft and RadixTwoFft against a direct double-precision DFT, closed-form spectra and
 * round trips. The half spectrum is scaled by 1/sqrt(N), with a further 1/sqrt(2) on bin 0 and,
 * for even N, on bin N/2, while RadixTwoFft is compared unscaled. Signals come from randomSignal
 * with fixed seeds and toVector casts them to the tested precision; directDft works on the
 * doubles, so float tolerances also cover the rounding of the input.
 */
#include <gtest/gtest.h>

#include "dsp/RealFft.h"

#include <cmath>
#include <random>

using namespace Orbalune::SignalProcessing;

namespace
{
using Cd = std::complex<double>;

/** Plain O(N^2) DFT, the reference for the scaled half spectrum. */
std::vector<Cd> directDft (const std::vector<double>& x, size_t N)
{
    // The bins start at zero and n runs over x alone, so a short x counts as zero-padded to N.
    // Taking k * n modulo N keeps the angle below one turn, where the sine and cosine lose no
    // accuracy to a large argument.
    std::vector<Cd> X (N);
    for (size_t k = 0; k < N; ++k)
        for (size_t n = 0; n < x.size(); ++n)
            X[k] += x[n] * std::polar (1.0, -2.0 * M_PI * double (k * n % N) / double (N));
    return X;
}

// The same length and seed give the same signal again, which lets a test build its input and its
// reference in separate calls.
std::vector<double> randomSignal (size_t n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

template <typename T>
typename RealFft<T>::RealVector toVector (const std::vector<double>& x)
{
    typename RealFft<T>::RealVector v (Eigen::Index (x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        v[Eigen::Index (i)] = T (x[i]);
    return v;
}

// The height of each inner bin for a unit impulse at N = 8: a DFT value of 1 times 1/sqrt(8),
// about 0.354. The edge bins come to 0.354 / sqrt(2) = 0.25.
const double invSqrt8 = 1.0 / std::sqrt (8.0);
} // namespace

TEST (RealFft, ImpulseAndConstantGiveTheDocumentedBins)
{
    RealFft<float> fft (8);
    Eigen::VectorXf impulse = Eigen::VectorXf::Zero (8);
    impulse[0] = 1.0f;
    const auto X = fft.forward (impulse);
    ASSERT_EQ (X.size(), 5);
    EXPECT_NEAR (X[0].real(), invSqrt8 / std::sqrt (2.0), 1e-7);
    EXPECT_NEAR (X[4].real(), invSqrt8 / std::sqrt (2.0), 1e-7);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR (X[k].real(), invSqrt8, 1e-7);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (X[k].imag(), 0.0, 1e-7);

    // Eight ones sum to 8 in bin 0; 8 / sqrt(8) / sqrt(2) = 2, and the other bins cancel.
    const auto C = fft.forward (Eigen::VectorXf::Ones (8));
    EXPECT_NEAR (C[0].real(), 2.0, 1e-6);
    EXPECT_NEAR (C[0].imag(), 0.0, 1e-6);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR (std::abs (C[k]), 0.0, 1e-6);

    const auto ones = fft.inverse (C);
    ASSERT_EQ (ones.size(), 8);
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR (ones[n], 1.0f, 1e-6);
}

TEST (RealFft, ForwardIsTheScaledDftOnBothPaths)
{
    // Multiples of 4 take the half-size path; the others the full-size one. Odd sizes have no
    // Nyquist bin, so only bin 0 carries the extra 1/sqrt(2).
    for (size_t N : { 1u, 2u, 5u, 6u, 7u, 8u, 12u, 16u, 30u, 64u, 100u })
    {
        RealFft<double> fft (N);
        const auto x = randomSignal (N, unsigned (N));
        const auto X = fft.forward (toVector<double> (x));
        const auto reference = directDft (x, N);
        ASSERT_EQ (size_t (X.size()), N / 2 + 1);
        for (size_t k = 0; k <= N / 2; ++k)
        {
            auto expected = reference[k] / std::sqrt (double (N));
            // The divisor has to be the single-precision constant even for double transforms. It
            // is about 1.7e-8 (relative) off the true sqrt(2), far more than the 1e-12 allowed
            // below.
            if (k == 0 || (N % 2 == 0 && k == N / 2))
                expected /= double (1.4142135f);
            EXPECT_NEAR (std::abs (X[Eigen::Index (k)] - expected), 0.0, 1e-12) << "N " << N << " k " << k;
        }
    }
}

// Under 1/sqrt(N) scaling the full spectrum has the energy of the signal. Inner bins stand for
// themselves and their mirror image, and the 1/sqrt(2) halves the energy of the two edge bins,
// which have no mirror, so one factor of 2 fits all. For a unit impulse at N = 8: 2 * (3 / 8 + 2 /
// 16) = 1.
TEST (RealFft, EnergyOfEvenSizesIsTwiceTheBinEnergy)
{
    for (size_t N : { 6u, 8u, 4096u })
    {
        RealFft<float> fft (N);
        const auto x = toVector<float> (randomSignal (N, 7));
        const auto X = fft.forward (x);
        EXPECT_NEAR (x.squaredNorm(), 2.0f * X.squaredNorm(), 1e-4f * x.squaredNorm()) << "N " << N;
    }
}

TEST (RealFft, ShortInputIsZeroPadded)
{
    RealFft<float> fft (8);
    Eigen::VectorXf three (3);
    three << 0.5f, -0.25f, 1.0f;
    Eigen::VectorXf padded = Eigen::VectorXf::Zero (8);
    padded.head (3) = three;
    const auto a = fft.forward (three);
    const auto b = fft.forward (padded);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (a[k], b[k]);

    // An odd-length input on the half-size path leaves its last sample alone in a packed pair.
    RealFft<double> fft12 (12);
    // Seven samples make three full pairs and one sample over, out of the six pairs that a size of
    // 12 holds. Bin 3 is an inner bin, so its reference takes 1/sqrt(12) alone.
    const auto x = randomSignal (7, 3);
    const auto X = fft12.forward (toVector<double> (x));
    const auto reference = directDft (x, 12);
    EXPECT_NEAR (std::abs (X[3] - reference[3] / std::sqrt (12.0)), 0.0, 1e-12);
}

TEST (RealFft, InverseUndoesForward)
{
    // The sizes cover an odd one, an even one that is no multiple of 4, and both kinds of multiple
    // of 4: powers of two and 12.
    for (size_t N : { 5u, 6u, 8u, 12u, 2048u, 4096u, 8192u })
    {
        RealFft<float> fft (N);
        const auto x = toVector<float> (randomSignal (N, 11));
        const auto y = fft.inverse (fft.forward (x));
        ASSERT_EQ (size_t (y.size()), N);
        EXPECT_LT ((y - x).cwiseAbs().maxCoeff(), 2e-6f) << "N " << N;

        RealFft<double> fftD (N);
        const auto xd = toVector<double> (randomSignal (N, 12));
        EXPECT_LT ((fftD.inverse (fftD.forward (xd)) - xd).cwiseAbs().maxCoeff(), 1e-13) << "N " << N;
    }
}

// The edge bins of a real signal of even length are real. Whatever is put into their imaginary
// parts must be dropped by the inverse, not leak into the samples; 6 and 8 try this on the
// full-size and the half-size path.
TEST (RealFft, EdgeBinImaginaryPartsDoNotReachTheSignal)
{
    for (size_t N : { 6u, 8u })
    {
        RealFft<double> fft (N);
        const auto x = toVector<double> (randomSignal (N, 5));
        auto X = fft.forward (x);
        X[0] += Cd (0.0, 0.7);
        X[Eigen::Index (N / 2)] += Cd (0.0, -0.3);
        EXPECT_LT ((fft.inverse (X) - x).cwiseAbs().maxCoeff(), 1e-13) << "N " << N;
    }
}

TEST (RealFft, TransformPairEqualsTwoInverses)
{
    for (size_t N : { 7u, 8u, 512u })
    {
        RealFft<float> fft (N);
        const auto A = fft.forward (toVector<float> (randomSignal (N, 1)));
        // B comes from only N / 2 samples, but zero padding gives it as many bins as A, as the
        // pair needs.
        const auto B = fft.forward (toVector<float> (randomSignal (N / 2, 2)));
        const auto [a, b] = fft.inverseTransformPair (A, B);
        EXPECT_LT ((a - fft.inverse (A)).cwiseAbs().maxCoeff(), 1e-6f) << "N " << N;
        EXPECT_LT ((b - fft.inverse (B)).cwiseAbs().maxCoeff(), 1e-6f) << "N " << N;
    }
}

// With sqrt(1/9) = 1/3 in each direction, the two scalings multiply to the 1/9 that makes the
// inverse undo the forward transform. The one-sample impulse is zero-padded to 9 and gives 1/3 in
// every bin.
TEST (RealFft, ComplexTransformsAreScaledBySqrtOneOverN)
{
    RealFft<double> fft (9);
    Eigen::VectorXcd impulse (1);
    impulse[0] = Cd (1.0, 0.0);
    const auto spectrum = fft.forwardComplex (impulse);
    ASSERT_EQ (spectrum.size(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR (std::abs (spectrum[k] - Cd (1.0 / 3.0, 0.0)), 0.0, 1e-15);

    // A single bin at k = 2 is e^(+2 pi i 2 n / 9) / 3 after the inverse.
    Eigen::VectorXcd bin = Eigen::VectorXcd::Zero (9);
    // A height of 3 cancels the factor 1/3, leaving a wave of magnitude 1.
    bin[2] = Cd (3.0, 0.0);
    const auto wave = fft.inverseComplex (bin);
    for (int n = 0; n < 9; ++n)
        EXPECT_NEAR (std::abs (wave[n] - std::polar (1.0, 2.0 * M_PI * 2 * n / 9)), 0.0, 1e-14);

    Eigen::VectorXcd z (9);
    for (int n = 0; n < 9; ++n)
        z[n] = Cd (std::sin (n * 1.3), std::cos (n * 0.4));
    EXPECT_LT ((fft.inverseComplex (fft.forwardComplex (z)) - z).cwiseAbs().maxCoeff(), 1e-14);
}

TEST (RadixTwoFft, MatchesTheDirectDftForwardAndInverse)
{
    // Every length from 1 to 2048, so that each of the vector passes' shapes (first, second and
    // shared-twiddle passes) and the scalar ones of short lengths is reached, in float and double
    // (longer lengths run the same passes; the direct reference is quadratic, slow under qemu).
    for (size_t M = 1; M <= 2048; M *= 2)
    {
        // Different seeds keep the real and imaginary parts independent, so swapping them or
        // losing one shows up as an error.
        const auto re = randomSignal (M, unsigned (M)), im = randomSignal (M, unsigned (M + 1));
        for (bool inverse : { false, true })
        {
            std::vector<Cd> reference (M);
            double energy = 0.0;
            for (size_t k = 0; k < M; ++k)
            {
                // Neither direction is scaled here; the inverse differs from the forward transform
                // only in the sign of the exponent.
                for (size_t n = 0; n < M; ++n)
                    reference[k] += Cd (re[n], im[n]) * std::polar (1.0, (inverse ? 2.0 : -2.0) * M_PI * double (k * n % M) / double (M));
                energy += std::norm (reference[k]);
            }
            // The root mean square over the bins sets the scale for the tolerance, since unscaled
            // bins grow with M and a fixed limit would not suit all lengths.
            const double rms = std::sqrt (energy / double (M));

            // The first argument serves only to choose the type: 0.0f runs the float transform and
            // 0.0 the double one, both against the same reference.
            auto check = [&] (auto zero, double tolerance)
            {
                using T = decltype (zero);
                RadixTwoFft<T> fft (M);
                std::vector<T> xr (M), xi (M), wr (M), wi (M);
                for (size_t n = 0; n < M; ++n)
                {
                    xr[n] = T (re[n]);
                    xi[n] = T (im[n]);
                }
                // The result replaces the input in xr and xi; wr and wi are passed as further
                // arrays of length M, and their contents are not checked.
                fft.transform (xr.data(), xi.data(), wr.data(), wi.data(), inverse);
                double worst = 0.0;
                for (size_t k = 0; k < M; ++k)
                    worst = std::max (worst, std::abs (Cd (double (xr[k]), double (xi[k])) - reference[k]));
                EXPECT_LT (worst, tolerance * rms) << "M " << M << (inverse ? " inverse" : " forward") << " size of T " << sizeof (T);
            };
            check (0.0f, 1e-5);
            check (0.0, 1e-12);
        }
    }
}

TEST (RealFft, PowerOfTwoSizesInFloatStayCloseToTheDft)
{
    // Through the radix-2 path; 4096, the Pitch Correction transform, is the longest the quadratic
    // reference allows in the 32-bit run under qemu.
    for (size_t N : { 8u, 16u, 32u, 256u, 4096u })
    {
        RealFft<float> fft (N);
        const auto x = randomSignal (N, unsigned (3 * N));
        const auto X = fft.forward (toVector<float> (x));
        const auto reference = directDft (x, N);
        double worst = 0.0, energy = 0.0;
        for (size_t k = 0; k <= N / 2; ++k)
        {
            auto expected = reference[k] / std::sqrt (double (N));
            if (k == 0 || k == N / 2)
                expected /= double (1.4142135f);
            worst = std::max (worst, std::abs (Cd (X[Eigen::Index (k)]) - expected));
            energy += std::norm (expected);
        }
        // The limit is relative to the root mean square of the N / 2 + 1 expected bins, so a bin
        // that happens to be small is not held to its own size.
        EXPECT_LT (worst, 1e-5 * std::sqrt (energy / double (N / 2 + 1))) << "N " << N;

        // The round trip is measured against the original doubles, not against the floats that
        // went in.
        const auto back = fft.inverse (X);
        double backError = 0.0;
        for (size_t n = 0; n < N; ++n)
            backError = std::max (backError, std::abs (double (back[Eigen::Index (n)]) - x[n]));
        EXPECT_LT (backError, 1e-5) << "N " << N;
    }
}
