#pragma once

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Unscaled complex transform of a power-of-two length M >= 1 on split real and imaginary
    arrays: forward X[k] = sum x[n] e^(-2 pi i n k / M), inverse with e^(+2 pi i n k / M).

    Stockham's radix-2 form (decimation in frequency, results in natural order, no bit reversal)
    ping-pongs between the caller's two buffer pairs. For float with SSE2 every pass of a length
    from 8 on runs four butterflies at a time: the first two interleave their results with shuffles,
    the later ones run over contiguous groups that share a twiddle. Twiddles are computed once in
    double. Allocates nothing after the constructor; one object serves any number of threads (it
    holds only the twiddles). */
template <typename T>
class RadixTwoFft
{
public:
    explicit RadixTwoFft (std::uint64_t length);

    static bool supports (std::uint64_t length) noexcept { return length >= 1 && (length & (length - 1)) == 0; }
    std::uint64_t getSize() const noexcept { return size; }

    /** Transforms re/im in place; workRe/workIm (M values each) are scratch. */
    void transform (T* re, T* im, T* workRe, T* workIm, bool inverse) const noexcept;

private:
    std::uint64_t size;
    // Pass by pass (lengths M, M/2, ... 2), e^(-2 pi i p / n) for p < n / 2.
    std::vector<T> twiddleRe, twiddleIm;
};

extern template class RadixTwoFft<float>;
extern template class RadixTwoFft<double>;
} // namespace Orbalune::SignalProcessing
