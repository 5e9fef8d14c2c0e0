/*
 * Turns real frames into half spectra and back with one energy-preserving scale. Lengths divisible
 * by 4 pack even and odd samples into a complex sequence of half the length, transform that, and
 * separate or merge the two interleaved spectra with precomputed twiddles; other lengths go
 * through a full-length complex transform. The pointer versions do the work, and the vector
 * versions pad or cut their input and call them. The methods share the object's work buffers, so a
 * call overwrites what an earlier one left there.
 */
#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace
{
// The edge bins carry this extra factor so that the half spectrum holds the signal's energy.
template <typename T>
constexpr T sqrtTwo = T (1.4142135f);

std::uint64_t halfSize (std::uint64_t N) { return std::max<std::uint64_t> (N / 2, 1); }
bool usesHalfSizePath (std::uint64_t N) { return N >= 4 && N % 4 == 0; }
} // namespace

template <typename T>
typename RealFft<T>::ComplexVector RealFft<T>::withAllBins (const ComplexVector& input) const
{
    // Missing high bins count as zero.
    const auto numBins = Eigen::Index (getNumBins());
    if (input.size() >= numBins)
        return input.head (numBins);
    ComplexVector padded = ComplexVector::Zero (numBins);
    padded.head (input.size()) = input;
    return padded;
}

// Members are initialised in the order of their declaration, where the plans stand before size, so
// the plans clamp N themselves and cannot read size.
template <typename T>
RealFft<T>::RealFft (std::uint64_t N)
    : forwardPlan (std::max<std::uint64_t> (N, 1), false),
      inversePlan (std::max<std::uint64_t> (N, 1), true),
      halfForwardPlan (halfSize (N), false),
      halfInversePlan (halfSize (N), true),
      size (std::max<std::uint64_t> (N, 1)),
      inverseSize (T (1.0 / double (size))),
      scale (T (std::sqrt (1.0 / double (size)))),
      radixTwo (halfSize (N)),
      usesRadixTwo (usesHalfSizePath (size) && RadixTwoFft<T>::supports (halfSize (size)))
{
    const auto numBins = size / 2 + 1;
    forwardTwiddles.resize (numBins);
    inverseTwiddles.resize (numBins);
    for (std::uint64_t k = 0; k < numBins; ++k)
    {
        const double phase = 2.0 * M_PI * double (k) / double (size);
        forwardTwiddles[k] = Complex (T (std::cos (phase)), T (-std::sin (phase)));
        // i * e^(i phase) = -sin + i cos
        inverseTwiddles[k] = Complex (T (-std::sin (phase)), T (std::cos (phase)));
    }

    paddedInput.assign (size, T (0));
    fullIn.assign (size, Complex());
    fullOut.assign (size, Complex());
    halfIn.assign (halfSize (size), Complex());
    halfOut.assign (halfSize (size), Complex());
    // halfInput and transformHalf test the same flag, so the split arrays stay empty when kissfft
    // does the half-size transform.
    if (usesRadixTwo)
        for (auto* v : { &splitRe, &splitIm, &splitWorkRe, &splitWorkIm })
            v->assign (halfSize (size), T (0));
}

template <typename T>
typename RealFft<T>::HalfView RealFft<T>::halfInput() noexcept
{
    if (usesRadixTwo)
        return { splitRe.data(), splitIm.data(), 1 };
    // std::complex<T> is laid out as two adjacent T values, which makes the stride 2.
    T* h = reinterpret_cast<T*> (halfIn.data());
    return { h, h + 1, 2 };
}

// The radix-2 route works in place and destroys its input, while kissfft reads halfIn and writes
// halfOut; callers must therefore use the returned view.
template <typename T>
typename RealFft<T>::HalfView RealFft<T>::transformHalf (bool inverse) noexcept
{
    if (usesRadixTwo)
    {
        radixTwo.transform (splitRe.data(), splitIm.data(), splitWorkRe.data(), splitWorkIm.data(), inverse);
        return { splitRe.data(), splitIm.data(), 1 };
    }
    (inverse ? halfInversePlan : halfForwardPlan).transform (halfIn.data(), halfOut.data());
    T* h = reinterpret_cast<T*> (halfOut.data());
    return { h, h + 1, 2 };
}

template <typename T>
void RealFft<T>::forward (const T* x, std::uint64_t length, Complex* result)
{
    const auto N = size;
    const auto M = N / 2;

    const T* input = x;
    // A short input is copied so that zeros follow it; a full one is read in place, and samples
    // from N on are ignored.
    if (length < N)
    {
        std::copy (x, x + length, paddedInput.begin());
        std::fill (paddedInput.begin() + std::ptrdiff_t (length), paddedInput.end(), T (0));
        input = paddedInput.data();
    }

    if (usesHalfSizePath (N))
    {
        // Even samples as real parts, odd samples as imaginary parts, then split the half-size
        // spectrum into the spectra of the two interleaved sequences.
        const auto h = halfInput();
        for (std::uint64_t m = 0; m < M; ++m)
        {
            h.re[m * h.stride] = input[2 * m];
            h.im[m * h.stride] = input[2 * m + 1];
        }
        const auto z = transformHalf (false);

        // In real arithmetic, operation for operation what the complex expression
        //   (zk + zmk) / 2 - i (zk - zmk) / 2 * twiddle,  zmk = conj (z[M - k])
        // computes for finite values, without the complex product's checks for infinities.
        const T* w = reinterpret_cast<const T*> (forwardTwiddles.data());
        T* out = reinterpret_cast<T*> (result);
        for (std::uint64_t k = 0; k <= M; ++k)
        {
            // The half-size spectrum has period M, so index M wraps to 0. With N = 8, bin 1 pairs
            // values 1 and 3, while bins 0 and 4 both pair value 0 with itself.
            const auto i = k == M ? 0 : k, j = k == 0 ? 0 : M - k;
            const T zr = z.re[i * z.stride], zi = z.im[i * z.stride], mr = z.re[j * z.stride], mi = -z.im[j * z.stride];
            const T evenR = (zr + mr) * T (0.5), evenI = (zi + mi) * T (0.5);
            const T dr = zr - mr, di = zi - mi;
            const T oddR = dr * T (0) - di * T (-0.5), oddI = dr * T (-0.5) + di * T (0);
            const T wr = w[2 * k], wi = w[2 * k + 1];
            out[2 * k] = evenR + (wr * oddR - wi * oddI);
            out[2 * k + 1] = evenI + (wr * oddI + wi * oddR);
        }
    }
    else
    {
        for (std::uint64_t n = 0; n < N; ++n)
            fullIn[n] = Complex (input[n], T (0));
        forwardPlan.transform (fullIn.data(), fullOut.data());
        // The bins above M are dropped, being conjugates of lower ones for a real input.
        std::copy (fullOut.begin(), fullOut.begin() + std::ptrdiff_t (M + 1), result);
    }

    // The edge bins have no conjugate partner, so they carry half the weight in the energy sum.
    // Four ones with N = 4 give a DFT value of 4; times 1/2 and divided by sqrt(2) that is 1.414,
    // and 2 * 1.414^2 = 4 is the signal's energy.
    result[0] /= sqrtTwo<T>;
    // For odd N the last bin is an ordinary one: with N = 5, bin 2 pairs with bin 3.
    if (N % 2 == 0)
        result[M] /= sqrtTwo<T>;
    for (std::uint64_t k = 0; k <= M; ++k)
        result[k] *= scale;
}

template <typename T>
typename RealFft<T>::ComplexVector RealFft<T>::forward (const RealVector& x)
{
    ComplexVector result (static_cast<Eigen::Index> (getNumBins()));
    forward (x.data(), std::min<std::uint64_t> (std::uint64_t (x.size()), size), result.data());
    return result;
}

template <typename T>
void RealFft<T>::buildHermitian (const Complex* input, Complex* spectrum) const
{
    const auto N = size;
    const auto M = N / 2;
    for (std::uint64_t k = 0; k <= M; ++k)
        spectrum[k] = input[k];
    // Fills the upper bins with conjugates: N = 8 maps 1, 2, 3 to 7, 6, 5, and N = 5 maps 1, 2 to
    // 4, 3.
    for (std::uint64_t k = 1; k < N - M; ++k)
        spectrum[N - k] = std::conj (input[k]);

    // Only the real parts of the edge bins belong to a real signal.
    spectrum[0] = Complex (spectrum[0].real() * sqrtTwo<T>, T (0));
    if (N % 2 == 0)
        spectrum[M] = Complex (spectrum[M].real() * sqrtTwo<T>, T (0));
}

template <typename T>
void RealFft<T>::inverse (const Complex* input, T* x)
{
    const auto N = size;
    const auto M = N / 2;

    if (usesHalfSizePath (N))
    {
        // Rebuild the half-size spectrum whose transform holds the even samples in its real parts
        // and the odd samples in its imaginary parts: (a + b) + twiddle (a - b) with
        // b = conj (bin[M - k]), in real arithmetic as the complex expression computes it for
        // finite values. Only the real parts of the edge bins count.
        const T* in = reinterpret_cast<const T*> (input);
        const T* w = reinterpret_cast<const T*> (inverseTwiddles.data());
        const auto h = halfInput();
        // Undoes the division by sqrt(2) that forward applies to the edge bins.
        const T edge0 = in[0] * sqrtTwo<T>, edgeM = in[2 * M] * sqrtTwo<T>;
        for (std::uint64_t k = 0; k < M; ++k)
        {
            const T ar = k == 0 ? edge0 : in[2 * k], ai = k == 0 ? T (0) : in[2 * k + 1];
            const T br = k == 0 ? edgeM : in[2 * (M - k)], bi = k == 0 ? -T (0) : -in[2 * (M - k) + 1];
            const T dr = ar - br, di = ai - bi;
            const T wr = w[2 * k], wi = w[2 * k + 1];
            // b equals bin k + M of the full spectrum, so a + b folds together the two bins that
            // even samples cannot tell apart; the transform is unscaled, so no factor 1/2 is
            // needed. At k = 0 the twiddle is i, giving edge0 + edgeM and edge0 - edgeM.
            h.re[k * h.stride] = (ar + br) + (wr * dr - wi * di);
            h.im[k * h.stride] = (ai + bi) + (wr * di + wi * dr);
        }
        const auto z = transformHalf (true);

        for (std::uint64_t m = 0; m < M; ++m)
        {
            x[2 * m] = z.re[m * z.stride] * scale;
            x[2 * m + 1] = z.im[m * z.stride] * scale;
        }
        return;
    }

    buildHermitian (input, fullIn.data());
    inversePlan.transform (fullIn.data(), fullOut.data());
    for (std::uint64_t n = 0; n < N; ++n)
        x[n] = fullOut[n].real() * scale;
}

template <typename T>
typename RealFft<T>::RealVector RealFft<T>::inverse (const ComplexVector& input)
{
    RealVector result (static_cast<Eigen::Index> (size));
    inverse (withAllBins (input).data(), result.data());
    return result;
}

// Both rebuilt spectra are Hermitian, so each alone transforms to real samples. Adding i times the
// second puts its signal into the imaginary parts, where it does not mix with the first.
template <typename T>
void RealFft<T>::inverseTransformPair (const Complex* a, const Complex* b, T* xa, T* xb)
{
    const auto N = size;
    buildHermitian (a, fullIn.data());
    // fullOut serves as scratch for the second spectrum, which is merged into fullIn before the
    // transform overwrites it.
    buildHermitian (b, fullOut.data());
    for (std::uint64_t k = 0; k < N; ++k)
        fullIn[k] += Complex (T (0), T (1)) * fullOut[k];

    inversePlan.transform (fullIn.data(), fullOut.data());
    for (std::uint64_t n = 0; n < N; ++n)
    {
        xa[n] = fullOut[n].real() * scale;
        xb[n] = fullOut[n].imag() * scale;
    }
}

template <typename T>
std::pair<typename RealFft<T>::RealVector, typename RealFft<T>::RealVector>
    RealFft<T>::inverseTransformPair (const ComplexVector& a, const ComplexVector& b)
{
    std::pair<RealVector, RealVector> result { RealVector (Eigen::Index (size)), RealVector (Eigen::Index (size)) };
    inverseTransformPair (withAllBins (a).data(), withAllBins (b).data(), result.first.data(), result.second.data());
    return result;
}

// Returns all N bins without the edge factor, since a complex input has no redundant half. Values
// beyond N are ignored.
template <typename T>
typename RealFft<T>::ComplexVector RealFft<T>::forwardComplex (const ComplexVector& z)
{
    const auto length = std::min<std::uint64_t> (std::uint64_t (z.size()), size);
    std::copy (z.data(), z.data() + length, fullIn.begin());
    std::fill (fullIn.begin() + std::ptrdiff_t (length), fullIn.end(), Complex());

    ComplexVector result (static_cast<Eigen::Index> (size));
    forwardPlan.transform (fullIn.data(), result.data());
    result *= scale;
    return result;
}

// Undoes forwardComplex: the two factors sqrt(1/N) together cancel the gain N of an unscaled round
// trip.
template <typename T>
typename RealFft<T>::ComplexVector RealFft<T>::inverseComplex (const ComplexVector& z)
{
    const auto length = std::min<std::uint64_t> (std::uint64_t (z.size()), size);
    std::copy (z.data(), z.data() + length, fullIn.begin());
    std::fill (fullIn.begin() + std::ptrdiff_t (length), fullIn.end(), Complex());

    ComplexVector result (static_cast<Eigen::Index> (size));
    inversePlan.transform (fullIn.data(), result.data());
    result *= scale;
    return result;
}

// The header declares these two instances extern, so their code has to be generated here.
template class RealFft<float>;
template class RealFft<double>;
} // namespace Orbalune::SignalProcessing
