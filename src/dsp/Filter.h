#pragma once

#include "dsp/CircularBuffer.h"
#include "dsp/SignalTraits.h"

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** A multi-channel, sample-by-sample processor whose inputs and outputs live in rings.

    Protocol for one sample: the caller stores each input with writeInput, runs processSample
    (which moves the output rings, calls step, then moves the input rings), and then reads each
    output with readOutput. Per-sample work is mask arithmetic only; nothing allocates. */
template <typename T, typename Traits = SignalTraits<T>>
class Filter
{
public:
    using Buffer = CircularBuffer<T>;

    /** A channel count of 0 still creates one ring on that side, which is never touched. */
    Filter (std::uint64_t inputLength, std::uint64_t outputLength,
            std::uint64_t numInputChannels, std::uint64_t numOutputChannels)
        : numInputs (numInputChannels), numOutputs (numOutputChannels)
    {
        inputs.resize (std::max<std::uint64_t> (numInputs, 1));
        outputs.resize (std::max<std::uint64_t> (numOutputs, 1));
        for (auto& ring : inputs)
            ring.resize (inputLength);
        for (auto& ring : outputs)
            ring.resize (outputLength);
        inputMask = inputs[0].getMask();
        outputMask = outputs[0].getMask();
    }

    Filter (Filter&&) noexcept = default;
    Filter& operator= (Filter&&) noexcept = default;
    Filter (const Filter&) = delete;
    Filter& operator= (const Filter&) = delete;

    /** Zeroes every counted ring at its capacity and returns its positions to 0, without
        allocating (a live preview resets on the audio thread). */
    virtual void reset()
    {
        for (std::uint64_t channel = 0; channel < numInputs; ++channel)
            inputs[channel].clear();
        for (std::uint64_t channel = 0; channel < numOutputs; ++channel)
            outputs[channel].clear();
    }

    virtual ~Filter() = default;

    /** The filter's work for one sample, called by processSample between the ring moves. */
    virtual void step() = 0;

    void processSample()
    {
        for (std::uint64_t channel = 0; channel < numOutputs; ++channel)
            outputs[channel].advance();
        step();
        for (std::uint64_t channel = 0; channel < numInputs; ++channel)
            inputs[channel].advance();
    }

    void writeInput (std::uint64_t channel, T x) noexcept
    {
        auto& ring = inputs[channel];
        ring[ring.writeIndex] = x;
    }

    T readOutput (std::uint64_t channel) const noexcept
    {
        const auto& ring = outputs[channel];
        return ring[ring.readIndex];
    }

    /** Stores x into every input channel, runs one step and returns output channel 0. */
    T filterSample (T x)
    {
        for (std::uint64_t channel = 0; channel < numInputs; ++channel)
            writeInput (channel, x);
        processSample();
        return readOutput (0);
    }

    std::uint64_t getNumInputs() const noexcept { return numInputs; }
    std::uint64_t getNumOutputs() const noexcept { return numOutputs; }

    /** Samples between an input and the output it first affects (the sum of the block sizes of
        every block layer). */
    std::uint64_t getLatency() const noexcept { return latency; }

    const Buffer& getInputRing (std::uint64_t channel) const noexcept { return inputs[channel]; }
    const Buffer& getOutputRing (std::uint64_t channel) const noexcept { return outputs[channel]; }

protected:
    std::vector<Buffer> inputs;
    std::vector<Buffer> outputs;
    std::uint64_t inputMask = 0;
    std::uint64_t outputMask = 0;
    std::uint64_t numInputs = 0;
    std::uint64_t numOutputs = 0;
    std::uint64_t latency = 0;
};
} // namespace Orbalune::SignalProcessing
