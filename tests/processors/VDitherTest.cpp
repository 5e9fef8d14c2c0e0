/*
 * Feeds constant blocks to the dither and measures how far the output strays from the constant,
 * which is the added noise. The tests check its size against the bit depth, its independence
 * between channels, its repetition under a fixed seed and its absence for an unsupported shape.
 * The seed has to be set before the first block for runs to be comparable.
 */
#include "TestProcessorFactory.h"
#include "KlangornTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"
#include "processors/effects/VDither.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> constantBlock (int channels, int frames, float value)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, frames);
    return buffer;
}

float largestChange (const juce::AudioBuffer<float>& buffer, float value)
{
    float m = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            m = std::max (m, std::abs (buffer.getSample (c, i) - value));
    return m;
}
} // namespace

TEST (VDither, DefaultsAndFactoryIdentity)
{
    VDither dither;
    EXPECT_EQ (dither.getName(), "Dither");
    EXPECT_EQ (dither.getBitDepth(), 16);
    EXPECT_EQ (dither.getNoiseShape(), 1);
    EXPECT_EQ (dither.getChannelCount(), 2);
    EXPECT_EQ (dither.getParameters().size(), 0);

    const juce::String identifier = juce::String (VAudioProcessorFactory::identifierPrefix) + "Dither";
    VAudioProcessor::Ptr element (klangorn::test::processorFactory().createProcessor (identifier));
    ASSERT_NE (element, nullptr);
    // The factory hands out a wrapper, so the type is checked on the processor inside it.
    EXPECT_NE (dynamic_cast<VDither*> (element->getProcessor()), nullptr);
}

TEST (VDither, NoiseIsScaledToTheTargetDepthOnEveryChannel)
{
    for (int bits : { 8, 16, 24 })
    {
        VDither dither;
        dither.setSeed (11);
        dither.setBitDepth (bits);
        // Zero input leaves the noise alone in the output. Around 0.5 a float's spacing is 2^-24,
        // as large as the 24-bit bound, so rounding would distort the measurement. Three channels
        // also make the count grow from its default of 2.
        auto block = constantBlock (3, 4096, 0.0f);
        juce::MidiBuffer midi;
        dither.processBlock (block, midi);

        EXPECT_EQ (dither.getChannelCount(), 3);
        // The bound is 2^-bits, for example 1/256 at 8 bits. The second check asks for more than
        // half of it, so noise that is far too weak fails as well.
        const float bound = std::ldexp (1.0f, -bits);
        EXPECT_LE (largestChange (block, 0.0f), bound) << bits;
        EXPECT_GT (largestChange (block, 0.0f), 0.5f * bound) << bits;
        // Channels get independent noise.
        EXPECT_NE (block.getSample (0, 10), block.getSample (1, 10));
    }
}

TEST (VDither, SeededRunsRepeatAndShapeOutOfRangeIsSilent)
{
    VDither a, b;
    a.setSeed (3);
    b.setSeed (3);
    auto x = constantBlock (2, 1024, 0.5f);
    auto y = constantBlock (2, 1024, 0.5f);
    juce::MidiBuffer midi;
    a.processBlock (x, midi);
    b.processBlock (y, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (x.getSample (c, i), y.getSample (c, i));

    a.setNoiseShape (3);
    auto z = constantBlock (2, 1024, 0.5f);
    a.processBlock (z, midi);
    // Shape 3 adds nothing, so each sample must still be exactly 0.5.
    EXPECT_EQ (largestChange (z, 0.5f), 0.0f);
}
