// Peak buffers rebuilt on the message thread while the device without hardware records on its
// own thread: the recording stays exact, and the refresh while recording recomputes only the
// columns that were still open.
#include "EditorTestSupport.h"
#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"

#include <atomic>
#include <thread>

using namespace klangorn::test;

TEST (TimeAxisRecording, PeakBuildsDuringARecordingNeitherDisturbItNorRecomputeClosedColumns)
{
    ScopedTestEngine scoped (300, testInput);   // 441 callbacks fill one 3-second record block
    auto* engine = scoped.engine;
    auto* device = scoped.device;
    ASSERT_NE (device, nullptr);

    // Recording into an empty document: the refresh keeps the columns that were complete.
    auto* file = engine->newFile ("Recording", 44100.0, 2);
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));
    engine->setCurrentFile (file);
    engine->setPlayPosition (0);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    auto* action = file->getRecording();
    ASSERT_NE (action, nullptr);

    const juce::int64 display = 2 * 264600;   // two record blocks; 1323 frames per column
    std::unique_ptr<VUiPeakBuffer> live;
    int builds = 0;
    const auto buildWhileRecording = [&] (int numBlocks)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&] { runBlocksPaced (*device, numBlocks); done = true; });
        int lastOpen = 0;
        while (! done.load())
        {
            VUiPeakBuffer::create (1920, 0.0, 1.0, *file, display);
            live = VUiPeakBuffer::update (400, 0.0, 1.0, *file, display, std::move (live));
            EXPECT_GE (live->getFirstOpenColumn(), lastOpen) << "columns only ever close";
            lastOpen = live->getFirstOpenColumn();
            ++builds;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        audio.join();
    };

    buildWhileRecording (401);

    // Closed columns are kept as they are: scaled ones stay scaled; open ones are recomputed.
    live = VUiPeakBuffer::update (400, 0.0, 1.0, *file, display, std::move (live));
    const int open = live->getFirstOpenColumn();
    ASSERT_GT (open, 50);
    ASSERT_LT (open, 400);
    VUiPeakBuffer before (1, 1, 0.0);
    before = *live;
    juce::Array<double> halves;
    for (int k = 0; k < 400; ++k)
        halves.add (0.5);
    live->applyGain (halves, 0.0, (double) open / 400.0);
    runBlocksPaced (*device, 20);
    live = VUiPeakBuffer::update (400, 0.0, 1.0, *file, display, std::move (live));
    const auto fresh = VUiPeakBuffer::create (400, 0.0, 1.0, *file, display);
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < open; ++k)
            ASSERT_EQ (live->getColumn (c, k).maximum, juce::jlimit (-1.0f, 1.0f, 0.5f * before.getColumn (c, k).maximum)) << k;
        for (int k = open; k < 400; ++k)
            ASSERT_EQ (live->getColumn (c, k), fresh->getColumn (c, k)) << k;
    }
    EXPECT_GT (live->getFirstOpenColumn(), open) << "the new blocks closed more columns";

    buildWhileRecording (882 - 421);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return action->getNumBlocksWritten() == 2; }));
    engine->toggleRecording();
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_GE (builds, 2) << "the message thread built while the device recorded, in both stretches";

    ASSERT_EQ (file->getLength(), 264600);
    const auto recorded = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 264600; ++i)
            ASSERT_EQ (recorded.getSample (c, i), testInput (c, i)) << "recorded frame " << i << " channel " << c;

}
