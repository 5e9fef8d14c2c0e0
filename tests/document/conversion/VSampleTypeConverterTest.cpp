#include "KlangornTestSupport.h"

#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>

namespace
{
/** Channel c, frame i holds (c + 1) * 0.1 + i * 0.001: every value tells its channel and frame. */
juce::AudioBuffer<float> makeTaggedSource (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, (float) (c + 1) * 0.1f + (float) i * 0.001f);
    return buffer;
}

struct MappingCase
{
    int sourceChannels;
    int destinationChannels;
    // Expected destination channel d = sum over source channels s of weight[d][s] * source[s].
    std::vector<std::vector<float>> weights;
};

class ChannelMapping : public ::testing::TestWithParam<MappingCase> {};

// Equal block lengths pass the samples unchanged, so the mapping shows exactly.
TEST_P (ChannelMapping, MapsChannelsAndAddsIntoDestination)
{
    const auto& param = GetParam();
    constexpr int frames = 64;
    const auto source = makeTaggedSource (param.sourceChannels, frames);

    VSampleTypeConverter converter (44100.0, 48000.0, param.sourceChannels);
    juce::AudioBuffer<float> destination (param.destinationChannels, frames);
    destination.clear();
    for (int d = 0; d < param.destinationChannels; ++d)
        destination.setSample (d, 5, 1.0f); // existing content is kept and added to

    EXPECT_EQ (converter.process (source, destination), 0);

    for (int d = 0; d < param.destinationChannels; ++d)
        for (int i = 0; i < frames; ++i)
        {
            float expected = i == 5 ? 1.0f : 0.0f;
            for (int s = 0; s < param.sourceChannels; ++s)
                expected += param.weights[(size_t) d][(size_t) s] * source.getSample (s, i);
            ASSERT_NEAR (destination.getSample (d, i), expected, 1e-6f) << "channel " << d << " frame " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (Layouts, ChannelMapping,
    ::testing::Values (
        MappingCase { 2, 1, { { 0.5f, 0.5f } } },                                   // stereo to mono averages
        MappingCase { 4, 1, { { 0.25f, 0.25f, 0.25f, 0.25f } } },                   // any layout to mono
        MappingCase { 1, 2, { { 1.0f }, { 1.0f } } },                               // mono to stereo duplicates
        MappingCase { 2, 2, { { 1.0f, 0.0f }, { 0.0f, 1.0f } } },                   // pass-through keeps order
        MappingCase { 4, 2, { { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f } } }, // 4 to 2 keeps 0 and 1
        MappingCase { 2, 3, { { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 0.0f, 0.0f } } }));  // extra channel untouched

struct RateCase
{
    double sourceRate;
    double destinationRate;
};

class RateChange : public ::testing::TestWithParam<RateCase> {};

// Streams a sine through the converter in the playback track's way (unconsumed source samples go in
// front of the next block) and checks both the bookkeeping and the converted waveform.
TEST_P (RateChange, StreamConsumesSourceAtTheRatioAndKeepsTheWaveform)
{
    const auto [sourceRate, destinationRate] = GetParam();
    const double ratio = sourceRate / destinationRate;
    constexpr int blockSize = 480;
    constexpr int numBlocks = 200;
    const double frequency = 441.0;

    auto sourceValue = [&] (juce::int64 i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sourceRate); };

    VSampleTypeConverter converter (sourceRate, destinationRate, 2);
    juce::int64 nextSourceFrame = 0;
    juce::int64 consumed = 0;
    int carried = 0;
    juce::AudioBuffer<float> source (2, (int) std::ceil (blockSize * ratio) + 8);
    juce::AudioBuffer<float> destination (2, blockSize);
    double maxError = 0.0;

    for (int b = 0; b < numBlocks; ++b)
    {
        // Source block: the carried samples first, then fresh ones, enough for one destination block.
        const int wanted = (int) std::ceil (blockSize * ratio) + 4;
        const juce::int64 firstFrame = nextSourceFrame - carried;
        source.setSize (2, wanted, false, false, true);
        for (int i = 0; i < wanted; ++i)
            for (int c = 0; c < 2; ++c)
                source.setSample (c, i, sourceValue (firstFrame + i) * (c == 0 ? 1.0f : -0.5f));
        nextSourceFrame = firstFrame + wanted;

        destination.clear();
        const int unconsumed = converter.process (source, destination);
        ASSERT_GE (unconsumed, 0);
        ASSERT_LE (unconsumed, wanted);
        consumed += wanted - unconsumed;
        carried = unconsumed;

        // After the interpolator's start-up, output frame j sits at source position j * ratio
        // delayed by the interpolator's latency.
        if (b >= 2)
            for (int i = 0; i < blockSize; ++i)
            {
                const double position = (double) (b * blockSize + i) * ratio - juce::LagrangeInterpolator::getBaseLatency();
                const double expected = std::sin (2.0 * juce::MathConstants<double>::pi * frequency * position / sourceRate);
                maxError = std::max (maxError, std::abs (destination.getSample (0, i) - expected));
                maxError = std::max (maxError, std::abs (destination.getSample (1, i) + 0.5 * expected));
            }
    }

    const double expectedConsumed = (double) numBlocks * blockSize * ratio;
    EXPECT_NEAR ((double) consumed, expectedConsumed, 2.0);
    EXPECT_LT (maxError, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, RateChange,
    ::testing::Values (RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 },
                       RateCase { 96000.0, 44100.0 }, RateCase { 22050.0, 48000.0 }));

TEST (VSampleTypeConverter, ShortSourceReportsNothingUnconsumedAndResetRestartsTheStream)
{
    VSampleTypeConverter converter (2.0, 1.0, 1);
    juce::AudioBuffer<float> source (1, 10), destination (1, 8), again (1, 8);
    for (int i = 0; i < 10; ++i)
        source.setSample (0, i, 1.0f);
    destination.clear();
    // Eight output samples at ratio 2 want 16 source samples; only 10 are there.
    EXPECT_EQ (converter.process (source, destination), 0);

    converter.reset();
    again.clear();
    converter.process (source, again);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (again.getSample (0, i), destination.getSample (0, i)) << i;
}
} // namespace
