#pragma once

#include "dsp/Filter.h"

namespace Orbalune::SignalProcessing
{
/** Turns a Filter into frame processing: every hopSize samples processBlock receives the last
    blockSize samples of input channel 0 (getInputBlock) and overlap-adds its results into the
    output rings (addToOutput). Each step clears the output slot the caller has just read, so a
    slot starts from zero before the frames that overlap it are added. */
template <typename T, typename Traits = SignalTraits<T>>
class BlockwiseFilter : public Filter<T, Traits>
{
public:
    using Base = Filter<T, Traits>;
    using RealVector = typename Traits::RealVector;

    /** The output rings hold hopSize + blockSize samples (when there are outputs) plus
        extraOutputLength, enough for frames longer than a block. */
    BlockwiseFilter (std::int64_t hop, std::uint64_t block,
                     std::uint64_t numInputChannels, std::uint64_t numOutputChannels,
                     std::uint64_t extraOutputLength = 0)
        : Base (static_cast<std::uint64_t> (hop) + block,
                (numOutputChannels != 0 ? static_cast<std::uint64_t> (hop) + block : 0) + extraOutputLength,
                numInputChannels, numOutputChannels),
          hopSize (hop), blockSize (block)
    {
        for (auto& ring : this->outputs)
            ring.moveWriteIndex (static_cast<std::int64_t> (blockSize));
        this->latency += blockSize;
    }

    BlockwiseFilter (BlockwiseFilter&&) noexcept = default;
    BlockwiseFilter& operator= (BlockwiseFilter&&) noexcept = default;

    void reset() override
    {
        Base::reset();
        sampleCounter = 0;
    }

    ~BlockwiseFilter() override = default;

    void step() override
    {
        for (std::uint64_t channel = 0; channel < this->numOutputs; ++channel)
            this->outputs[channel].atRead (-1) = T (0);

        if (++sampleCounter >= hopSize)
        {
            processBlock();
            sampleCounter = 0;
        }
    }

    /** Called every hopSize samples; may allocate. */
    virtual void processBlock() = 0;

    std::int64_t getHopSize() const noexcept { return hopSize; }
    std::uint64_t getBlockSize() const noexcept { return blockSize; }

protected:
    /** The last blockSize samples of input channel 0, oldest first; the last element is the
        sample written before this processSample. */
    RealVector getInputBlock() const
    {
        RealVector block (static_cast<Eigen::Index> (blockSize));
        getInputBlock (block.data());
        return block;
    }

    void getInputBlock (T* destination) const noexcept
    {
        const auto& ring = this->inputs[0];
        const auto first = static_cast<std::uint32_t> (ring.readIndex - blockSize + 1);
        for (std::uint64_t i = 0; i < blockSize; ++i)
            destination[i] = ring[static_cast<std::uint32_t> (first + i)];
    }

    /** Adds a frame into an output ring so that its first value is the one the caller reads
        right after the processSample that ran this block (with one block layer). */
    void addToOutput (const T* frame, std::uint64_t length, std::uint64_t channel = 0) noexcept
    {
        auto& ring = this->outputs[channel];
        const auto first = static_cast<std::uint32_t> (ring.readIndex + this->latency - blockSize);
        for (std::uint64_t i = 0; i < length; ++i)
            ring[static_cast<std::uint32_t> (first + i)] += frame[i];
    }

    void addToOutput (const RealVector& frame, std::uint64_t channel = 0) noexcept
    {
        addToOutput (frame.data(), static_cast<std::uint64_t> (frame.size()), channel);
    }

    std::int64_t sampleCounter = 0;
    std::int64_t hopSize;
    std::uint64_t blockSize;
};
} // namespace Orbalune::SignalProcessing
