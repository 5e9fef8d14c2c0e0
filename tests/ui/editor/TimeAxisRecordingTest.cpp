// Peak buffers rebuilt on the message thread while the device without hardware records on its
// own thread: the recording stays exact, and the refresh while recording recomputes only the
// columns that were still open. After a take the play head, the readout and the views stand at
// its end, wherever the stop falls.
#include "EditorTestSupport.h"
#include "EngineTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/actions/VRecordAction.h"
#include "document/engine/VAudioTrack.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/editor/VAudioEditorView.h"
#include "ui/editor/VTransportView.h"

#include <atomic>
#include <thread>
#include <utility>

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

// The stop of a take comes between two blocks, or from the message thread while a block is on
// its way (rendered, its position not yet moved): the block that a stop overtook must not move the
// play head back to the document's length before the take, where the next take would then begin.
TEST (TimeAxisRecording, AfterATakeThePlayHeadTheReadoutAndTheViewsStandAtItsEndWhereverTheStopFalls)
{
    for (const bool duringABlock : { false, true })
    {
        SCOPED_TRACE (duringABlock ? "stopped during a block" : "stopped between blocks");
        ScopedTestEngine scoped (512, testInput);
        auto* engine = scoped.engine;
        auto* file = scoped.openDocument (1000);
        ASSERT_NE (file, nullptr);
        VSettings::getInstance()->setValue (VSettingKeys::timeUnit, VMenuItemIds::unitTime);
        VTransportView bar { programUiContext() };
        bar.setBounds (0, 0, 900, 150);
        VAudioEditorView editor { programUiContext() };
        editor.setBounds (0, 0, 900, 500);
        bar.audioEngineCurrentFileChanged();
        EXPECT_TRUE (deliverPostedMessages());

        auto* track = engine->getMainTrack();
        engine->setPlayPosition (500);
        engine->toggleRecording();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        runBlocksPaced (*scoped.device, 9);
        if (duringABlock)
        {
            // The audio thread holds the rendered block until this thread's stop either has
            // returned or sleeps (waiting for that block to end).
            const auto stoppingThread = currentKernelThreadId();
            std::atomic<bool> rendered { false }, blockEnded { false }, stopping { false }, stopped { false };
            VAudioEngineTestSeam::setBlockRenderedHook (*engine, [&]
            {
                rendered = true;
                while (! stopped.load() && ! (stopping.load() && isKernelThreadAsleep (stoppingThread)))
                    std::this_thread::yield();
            });
            std::thread audio ([&] { scoped.device->runBlocks (1); blockEnded = true; });
            while (! rendered.load() && ! blockEnded.load())
                std::this_thread::yield();
            const bool blockOnItsWay = rendered.load();
            stopping = true;
            engine->toggleRecording();
            stopped = true;
            audio.join();
            VAudioEngineTestSeam::setBlockRenderedHook (*engine, {});
            ASSERT_TRUE (blockOnItsWay);
        }
        else
        {
            scoped.device->runBlocks (1);
            engine->toggleRecording();
        }
        ASSERT_FALSE (engine->isRecording());
        ASSERT_FALSE (engine->isPlaying());
        // A block on its way when the stop came was delivered whole: it is in the take.
        const auto take = track->getLastTake();
        ASSERT_EQ (take, juce::Range<juce::int64> (500, 500 + 10 * 512));
        ASSERT_EQ (file->getLength(), 1000 + take.getLength());
        EXPECT_TRUE (deliverPostedMessages());

        EXPECT_EQ (engine->getPlayPosition(), take.getEnd());
        EXPECT_EQ (file->getPlayHead(), take.getEnd());
        EXPECT_EQ (bar.getTimeDisplay().getText(), VTransportView::formatPosition (take.getEnd(), 44100.0, true, VMenuItemIds::unitTime));
        auto& waveform = editor.getWaveformView();
        ASSERT_EQ (waveform.getVisibleSampleRange(), juce::Range<juce::int64> (0, file->getLength()));
        EXPECT_EQ (waveform.getPlayHeadBounds().getX(),
                   juce::roundToInt (waveform.getWidth() * (double) take.getEnd() / (double) file->getLength()));
    }
}

// The recording timer ticks whether or not audio came in: a tick that finds the recording as long
// as at the last refresh leaves the views as they are (rendering them again on every tick kept a
// slow machine's message loop busy with the ticks alone), and the waveform follows new audio.
TEST (TimeAxisRecording, ATickWithoutNewAudioRendersNothingAndTheWaveformFollowsTheAudio)
{
    for (const bool intoAudio : { false, true })
    {
        SCOPED_TRACE (intoAudio ? "recording into audio" : "recording into an empty document");
        ScopedTestEngine scoped (512, testInput);
        auto* engine = scoped.engine;
        auto* file = intoAudio ? scoped.openDocument (1000) : engine->newFile ("Recording", 44100.0, 2);
        ASSERT_NE (file, nullptr);
        ASSERT_TRUE (waitForActions (*file));
        engine->setCurrentFile (file);
        VAudioEditorView editor { programUiContext() };
        editor.setBounds (0, 0, 900, 500);
        EXPECT_TRUE (deliverPostedMessages());

        engine->setPlayPosition (intoAudio ? 500 : 0);
        engine->toggleRecording();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        auto& waveform = editor.getWaveformView();
        auto& overview = editor.getOverview();
        const auto renderedOnceAudioCame = [&] (int renders)
        {
            const auto peaks = file->getNumPeaks();
            runBlocksPaced (*scoped.device, 4);
            EXPECT_GT (file->getNumPeaks(), peaks);
            return pumpMessagesUntil ([&] { return waveform.getNumRendersRun() > renders; });
        };
        ASSERT_TRUE (renderedOnceAudioCame (waveform.getNumRendersRun()));
        // That render may have come before the timer's: the timer catches up with the new audio.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            const int renders = waveform.getNumRendersRun();
            editor.timerCallback (VAudioEditorView::recordingTimer);
            return waveform.getNumRendersRun() == renders;
        })) << "a tick after the timer caught up renders nothing";

        const int waveformRenders = waveform.getNumRendersRun(), overviewRenders = overview.getNumRendersRun();
        for (int tick = 0; tick < 10; ++tick)
            editor.timerCallback (VAudioEditorView::recordingTimer);
        EXPECT_EQ (waveform.getNumRendersRun(), waveformRenders) << "no audio came in";
        EXPECT_EQ (overview.getNumRendersRun(), overviewRenders) << "no audio came in";

        EXPECT_TRUE (renderedOnceAudioCame (waveformRenders)) << "the waveform follows the recording";
        engine->toggleRecording();
        ASSERT_FALSE (engine->isRecording());
        ASSERT_TRUE (waitForActions (*file));
    }
}
