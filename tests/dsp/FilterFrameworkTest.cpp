#include <gtest/gtest.h>

#include "dsp/BlockwiseFilter.h"

#include <vector>

using namespace Orbalune::SignalProcessing;

namespace
{
/** Copies every input channel to the output channel of the same number, sample by sample. */
struct CopyFilter : Filter<float>
{
    CopyFilter (std::uint64_t numIn, std::uint64_t numOut) : Filter<float> (4, 4, numIn, numOut) {}

    void step() override
    {
        for (std::uint64_t c = 0; c < numOutputs && c < numInputs; ++c)
            outputs[c][outputs[c].readIndex] = inputs[c][inputs[c].readIndex];
        ++steps;
    }

    using Filter<float>::inputs;
    using Filter<float>::outputs;
    int steps = 0;
};

/** Overlap-adds each input block unchanged and counts the blocks. */
struct BlockCopy : BlockwiseFilter<float>
{
    BlockCopy (std::int64_t hop, std::uint64_t block) : BlockwiseFilter<float> (hop, block, 1, 1) {}

    void processBlock() override
    {
        addToOutput (getInputBlock());
        ++blocks;
    }

    using BlockwiseFilter<float>::outputs;
    int blocks = 0;
};

std::vector<float> ramp (int n)
{
    std::vector<float> x;
    for (int i = 0; i < n; ++i)
        x.push_back (float (i + 1));
    return x;
}
} // namespace

TEST (CircularBuffer, CapacityIsPowerOfTwoAtLeastFour)
{
    const struct { std::uint64_t length; std::uint32_t capacity; } cases[] = {
        { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 8 }, { 8, 8 }, { 9, 16 },
        { 4096, 4096 }, { 4097, 8192 } };

    for (auto c : cases)
    {
        CircularBuffer<float> ring (c.length);
        EXPECT_EQ (ring.getCapacity(), c.capacity) << "length " << c.length;
        EXPECT_EQ (ring.getMask(), c.capacity - 1);
    }
}

TEST (CircularBuffer, ResizeZeroesAndRewinds)
{
    CircularBuffer<float> ring (8);
    for (int i = 0; i < 5; ++i)
        ring.push (float (i + 1));
    ring.pop();
    EXPECT_EQ (ring.getNumQueued(), 4u);

    ring.resize (ring.getMask());
    EXPECT_EQ (ring.getCapacity(), 8u);
    EXPECT_EQ (ring.readIndex, 0u);
    EXPECT_EQ (ring.writeIndex, 0u);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ (ring[i], 0.0f);
}

TEST (CircularBuffer, IndicesWrapWithTheMask)
{
    CircularBuffer<float> ring (4);
    for (int i = 0; i < 6; ++i)
        ring.push (float (i));
    // Six values into four slots: the last four remain, and the write index has wrapped to 2.
    EXPECT_EQ (ring.writeIndex, 2u);
    EXPECT_EQ (ring[2], 2.0f);
    EXPECT_EQ (ring[0], 4.0f);
    EXPECT_EQ (ring[5], 5.0f);
    ring.moveReadIndex (-1);
    EXPECT_EQ (ring.readIndex, 3u);
}

TEST (Filter, PassesSamplesThroughTheStepProtocol)
{
    CopyFilter filter (2, 2);
    for (int i = 0; i < 10; ++i)
    {
        filter.writeInput (0, float (i));
        filter.writeInput (1, float (-i));
        filter.processSample();
        EXPECT_EQ (filter.readOutput (0), float (i));
        EXPECT_EQ (filter.readOutput (1), float (-i));
    }
    EXPECT_EQ (filter.steps, 10);
    EXPECT_EQ (filter.getLatency(), 0u);
    EXPECT_EQ (filter.filterSample (7.0f), 7.0f);
}

TEST (Filter, ChannelCountZeroKeepsOneUntouchedRing)
{
    CopyFilter noInputs (0, 1);
    EXPECT_EQ (noInputs.getNumInputs(), 0u);
    EXPECT_EQ (noInputs.inputs.size(), 1u);

    CopyFilter noOutputs (1, 0);
    EXPECT_EQ (noOutputs.getNumOutputs(), 0u);
    ASSERT_EQ (noOutputs.outputs.size(), 1u);

    for (int i = 0; i < 3; ++i)
    {
        noInputs.filterSample (1.0f);
        noOutputs.filterSample (1.0f);
    }
    EXPECT_EQ (noInputs.inputs[0].writeIndex, 0u);
    EXPECT_EQ (noInputs.inputs[0][0], 0.0f); // filterSample stores only into counted inputs
    EXPECT_EQ (noInputs.outputs[0].readIndex, 3u);
    EXPECT_EQ (noOutputs.outputs[0].readIndex, 0u);
    EXPECT_EQ (noOutputs.inputs[0].readIndex, 3u);
}

TEST (BlockwiseFilter, OverlapAddDelaysByBlockMinusOne)
{
    // Each sample is added once per overlapping block: (block / hop) times, block - 1 samples late.
    const struct { std::int64_t hop; std::uint64_t block; float gain; } cases[] = {
        { 1, 1, 1.0f }, { 2, 4, 2.0f }, { 4, 4, 1.0f }, { 3, 12, 4.0f }, { 8, 8, 1.0f } };

    for (auto c : cases)
    {
        BlockCopy filter (c.hop, c.block);
        EXPECT_EQ (filter.getLatency(), c.block);
        const auto x = ramp (60);
        const auto delay = int (c.block) - 1;
        int expectedBlocks = 0;
        for (int t = 0; t < 60; ++t)
        {
            const auto y = filter.filterSample (x[size_t (t)]);
            if ((t + 1) % c.hop == 0)
                ++expectedBlocks;
            // Before enough blocks overlap, the earliest outputs are partial sums; check the steady part.
            if (t >= 2 * int (c.block))
                EXPECT_EQ (y, c.gain * x[size_t (t - delay)]) << "hop " << c.hop << " block " << c.block << " t " << t;
            else if (t < delay)
                EXPECT_EQ (y, 0.0f);
        }
        EXPECT_EQ (filter.blocks, expectedBlocks);
    }
}

TEST (BlockwiseFilter, InputBlockIsZeroBeforeItIsFilled)
{
    // With hop 2, block 4 the first block runs after two samples and holds two zeros first.
    BlockCopy filter (2, 4);
    EXPECT_EQ (filter.filterSample (5.0f), 0.0f);
    EXPECT_EQ (filter.filterSample (6.0f), 0.0f); // frame 0 0 5 6 starts here
    EXPECT_EQ (filter.filterSample (7.0f), 0.0f);
    EXPECT_EQ (filter.filterSample (8.0f), 10.0f); // 5 from frame 0 0 5 6 and 5 from frame 5 6 7 8
    EXPECT_EQ (filter.filterSample (0.0f), 12.0f);
}

TEST (BlockwiseFilter, ResetSilencesOutputAndRestartsTheHopCount)
{
    BlockCopy filter (4, 4);
    for (int i = 0; i < 6; ++i)
        filter.filterSample (1.0f);
    const int blocksBefore = filter.blocks;

    filter.reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (filter.filterSample (2.0f), 0.0f);
    EXPECT_EQ (filter.blocks, blocksBefore);
    // The fourth sample after the reset completes a hop; its frame holds only new samples.
    EXPECT_EQ (filter.filterSample (2.0f), 2.0f);
    EXPECT_EQ (filter.blocks, blocksBefore + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (filter.filterSample (0.0f), 2.0f);
    EXPECT_EQ (filter.filterSample (0.0f), 0.0f);
}
