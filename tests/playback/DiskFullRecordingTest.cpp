// A recording into a cache folder on a small file system that fills up while it runs (a tmpfs in
// a private mount namespace), through the device without hardware.

#include "EngineTestSupport.h"
#include "PrivateTmpfs.h"

#include "document/actions/VRecordAction.h"

#include <cstdlib>

using namespace klangorn::test;

TEST (DiskFullRecording, StopsAtTheLastWrittenFrameTellsTheUserOnceAndUndoes)
{
    if (! isInPrivateMountNamespace())
        return runCurrentTestWithPrivateMounts();
    ASSERT_TRUE (mountSmallCacheFolder (8 << 20)) << "mount: " << strerror (errno);

    ScopedEnv testDevice (VTestAudioDeviceType::environmentVariable, "44100");
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.startPaused = true;
    options.input = testInput;
    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    TempFolder folder;
    auto* file = openTestDocument (folder, 44100.0, 1000);
    ASSERT_NE (file, nullptr);
    const auto original = readAll (*file);
    TransportRecorder recorder;

    // Room for the first 3-second block (1058400 bytes and its peaks) and part of the second.
    ASSERT_TRUE (fillLeaving (VSettings::getCacheFolder(), 1600 * 1024));
    engine->setPlayPosition (500);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    auto* action = file->getRecording();
    ASSERT_NE (action, nullptr);

    // Five blocks' worth of input: the recording must have ended by itself long before.
    for (int i = 0; i < 5 * 132300 / 512 && engine->isRecording(); ++i)
        runBlocksPaced (*device, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isRecording() && ! engine->isPlaying(); }));
    // The disk thread announces the end after it (and told the user before): wait for the
    // announcement, then deliver whatever else was posted until then.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("recordState") >= 2; })) << recorder.calls.joinIntoString (",");
    ASSERT_TRUE (deliverPostedMessages());

    const auto boxes = recorder.getBoxes();
    ASSERT_EQ (boxes.size(), 1) << boxes.joinIntoString ("\n");
    EXPECT_TRUE (boxes[0].contains ("|Error|")) << boxes[0];
    EXPECT_TRUE (boxes[0].contains ("disk is not full")) << boxes[0];
    EXPECT_EQ (recorder.count ("recordState"), 2);

    // The document holds exactly the frames that reached the disk, each one the input's.
    const auto recorded = file->getLength() - 1000;
    EXPECT_EQ (recorded, action->getOutputCache().getNumFrames());
    EXPECT_GT (recorded, 132300);
    EXPECT_LT (recorded, 2 * 132300);
    const auto after = readAll (*file);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (after.getSample (c, i), original.getSample (c, i));
        for (int i = 0; i < recorded; ++i)
            ASSERT_EQ (after.getSample (c, 500 + i), testInput (c, i)) << "recorded frame " << i;
        for (int i = 500; i < 1000; ++i)
            ASSERT_EQ (after.getSample (c, (int) recorded + i), original.getSample (c, i));
    }

    // The peaks of the refused block never reached the disk; the drawing measures those frames,
    // so the recorded part and the audio after it are drawn where they are.
    const auto recordedEntries = (recorded + 99) / 100;
    ASSERT_EQ (file->getNumPeaks(), 10 + recordedEntries);
    auto peakOf = [] (const float* samples) {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, 100);
        return VPeak { range.getStart(), range.getEnd() };
    };
    juce::AudioBuffer<float> input (1, 100);
    for (int i = 0; i < 100; ++i)
        input.setSample (0, i, testInput (0, 133300 + i));
    EXPECT_EQ (file->getPeak (5 + 1333, 0), peakOf (input.getReadPointer (0)));
    EXPECT_EQ (file->getPeak (5 + recordedEntries, 0), peakOf (original.getReadPointer (0, 500)));

    ASSERT_TRUE (file->undo());
    EXPECT_EQ (file->getLength(), 1000);
    const auto undone = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (undone.getSample (c, i), original.getSample (c, i));
    EXPECT_EQ (recorder.getBoxes().size(), 1);
    VTestAudioDevice::getDefaultOptions() = {};
}
