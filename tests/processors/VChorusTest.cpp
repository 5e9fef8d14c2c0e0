/*
 * Runs blocks of repeatable noise through the chorus and compares the output sample by sample, or
 * reads the engine's delays and LFO state afterwards. The tests cover the dry path, channels
 * beyond the first pair, mono input and changes of sample rate. Parameters are set both before and
 * after prepareToPlay, since a value must hold in either order.
 */
#include "processors/effects/VChorus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> noise (int numChannels, int numFrames)
{
    // The fixed seed makes every run use the same noise; the samples lie between -0.5 and 0.5.
    juce::Random random (4);
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void process (VChorus& chorus, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    chorus.processBlock (buffer, midi);
}
} // namespace

TEST (VChorus, MixZeroGivesTheDryChannelsAndExtraChannelsPassUnchanged)
{
    VChorus chorus;
    chorus.prepareToPlay (44100.0, 512);
    chorus.setParameterValue (VChorus::mixParameter, 0.0f, false);
    // The mix moves to its new value over rampFrames frames. This block uses up the ramp, so the
    // exact comparison below meets no remaining wet signal.
    auto settle = noise (2, ChorusEngine::rampFrames);
    process (chorus, settle);

    auto block = noise (4, 2048);
    const auto dry = block;
    process (chorus, block);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (block.getSample (c, i), dry.getSample (c, i)) << c << " " << i;

    // With the default mix, channels 2 and 3 of a four-channel block still pass unchanged.
    chorus.setParameterValue (VChorus::mixParameter, 0.5f, false);
    block = dry;
    process (chorus, block);
    EXPECT_NE (block.getSample (0, 2047), dry.getSample (0, 2047));
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (block.getSample (c, i), dry.getSample (c, i));
}

TEST (VChorus, DepthZeroGivesFixedDelaysAndLinesFollowTheRate)
{
    VChorus chorus;
    chorus.setParameterValue (VChorus::depthParameter, 0.0f, false);
    chorus.prepareToPlay (48000.0, 512);
    // 4800 frames are 100 ms at 48000 Hz, so the line length follows the prepared rate.
    EXPECT_EQ (chorus.getEngine().getLineLength(), 4800);

    auto block = noise (2, 1024);
    process (chorus, block);
    EXPECT_FLOAT_EQ (chorus.getEngine().getLeftDelay(), 100.002f);
    EXPECT_FLOAT_EQ (chorus.getEngine().getRightDelay(), 110.0015f);
}

TEST (VChorus, MonoRunsAsTheLeftHalfOfAPair)
{
    VChorus mono, stereo;
    for (auto* chorus : { &mono, &stereo })
        chorus->prepareToPlay (44100.0, 512);
    auto single = noise (1, 3000);
    juce::AudioBuffer<float> pair (2, 3000);
    // Both channels of the pair carry the mono signal, so the left output must equal the mono
    // output exactly.
    pair.copyFrom (0, 0, single, 0, 0, 3000);
    pair.copyFrom (1, 0, single, 0, 0, 3000);
    process (mono, single);
    process (stereo, pair);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (single.getSample (0, i), pair.getSample (0, i)) << i;
}

TEST (VChorus, FrequencyHoldsAcrossPreparing)
{
    VChorus chorus;
    chorus.setParameterValue (VChorus::frequencyParameter, 1.0f, false);
    // Preparing twice at 44100 Hz shows that a repeated call does not scale the frequency again;
    // 96000 Hz then tests a real change. The right LFO runs at 1.2 times the left one.
    for (const double rate : { 44100.0, 44100.0, 96000.0 })
    {
        chorus.prepareToPlay (rate, 512);
        EXPECT_FLOAT_EQ (chorus.getEngine().getLeftLfo().frequency, 1.0f);
        EXPECT_FLOAT_EQ (chorus.getEngine().getRightLfo().frequency, 1.2f);
        EXPECT_FLOAT_EQ (chorus.getEngine().getLeftLfo().phaseStep, (float) (1.0f * ChorusLfo::period / (float) rate));
    }
}
