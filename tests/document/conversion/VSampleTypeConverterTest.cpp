#include "KlangornTestSupport.h"

#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>
#include <cstring>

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

// The case in the test's name ("2to1"): gtest would print the bytes, pointers included.
void PrintTo (const MappingCase& c, std::ostream* os)
{
    *os << c.sourceChannels << "to" << c.destinationChannels;
}

class ChannelMapping : public ::testing::TestWithParam<MappingCase> {};

// At one rate every sample stays as it is, so the mapping shows exactly.
TEST_P (ChannelMapping, MapsChannelsAndAddsIntoDestination)
{
    const auto& param = GetParam();
    constexpr int frames = 64;
    const auto source = makeTaggedSource (param.sourceChannels, frames);

    VSampleTypeConverter converter (48000.0, 48000.0, param.sourceChannels);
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

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << (int) c.sourceRate << "to" << (int) c.destinationRate;
}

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

        // Output frame j sits at source position j * ratio: no delay. (The first ones also read
        // the history before the start, which holds the first sample.)
        for (int i = 0; i < blockSize; ++i)
        {
            const double position = (double) (b * blockSize + i) * ratio;
            if (position < VSampleTypeConverter::lookAhead)
                continue;
            const double expected = std::sin (2.0 * juce::MathConstants<double>::pi * frequency * position / sourceRate);
            maxError = std::max (maxError, std::abs (destination.getSample (0, i) - expected));
            maxError = std::max (maxError, std::abs (destination.getSample (1, i) + 0.5 * expected));
        }
    }

    const double expectedConsumed = (double) numBlocks * blockSize * ratio;
    EXPECT_NEAR ((double) consumed, expectedConsumed + VSampleTypeConverter::lookAhead, 2.0);
    EXPECT_LT (maxError, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, RateChange,
    ::testing::Values (RateCase { 44100.0, 48000.0 }, RateCase { 48000.0, 44100.0 },
                       RateCase { 96000.0, 44100.0 }, RateCase { 22050.0, 48000.0 }));

/** A 997 Hz sine at the source rate, channel 1 inverted and halved. */
juce::AudioBuffer<float> makeSine (double rate, int numFrames)
{
    juce::AudioBuffer<float> buffer (2, numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * (i + 0.3) / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, -0.5f * v);
    }
    return buffer;
}

/** A whole stream converted at once: every destination sample it makes without reading past it. */
juce::AudioBuffer<float> convertWhole (const RateCase& c, const juce::AudioBuffer<float>& source)
{
    VSampleTypeConverter converter (c.sourceRate, c.destinationRate, source.getNumChannels());
    juce::AudioBuffer<float> whole (source.getNumChannels(), converter.getNumDestinationSamplesFor (source.getNumSamples()));
    whole.clear();
    converter.process (source, whole);
    return whole;
}

// Streamed as the playback track streams (a staging of the block's source frames and the
// look-ahead, unconsumed frames carried), stopped anywhere and ended with processFinal, a stream
// gives exactly what converting it at once gives: its first destination sample is its first source
// sample, every one sits at its own source position, and the stream ends on the last position whose
// interpolation reads only the stream. Staging as long as the block, the case once passed through
// unconverted, is among them.
TEST_P (RateChange, StreamedBlocksOfAnyLengthEqualTheWholeStreamConverted)
{
    const auto c = GetParam();
    const double ratio = c.sourceRate / c.destinationRate;
    for (const int blockSize : { 1, 7, 29, 32, 47, 480 })
        for (const int extra : { 0, 1, 5 })
        {
            SCOPED_TRACE (juce::String (blockSize) + "-sample blocks, " + juce::String (extra) + " samples staged at the end");
            const int stagingLength = (int) std::ceil (blockSize * ratio) + VSampleTypeConverter::lookAhead;
            const int numBlocks = 2000 / blockSize + 3;
            const auto input = makeSine (c.sourceRate, numBlocks * stagingLength + extra);

            VSampleTypeConverter converter (c.sourceRate, c.destinationRate, 2);
            juce::AudioBuffer<float> staging (2, stagingLength), streamed (2, numBlocks * blockSize + 64);
            streamed.clear();
            int read = 0, held = 0, made = 0;
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    staging.copyFrom (ch, held, input, ch, read, stagingLength - held);
                read += stagingLength - held;
                juce::AudioBuffer<float> out (streamed.getArrayOfWritePointers(), 2, made, blockSize);
                held = converter.process (staging, out);
                made += blockSize;
                for (int ch = 0; ch < 2; ++ch)
                    std::memmove (staging.getWritePointer (ch), staging.getReadPointer (ch, stagingLength - held), sizeof (float) * (size_t) held);
            }
            juce::AudioBuffer<float> rest (2, held + extra);
            for (int ch = 0; ch < 2; ++ch)
            {
                rest.copyFrom (ch, 0, staging, ch, 0, held);
                rest.copyFrom (ch, held, input, ch, read, extra);
            }
            read += extra;
            const int last = converter.getNumDestinationSamplesFor (held + extra);
            ASSERT_LE (made + last, streamed.getNumSamples());
            // Given room for more, the end makes only the samples its source covers.
            juce::AudioBuffer<float> end (streamed.getArrayOfWritePointers(), 2, made, streamed.getNumSamples() - made);
            converter.processFinal (rest, end);
            made += last;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = made; i < streamed.getNumSamples(); ++i)
                    ASSERT_EQ (streamed.getSample (ch, i), 0.0f) << "a sample past the stream's end, channel " << ch << ", sample " << i;

            const juce::AudioBuffer<float> delivered (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, 0, read);
            const auto whole = convertWhole (c, delivered);
            ASSERT_EQ (made, whole.getNumSamples());
            // The last destination sample is the last one whose look-ahead stays inside the stream.
            const double lastReadable = read - 1 - VSampleTypeConverter::lookAhead;
            ASSERT_LT ((made - 1) * ratio, lastReadable + 1.0 + 1.0e-6);
            ASSERT_GE (made * ratio, lastReadable + 1.0 - 1.0e-6);
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (streamed.getSample (ch, 0), input.getSample (ch, 0));
                for (int i = 0; i < made; ++i)
                {
                    ASSERT_EQ (streamed.getSample (ch, i), whole.getSample (ch, i)) << "channel " << ch << ", sample " << i;
                    // Past the start's history, up to the stream's last sample, it is the sine itself.
                    const double position = i * ratio;
                    if (position < VSampleTypeConverter::lookAhead)
                        continue;
                    const auto ideal = (ch == 0 ? 1.0 : -0.5) * std::sin (juce::MathConstants<double>::twoPi * 997.0 * (position + 0.3) / c.sourceRate);
                    ASSERT_NEAR (streamed.getSample (ch, i), ideal, 2.0e-3) << "channel " << ch << ", sample " << i;
                }
            }
        }
}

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
