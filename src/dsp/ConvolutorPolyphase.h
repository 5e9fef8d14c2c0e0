#pragma once

#include "dsp/BlockwiseFilter.h"
#include "dsp/RealFft.h"

#include <vector>

namespace Orbalune::SignalProcessing::Convolutor
{
/** The L-branch FIR stage of a polyphase upsampler: one input, one output per branch, each output
    being the input convolved with that branch's taps. Runs as FFT block convolution every
    blockSize samples (overlap-add), transforming two branches back with one complex transform. */
template <typename T, typename Traits = SignalTraits<T>>
class ConvolutorPolyphase : public BlockwiseFilter<T, Traits>
{
public:
    using Base = BlockwiseFilter<T, Traits>;
    using RealVector = typename Traits::RealVector;
    using ComplexVector = typename Traits::ComplexVector;

    /** Empty stage: no branch, an FFT of size 1. Replaced by move assignment once the branches are known. */
    ConvolutorPolyphase();

    /** branches: the tap vectors, branch 0 first. The FFT size is the smallest power of two that
        holds blockSize + the longest branch - 1. */
    ConvolutorPolyphase (std::int64_t blockSize, const std::vector<std::vector<T>>& branches);

    ConvolutorPolyphase (ConvolutorPolyphase&&) noexcept = default;
    ConvolutorPolyphase& operator= (ConvolutorPolyphase&&) noexcept = default;
    ~ConvolutorPolyphase() override = default;

    void processBlock() override;

    std::uint64_t getFftSize() const noexcept { return fft.getSize(); }
    std::int64_t getSampleCounter() const noexcept { return this->sampleCounter; }

private:
    std::vector<ComplexVector> branchSpectra;
    RealFft<T> fft;

    // Work buffers, sized once.
    std::vector<T> block;
    ComplexVector spectrum, productA, productB;
    std::vector<T> frameA, frameB;
};

extern template class ConvolutorPolyphase<float>;
} // namespace Orbalune::SignalProcessing::Convolutor
