/*
 * Filters one input block through a set of tap vectors by multiplying spectra. The constructor
 * turns each tap vector into a spectrum once; processBlock then transforms the current input block
 * a single time, multiplies it by each stored spectrum and adds the inverse transforms to the
 * output channel that has the branch's index. Branches go back in pairs, so an odd count leaves
 * the last one to a transform of its own.
 */
#include "dsp/ConvolutorPolyphase.h"

#include <algorithm>
#include <cmath>

namespace Orbalune::SignalProcessing::Convolutor
{
namespace
{
std::uint64_t nextPowerOfTwo (std::uint64_t n)
{
    std::uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

template <typename T>
std::uint64_t fftSizeFor (std::int64_t blockSize, const std::vector<std::vector<T>>& branches)
{
    size_t longest = 0;
    for (const auto& taps : branches)
        longest = std::max (longest, taps.size());
    // A block of B samples convolved with M taps is B + M - 1 samples long, and a shorter
    // transform would wrap the tail onto the start. For 64 samples and 33 taps that is 96, so the
    // size is 128; an empty list counts as one tap.
    return nextPowerOfTwo ((std::uint64_t) blockSize + std::max<size_t> (longest, 1) - 1);
}
} // namespace

template <typename T, typename Traits>
ConvolutorPolyphase<T, Traits>::ConvolutorPolyphase()
    : Base (1, 1, 1, 0), fft (1)
{
}

template <typename T, typename Traits>
ConvolutorPolyphase<T, Traits>::ConvolutorPolyphase (std::int64_t blockSize, const std::vector<std::vector<T>>& branches)
    : Base (blockSize, (std::uint64_t) blockSize, 1, branches.size(), fftSizeFor (blockSize, branches)),
      fft (fftSizeFor (blockSize, branches))
{
    const auto N = fft.getSize();
    const auto bins = (Eigen::Index) fft.getNumBins();
    const T sqrt2 = T (1.4142135f);
    const T sqrtN = std::sqrt ((T) N);

    // The forward transform is energy-normalised; undo that to get each branch's plain DFT, so
    // that input spectrum x branch spectrum is the convolution in the forward form.
    for (const auto& taps : branches)
    {
        ComplexVector H (bins);
        fft.forward (taps.data(), std::min<std::uint64_t> (taps.size(), N), H.data());
        H[0] *= sqrt2;
        H[bins - 1] *= sqrt2;
        H *= sqrtN;
        branchSpectra.push_back (std::move (H));
    }

    block.resize ((size_t) blockSize);
    spectrum.resize (bins);
    productA.resize (bins);
    productB.resize (bins);
    frameA.resize ((size_t) N);
    frameB.resize ((size_t) N);
}

template <typename T, typename Traits>
void ConvolutorPolyphase<T, Traits>::processBlock()
{
    if (branchSpectra.empty())
        return;

    const auto N = fft.getSize();
    this->getInputBlock (block.data());
    fft.forward (block.data(), (std::uint64_t) block.size(), spectrum.data());

    const size_t numBranches = branchSpectra.size();
    for (size_t k = 0; k < numBranches; k += 2)
    {
        productA = spectrum.cwiseProduct (branchSpectra[k]);
        if (k + 1 < numBranches)
        {
            productB = spectrum.cwiseProduct (branchSpectra[k + 1]);
            fft.inverseTransformPair (productA.data(), productB.data(), frameA.data(), frameB.data());
            // All N samples are added, not just blockSize of them, because the part past the block
            // is the tail that overlaps later blocks.
            this->addToOutput (frameA.data(), N, k);
            this->addToOutput (frameB.data(), N, k + 1);
        }
        else
        {
            fft.inverse (productA.data(), frameA.data());
            this->addToOutput (frameA.data(), N, k);
        }
    }
}

template class ConvolutorPolyphase<float>;
} // namespace Orbalune::SignalProcessing::Convolutor
