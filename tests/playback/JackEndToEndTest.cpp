// Playback and recording end to end through a real JACK server (the dummy backend of the test
// harness: device "system", 48000 Hz, 512-frame periods) and its callback thread.

#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"

#include <cstdlib>

using namespace klangorn::test;

namespace
{
class JackEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This engine must open the real device types, not the test device every test starts with.
        VAudioEngine::deleteInstance();
        ::unsetenv (VTestAudioDeviceType::environmentVariable);
        KLANGORN_REQUIRE_JACK_SERVER();
        engine = VAudioEngine::getInstance();
        auto* device = engine->getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getName(), "system");
        ASSERT_EQ (device->getCurrentSampleRate(), 48000.0);
        ASSERT_EQ (device->getCurrentBufferSizeSamples(), 512);
    }

    void TearDown() override
    {
        VAudioEngine::deleteInstance();
        useTestAudioDeviceByDefault();
    }

    VAudioFile* openDocument (int numFrames) { return openTestDocument (folder, 44100.0, numFrames); }

    TempFolder folder;
    VAudioEngine* engine = nullptr;
};
} // namespace

TEST_F (JackEndToEndTest, PlaybackAdvancesByCallbacksAndStopsAtTheEndBackAtTheStart)
{
    auto* file = openDocument (22050);   // half a second
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));

    // Every position seen while playing is where a whole number of 512-frame callbacks lead:
    // 470.4 frames each, the fraction carried.
    juce::int64 furthest = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (engine->isPlaying() && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto position = engine->getPlayPosition();
        if (! engine->isPlaying())
            break;
        const auto callbacks = (position * 48000 + 512 * 44100 - 1) / (512 * 44100);
        ASSERT_EQ (callbacks * 512 * 44100 / 48000, position) << position;
        furthest = juce::jmax (furthest, position);
        pumpMessages (5);
    }
    EXPECT_FALSE (engine->isPlaying()) << "half a second did not end within 10 s";
    EXPECT_GT (furthest, 0);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("playbackState") == 2 && recorder.count ("playHead") > 0; }));
    EXPECT_EQ (engine->getPlayPosition(), 0);
    EXPECT_EQ (file->getPlayHead(), 0);
    EXPECT_TRUE (recorder.getBoxes().isEmpty());
}

TEST_F (JackEndToEndTest, RecordingInsertsOneUndoableEntryOfTheRecordedFrames)
{
    auto* file = openDocument (1000);
    ASSERT_NE (file, nullptr);
    const int entriesBefore = file->getNumHistoryEntries();

    engine->setPlayPosition (200);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    ASSERT_TRUE (engine->isRecording());
    EXPECT_EQ (engine->getTotalLength(), 1000 + 3 * 48000);
    auto* action = file->getRecording();
    ASSERT_NE (action, nullptr);

    // One 3-second block at the document's rate reaches the cache while recording goes on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return file->getLength() >= 1000 + 132300; }));
    EXPECT_GE (action->getNumBlocksWritten(), 1);
    engine->toggleRecording();
    EXPECT_FALSE (engine->isRecording());
    EXPECT_FALSE (engine->isPlaying());

    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore + 1);
    const auto recorded = file->getLength() - 1000;
    EXPECT_GE (recorded, 132300);
    EXPECT_EQ (action->getOutputCache().getNumFrames(), recorded);

    ASSERT_TRUE (file->undo());
    EXPECT_EQ (file->getLength(), 1000);
}
