// Takes recorded one after another through the converting record path, checked frame by frame,
// the last ones included, against one run of the same converter over each take's whole input,
// and against the input itself. The device without hardware runs block by block, so every stop
// falls where the test puts it.

#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"
#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

using namespace klangorn::test;

namespace
{
/** The device's input at any position between its frames: a sine whose period has nothing in
    common with any block size. */
double periodicSignal (int channel, double position)
{
    return 0.5 * std::sin (juce::MathConstants<double>::twoPi * 0.0207 * position + 0.9 * channel);
}

float periodicInput (int channel, juce::int64 frame)
{
    return (float) periodicSignal (channel, (double) frame);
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

/** What the take must have put into the document: the converter's output on the delivered input
    as one whole stream, from its first frame to the last one made from that input alone. */
juce::AudioBuffer<float> expectedFrames (const TakesCase& c, const Take& take)
{
    const int delivered = take.numBlocks * c.blockSize;
    juce::AudioBuffer<float> input (2, delivered);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < delivered; ++i)
            input.setSample (ch, i, periodicInput (ch, take.firstFrame + i));
    VSampleTypeConverter converter (c.deviceRate, c.fileRate, 2);
    juce::AudioBuffer<float> output (2, converter.getNumDestinationSamplesFor (delivered));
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
        deleteEngine();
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

    void recordTakesFrom (juce::int64 from, juce::int64 insertAt, const std::vector<int>& lengths);

    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
};
} // namespace

/** The lengths of the takes in callbacks: those of every stop within one conversion period, then
    stops on both sides of the first switch between the two 3-second record buffers. */
static std::vector<int> allTakeLengths (const TakesCase& c)
{
    std::vector<int> lengths (juce::jmax (2, conversionPeriod (c)));
    std::iota (lengths.begin(), lengths.end(), 1);
    const int switchBlocks = (int) std::ceil (VRecordAction::getBlockSeconds() * c.deviceRate / c.blockSize);
    for (const int around : { -2, -1, 0, 1, 2 })
        lengths.push_back (switchBlocks + around);
    return lengths;
}

/** Records takes of those lengths one after another from the play position `from` of a
    1000-frame document; the first take must go in at `insertAt`. Checks the document frame by
    frame afterwards. */
void RecordedTakes::recordTakesFrom (juce::int64 from, juce::int64 insertAt, const std::vector<int>& lengths)
{
    const auto& c = GetParam();
    constexpr int originalLength = 1000;
    auto* file = openTestDocument (folder, c.fileRate, originalLength);
    ASSERT_NE (file, nullptr);
    ASSERT_EQ (engine->getCurrentFile(), file);
    const auto original = readAll (*file);
    engine->setPlayPosition (from);

    std::vector<Take> takes;
    juce::int64 end = insertAt;
    for (const int numBlocks : lengths)
    {
        engine->toggleRecording();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); })) << numBlocks << " blocks";
        takes.push_back ({ device->getNumBlocksRun() * c.blockSize, numBlocks });
        runBlocksPaced (*device, numBlocks);
        engine->toggleRecording();
        ASSERT_FALSE (engine->isRecording());

        // The position stands at the end of the take, where the next take goes on.
        end += expectedFrames (c, takes.back()).getNumSamples();
        ASSERT_EQ (file->getLength(), originalLength + end - insertAt) << numBlocks << " blocks";
        ASSERT_EQ (engine->getPlayPosition(), end) << numBlocks << " blocks";
        ASSERT_EQ (file->getPlayHead(), juce::jmin (end, file->getLength() - 1)) << numBlocks << " blocks";
    }

    const auto after = readAll (*file);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < insertAt; ++i)
            ASSERT_EQ (after.getSample (ch, i), original.getSample (ch, i)) << "frame " << i;
    int at = (int) insertAt;
    const double ratio = (double) c.deviceRate / c.fileRate;
    for (const auto& take : takes)
    {
        const auto expected = expectedFrames (c, take);
        const int delivered = take.numBlocks * c.blockSize;
        const int numFrames = expected.getNumSamples();
        // One frame for every position whose interpolation the delivered input covers: the take
        // leaves out no input it could convert, and ends before any frame it would have to guess.
        const int lookAhead = c.deviceRate == c.fileRate ? 0 : VSampleTypeConverter::lookAhead;
        const double end = delivered - lookAhead;
        ASSERT_LT ((numFrames - 1) * ratio, end + 1.0e-6) << "take of " << take.numBlocks << " blocks";
        ASSERT_GE (numFrames * ratio, end - 1.0e-6) << "take of " << take.numBlocks << " blocks leaves delivered input out";
        for (int ch = 0; ch < 2; ++ch)
        {
            // The take begins with the first frame delivered, not with the converter's warm-up.
            ASSERT_EQ (after.getSample (ch, at), periodicInput (ch, take.firstFrame)) << "take of " << take.numBlocks << " blocks";
            for (int i = 0; i < numFrames; ++i)
            {
                ASSERT_EQ (after.getSample (ch, at + i), expected.getSample (ch, i))
                    << "take of " << take.numBlocks << " blocks, channel " << ch << ", frame " << i << " of " << numFrames;
                // Past the start's history, every frame up to the take's last is the input at its
                // own position.
                const double position = i * ratio;
                if (position >= VSampleTypeConverter::lookAhead)
                    ASSERT_NEAR (after.getSample (ch, at + i), periodicSignal (ch, (double) take.firstFrame + position), 1.0e-4)
                        << "take of " << take.numBlocks << " blocks, channel " << ch << ", frame " << i << " of " << numFrames;
            }
        }
        at += expected.getNumSamples();
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = (int) insertAt; i < originalLength; ++i)
            ASSERT_EQ (after.getSample (ch, at + i - (int) insertAt), original.getSample (ch, i)) << "frame " << i;
    ASSERT_EQ (at + originalLength - insertAt, after.getNumSamples());
}

TEST_P (RecordedTakes, FollowEachOtherAndHoldEveryDeliveredFrameAsTheConverterMakesIt)
{
    recordTakesFrom (500, 500, allTakeLengths (GetParam()));
}

// The play head never passes the last frame (">|" and a stop put it there): takes from there
// follow the last frame instead of going in before it.
TEST_P (RecordedTakes, FromTheLastFrameFollowTheDocument)
{
    recordTakesFrom (1000, 1000, { 1, 2, 3, 7 });
}

INSTANTIATE_TEST_SUITE_P (RatePairsAndBlockSizes, RecordedTakes,
    ::testing::Values (TakesCase { 48000, 44100, 512 },    // the usual sound server into a CD-rate file
                       TakesCase { 48000, 44100, 333 },
                       TakesCase { 44100, 48000, 32 },     // staging as long as a block
                       TakesCase { 96000, 44100, 17 },
                       TakesCase { 22050, 48000, 127 },
                       TakesCase { 44100, 44100, 300 }));  // no conversion: the last block
