// Takes recorded one after another through the converting record path, checked frame by frame
// against one run of the same converter over each take's whole input. The device without
// hardware runs block by block, so every stop falls where the test puts it.

#include "EngineTestSupport.h"

#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

using namespace klangorn::test;

namespace
{
/** The device's input: a sine whose period has nothing in common with any block size. */
float periodicInput (int channel, juce::int64 frame)
{
    return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 0.0207 * (double) frame + 0.9 * channel);
}

struct TakesCase
{
    int deviceRate;
    int fileRate;
    int blockSize;
};

std::ostream& operator<< (std::ostream& out, const TakesCase& c)
{
    return out << c.deviceRate << " Hz device, " << c.fileRate << " Hz file, " << c.blockSize << "-frame blocks";
}

/** One take as the device delivered it: its first device frame and its number of callbacks. */
struct Take
{
    juce::int64 firstFrame = 0;
    int numBlocks = 0;
};

/** What the take must have put into the document: every frame the converter makes from the
    delivered input without reading past it. The input given to the converter runs on beyond the
    take, so a frame made from anything but delivered input (zeros fed at the end) would differ. */
juce::AudioBuffer<float> expectedFrames (const TakesCase& c, const Take& take)
{
    const int delivered = take.numBlocks * c.blockSize;
    if (c.deviceRate == c.fileRate)
    {
        juce::AudioBuffer<float> same (2, delivered);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < delivered; ++i)
                same.setSample (ch, i, periodicInput (ch, take.firstFrame + i));
        return same;
    }

    VSampleTypeConverter converter (c.deviceRate, c.fileRate, 2);
    const int length = converter.getNumDestinationSamplesFor (delivered);
    // Beyond the take; never the destination's length, which the converter would copy unchanged.
    const int runOn = length == delivered + 16 ? 17 : 16;
    juce::AudioBuffer<float> input (2, delivered + runOn);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, periodicInput (ch, take.firstFrame + i));
    juce::AudioBuffer<float> output (2, length);
    output.clear();
    converter.process (input, output);
    return output;
}

/** The number of callbacks after which a take's stop falls at the same point of the conversion
    again: that many blocks make a whole number of blocks at the file's rate. */
int conversionPeriod (const TakesCase& c)
{
    return c.deviceRate / std::gcd (c.deviceRate, c.fileRate);
}

class RecordedTakes : public ::testing::TestWithParam<TakesCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // The device offers only its own rate, so the track converts.
        ::setenv (VTestAudioDeviceType::environmentVariable, juce::String (c.deviceRate).toRawUTF8(), 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.bufferSizes = { c.blockSize };
        options.input = periodicInput;
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getCurrentSampleRate(), (double) c.deviceRate);
        ASSERT_EQ (device->getCurrentBufferSizeSamples(), c.blockSize);
    }

    void TearDown() override
    {
        useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
};
} // namespace

TEST_P (RecordedTakes, FollowEachOtherAndHoldEveryDeliveredFrameAsTheConverterMakesIt)
{
    const auto& c = GetParam();
    constexpr int originalLength = 1000, recordPosition = 500;
    auto* file = openTestDocument (folder, c.fileRate, originalLength);
    ASSERT_NE (file, nullptr);
    ASSERT_EQ (engine->getCurrentFile(), file);
    const auto original = readAll (*file);
    engine->setPlayPosition (recordPosition);

    // A stop after every number of callbacks of one conversion period, then stops on both sides
    // of the first switch between the two 3-second record buffers.
    std::vector<int> lengths (juce::jmax (2, conversionPeriod (c)));
    std::iota (lengths.begin(), lengths.end(), 1);
    const int switchBlocks = (int) std::ceil (VAudioTrack::diskBufferSeconds * c.deviceRate / c.blockSize);
    for (const int around : { -2, -1, 0, 1, 2 })
        lengths.push_back (switchBlocks + around);

    std::vector<Take> takes;
    juce::int64 end = recordPosition;
    for (const int numBlocks : lengths)
    {
        engine->toggleRecording();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); })) << numBlocks << " blocks";
        takes.push_back ({ device->getNumBlocksRun() * c.blockSize, numBlocks });
        runBlocksPaced (*device, numBlocks);
        engine->toggleRecording();
        ASSERT_FALSE (engine->isRecording());

        // The position stands at the end of the take, inside the document, where the next take
        // goes on.
        end += expectedFrames (c, takes.back()).getNumSamples();
        ASSERT_EQ (file->getLength(), originalLength + end - recordPosition) << numBlocks << " blocks";
        ASSERT_EQ (engine->getPlayPosition(), end) << numBlocks << " blocks";
        ASSERT_EQ (file->getPlayHead(), end) << numBlocks << " blocks";
    }

    const auto after = readAll (*file);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < recordPosition; ++i)
            ASSERT_EQ (after.getSample (ch, i), original.getSample (ch, i)) << "frame " << i;
    int at = recordPosition;
    for (const auto& take : takes)
    {
        const auto expected = expectedFrames (c, take);
        ASSERT_GE (expected.getNumSamples(), (int) std::floor ((double) take.numBlocks * c.blockSize * c.fileRate / c.deviceRate))
            << "the converter leaves delivered input out";
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (after.getSample (ch, at + i), expected.getSample (ch, i))
                    << "take of " << take.numBlocks << " blocks, channel " << ch << ", frame " << i << " of "
                    << expected.getNumSamples();
        at += expected.getNumSamples();
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = recordPosition; i < originalLength; ++i)
            ASSERT_EQ (after.getSample (ch, at + i - recordPosition), original.getSample (ch, i)) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P (RatePairsAndBlockSizes, RecordedTakes,
    ::testing::Values (TakesCase { 48000, 44100, 512 },    // the usual sound server into a CD-rate file
                       TakesCase { 48000, 44100, 333 },
                       TakesCase { 44100, 48000, 32 },     // staging as long as a block
                       TakesCase { 96000, 44100, 17 },
                       TakesCase { 22050, 48000, 127 },
                       TakesCase { 44100, 44100, 300 }));  // no conversion: the last block
