/*
 * Checks the phaser's bypass at zero depth, its LFO timing and the way its state carries over
 * between blocks, then the small recursive filter used to colour noise. Exact comparison is used
 * where two paths must do the same arithmetic. The LFO state is read from the engines, one of
 * which serves each channel.
 */
#include "processors/effects/NoiseColourFilter.h"
#include "processors/effects/VPhaser.h"

#include <gtest/gtest.h>

namespace
{
// The seed is fixed, so equal sizes give equal noise, with values from -0.5 up to 0.5.
juce::AudioBuffer<float> noise (int numChannels, int numFrames)
{
    juce::Random random (2);
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void process (VPhaser& phaser, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    phaser.processBlock (buffer, midi);
}
} // namespace

TEST (VPhaser, DepthZeroPassesTheInputExactly)
{
    VPhaser phaser;
    phaser.setParameterValue (VPhaser::depthParameter, 0.0f, false);
    // Strong feedback fills the engines with signal, so a wet part leaking through at zero depth
    // would be noticed.
    phaser.setParameterValue (VPhaser::feedbackParameter, 0.88f, false);
    auto block = noise (3, 5000);
    const auto input = block;
    process (phaser, block);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
    EXPECT_GT (phaser.getEngine (0).getPhase(), 0.0f);   // the engines keep running
}

TEST (VPhaser, TheLfoStepAndSweepFollowThePreparedRate)
{
    VPhaser phaser;
    // The step is in radians per frame: 0.7 Hz over the rate, times two pi. Before prepareToPlay a
    // rate of 44100 Hz applies.
    EXPECT_FLOAT_EQ (phaser.getEngine (0).getPhaseStep(), 0.7f / 44100.0f * 6.2831855f);
    phaser.prepareToPlay (48000.0, 512);
    // Engine 31 lies beyond the channels of the blocks used here, yet it has to be prepared as
    // well.
    for (const int channel : { 0, 31 })
    {
        EXPECT_FLOAT_EQ (phaser.getEngine (channel).getPhaseStep(), 0.7f / 48000.0f * 6.2831855f);
        // The sweep's lower end is 20 Hz as a fraction of Nyquist, which is 24000 Hz here.
        EXPECT_FLOAT_EQ (phaser.getEngine (channel).getSweepMinimum(), 20.0f / 24000.0f);
    }

    // Preparing again at the same rate keeps the states: the output carries on as if unbroken.
    VPhaser unbroken;
    unbroken.prepareToPlay (48000.0, 512);
    auto a = noise (2, 3000);
    auto b = a;
    // These two buffers are views into b, not copies, so processing them in turn writes the whole
    // of b.
    juce::AudioBuffer<float> firstPart (b.getArrayOfWritePointers(), 2, 0, 1000);
    juce::AudioBuffer<float> secondPart (b.getArrayOfWritePointers(), 2, 1000, 2000);
    process (unbroken, a);
    process (phaser, firstPart);
    // If this call cleared the states, b would part from a at frame 1000.
    phaser.prepareToPlay (48000.0, 512);
    process (phaser, secondPart);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << i;
}

TEST (VPhaser, TheLfoPhaseStaysBelowTwoPi)
{
    VPhaser phaser;
    // 10 Hz at 8000 Hz takes 800 frames per turn, so the 51200 frames below wrap the phase 64
    // times.
    phaser.setParameterValue (VPhaser::rateParameter, 10.0f, false);
    phaser.prepareToPlay (8000.0, 512);
    juce::AudioBuffer<float> block (1, 512);
    for (int i = 0; i < 100; ++i)
    {
        block.clear();
        process (phaser, block);
        ASSERT_GE (phaser.getEngine (0).getPhase(), 0.0f);
        ASSERT_LT (phaser.getEngine (0).getPhase(), 6.2831855f);
    }
}

TEST (NoiseColourFilter, CoefficientsShapeTheSamplesAndNoneMeanIdentity)
{
    // b weights the current and the three earlier inputs, a the earlier outputs, which are
    // subtracted.
    struct Case { const char* name; bool set; NoiseColourFilter::Coefficients b, a; float expected[4]; };
    const Case cases[] = {
        { "no coefficients", false, {}, {}, { 1.0f, 2.0f, 3.0f, 4.0f } },
        { "identity", true, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1.0f, 2.0f, 3.0f, 4.0f } },
        { "one-sample delay", true, { 0, 1, 0, 0 }, { 1, 0, 0, 0 }, { 0.0f, 1.0f, 2.0f, 3.0f } },
        { "three-sample delay", true, { 0, 0, 0, 1 }, { 1, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 1.0f } },
        { "feedback of the last output", true, { 1, 0, 0, 0 }, { 1, -0.5f, 0, 0 }, { 1.0f, 2.5f, 4.25f, 6.125f } },
    };
    for (const auto& c : cases)
    {
        NoiseColourFilter filter;
        if (c.set)
            filter.setCoefficients (c.b, c.a);
        // The input is 1, 2, 3, 4. With a[1] = -0.5 half the last output is added: 2 + 0.5 = 2.5,
        // then 3 + 1.25 = 4.25 and 4 + 2.125 = 6.125.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (filter.process ((float) (i + 1)), c.expected[i]) << c.name << " sample " << i;
    }
}
