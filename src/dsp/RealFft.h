#pragma once

#include "dsp/RadixTwoFft.h"
#include "dsp/SignalTraits.h"

#include <kissfft.hh>

#include <cstdint>
#include <utility>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Transform of a real signal of up to N samples to N/2 + 1 complex bins and back, with one fixed,
    energy-normalised scaling that the frame-based engines rely on:

        X[k] = DFT(x)[k] / sqrt(N), with X[0] (and X[N/2] for even N) further divided by sqrt(2),

    so that for even N, sum x^2 = 2 * sum |X[k]|^2 over the N/2 + 1 bins, and inverse (forward (x))
    gives x back. Sizes that are multiples of 4 run through a half-size complex transform: for
    powers of two our radix-2 one on split arrays, for the others kissfft's.

    The object owns its plans and work buffers, so one object serves one thread at a time. The
    transforms allocate nothing apart from the vectors that the vector overloads return. */
template <typename T>
class RealFft
{
public:
    using Complex = std::complex<T>;
    using RealVector = typename SignalTraits<T>::RealVector;
    using ComplexVector = typename SignalTraits<T>::ComplexVector;

    explicit RealFft (std::uint64_t N);

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;
    RealFft (RealFft&&) noexcept = default;
    RealFft& operator= (RealFft&&) noexcept = default;

    std::uint64_t getSize() const noexcept { return size; }
    std::uint64_t getNumBins() const noexcept { return size / 2 + 1; }

    /** Up to N samples (a shorter input is zero-padded, a longer one cut at N) to N/2 + 1 bins. */
    ComplexVector forward (const RealVector& x);
    void forward (const T* x, std::uint64_t length, Complex* bins);

    /** N/2 + 1 bins to N samples. The imaginary parts of bin 0 and, for even N, bin N/2 do not
        contribute. */
    RealVector inverse (const ComplexVector& bins);
    void inverse (const Complex* bins, T* x);

    /** Two half spectra in the forward form back to two real signals with one complex transform;
        the same results as two calls of inverse. */
    std::pair<RealVector, RealVector> inverseTransformPair (const ComplexVector& a, const ComplexVector& b);
    void inverseTransformPair (const Complex* a, const Complex* b, T* xa, T* xb);

    /** Complex transforms of N points scaled by sqrt(1/N) and nothing else; the input of
        forwardComplex is zero-padded to N. */
    ComplexVector forwardComplex (const ComplexVector& z);
    ComplexVector inverseComplex (const ComplexVector& z);

private:
    void buildHermitian (const Complex* bins, Complex* spectrum) const;
    /** Where the half-size transform takes its input and leaves its result: value m's real part
        at re[m * stride], its imaginary part at im[m * stride]. */
    struct HalfView
    {
        T* re;
        T* im;
        std::uint64_t stride;
    };
    HalfView halfInput() noexcept;
    /** Transforms what halfInput holds; returns where the result is. */
    HalfView transformHalf (bool inverse) noexcept;
    ComplexVector withAllBins (const ComplexVector& input) const;

    kissfft<T> forwardPlan;
    kissfft<T> inversePlan;
    kissfft<T> halfForwardPlan;
    kissfft<T> halfInversePlan;

    std::uint64_t size;
    T inverseSize;
    T scale;

    std::vector<Complex> forwardTwiddles; // e^(-2 pi i k / N), k = 0 ... N/2
    std::vector<Complex> inverseTwiddles; // i e^(+2 pi i k / N), k = 0 ... N/2

    std::vector<T> paddedInput;
    std::vector<Complex> fullIn, fullOut;
    std::vector<Complex> halfIn, halfOut;

    RadixTwoFft<T> radixTwo;
    bool usesRadixTwo;
    std::vector<T> splitRe, splitIm, splitWorkRe, splitWorkIm;
};

extern template class RealFft<float>;
extern template class RealFft<double>;
} // namespace Orbalune::SignalProcessing
