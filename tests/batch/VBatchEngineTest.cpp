#include "BatchTestSupport.h"
#include "KlangornChildProcess.h"

#include "batch/VSampleTypeBatchJob.h"

#include <optional>

using namespace klangorn::test;

namespace
{
juce::int64 readWavHeaderBits (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return 0;
    sampleRate = reader->sampleRate;
    return reader->bitsPerSample;
}
} // namespace

TEST_F (BatchTest, JobListKeepsIdentityThroughMovesAndTellsRemovedJobs)
{
    auto& engineUnderTest = makeBatch();
    auto first = addNormalize();
    auto second = addNormalize();
    EXPECT_TRUE (engineUnderTest.swapJobs (0, 1));
    EXPECT_FALSE (engineUnderTest.swapJobs (1, 2));
    EXPECT_EQ (engineUnderTest.indexOfJob (first->getId()), 1);
    EXPECT_EQ (engineUnderTest.getJobById (second->getId()), second);

    engineUnderTest.removeJob (1);
    EXPECT_TRUE (first->wasRemoved());
    EXPECT_EQ (engineUnderTest.indexOfJob (first->getId()), -1);
    EXPECT_EQ (engineUnderTest.getJobById (first->getId()), nullptr);
    batch.reset();
    EXPECT_TRUE (second->wasRemoved());
}

TEST_F (BatchTest, StartIsRefusedWithoutFileWithoutJobOrWhileRunning)
{
    auto& engineUnderTest = makeBatch();
    addNormalize();
    EXPECT_FALSE (engineUnderTest.startBatch());   // no file
    EXPECT_FALSE (engineUnderTest.isRunning());

    batch.reset();
    auto& empty = makeBatch();
    ASSERT_NE (openDocument ("a.wav", 44100 * 20), nullptr);
    EXPECT_FALSE (empty.startBatch());              // no job
    EXPECT_FALSE (empty.hasBatchRun());

    addNormalize();
    EXPECT_TRUE (empty.startBatch());
    EXPECT_TRUE (empty.isRunning());
    EXPECT_FALSE (empty.startBatch());              // running
    EXPECT_TRUE (waitForBatchEnd());
}

// With N allowed CPUs the batch takes N files at once and each finished file starts the next one
// in the engine's order. The affinity is set by taskset on a child run of this test.
TEST_F (BatchTest, FilesStartTwoAtATimeUnderTwoCpus)
{
    const bool isChild = juce::SystemStats::getEnvironmentVariable ("KLANGORN_BATCH_AFFINITY_CHILD", {}) == "1";
    if (! isChild)
    {
        if (! juce::File ("/usr/bin/taskset").existsAsFile() || juce::SystemStats::getNumCpus() < 2)
            GTEST_SKIP() << "taskset or a second CPU is missing";
        VAudioEngine::deleteInstance();   // the child opens the audio device, not both at once
        ScopedEnv child ("KLANGORN_BATCH_AFFINITY_CHILD", "1");
        juce::StringArray command { "/usr/bin/taskset", "-c", "0,1" };
        command.addArray (commandForThisExecutable());
        command.add ("--gtest_filter=BatchTest.FilesStartTwoAtATimeUnderTwoCpus");
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command));
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (120000));
        EXPECT_EQ (process.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    EXPECT_EQ (VBatchEngine::getAllowedCpuCount(), 2);
    batch = std::make_unique<VBatchEngine> (*VAudioEngine::getInstance(), processorFactory());
    EXPECT_EQ (batch->getMaxConcurrentFiles(), 2);

    juce::StringArray engineOrder;
    for (int i = 0; i < 5; ++i)
    {
        auto* file = openDocument ("f" + juce::String (i) + ".wav", 44100 * 30);
        ASSERT_NE (file, nullptr);
        engineOrder.add (file->getIdentifier());
    }
    addNormalize();
    ASSERT_TRUE (batch->startBatch());

    int running = 0;
    for (int i = 0; i < 5; ++i)
        running += engine->getFile (i)->getBatchState() == VAudioFile::batchRunning ? 1 : 0;
    EXPECT_EQ (running, 2);
    EXPECT_EQ (engine->getFile (0)->getBatchState(), VAudioFile::batchRunning);
    EXPECT_EQ (engine->getFile (1)->getBatchState(), VAudioFile::batchRunning);

    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_EQ (batch->getStartOrder(), engineOrder);
    EXPECT_EQ (batch->getPeakFilesInFlight(), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (engine->getFile (i)->getBatchState(), VAudioFile::batchDone);
}

// Each file's actions run in list order: an export after a normalise writes the normalised audio,
// one before it the audio as it was.
TEST_F (BatchTest, ExportWritesTheAudioOfItsPlaceInTheList)
{
    struct Case { bool normalizeFirst; float exportedPeak; };
    for (const auto& c : { Case { true, 1.0f }, Case { false, 0.5f } })
    {
        SCOPED_TRACE (c.normalizeFirst ? "Normalize, Export" : "Export, Normalize");
        auto& engineUnderTest = makeBatch();
        auto* file = openDocument (c.normalizeFirst ? "nfirst.wav" : "efirst.wav");
        ASSERT_NE (file, nullptr);
        const auto out = folder[c.normalizeFirst ? "out1" : "out2"];
        if (c.normalizeFirst)
        {
            addNormalize();
            addExport (out, "_x", 44100, 24);
        }
        else
        {
            addExport (out, "_x", 44100, 24);
            addNormalize();
        }
        ASSERT_TRUE (engineUnderTest.startBatch());
        ASSERT_TRUE (waitForBatchEnd());

        const auto exported = decodeWav (out.getChildFile (file->getFileNameWithoutExtension() + "_x.wav"));
        EXPECT_NEAR (peakOf (exported), c.exportedPeak, 2.0e-3f);
        EXPECT_NEAR (peakOf (readAll (*file)), 1.0f, 2.0e-3f);
        EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
        engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    }
}

// Cancel stops only what the batch queued: no waiting file starts, and a save the user started
// goes on. Undo then returns the started files and leaves the others alone.
TEST_F (BatchTest, CancelStopsOnlyTheBatchAndUndoTouchesOnlyStartedFiles)
{
    auto& engineUnderTest = makeBatch (2);
    juce::Array<VAudioFile*> files;
    for (int i = 0; i < 5; ++i)
        files.add (openDocument ("c" + juce::String (i) + ".wav", 44100 * 120));
    for (auto* file : files)
        ASSERT_NE (file, nullptr);
    addNormalize();
    addNormalize (0.5f);

    ASSERT_TRUE (engineUnderTest.startBatch());
    const auto userCopy = folder["user copy.wav"];
    files[0]->saveAs (userCopy.getFullPathName(), files[0]->getInfo(), conversionQualityHigh, ditherOff);

    engineUnderTest.cancelBatch();
    EXPECT_FALSE (engineUnderTest.isRunning());
    for (auto* file : files)
        EXPECT_TRUE (waitForActions (*file, 60000));

    EXPECT_TRUE (userCopy.existsAsFile());
    EXPECT_EQ (files[0]->getBatchHistoryIndex(), 0);
    EXPECT_EQ (files[1]->getBatchHistoryIndex(), 0);
    for (int i = 2; i < 5; ++i)
    {
        EXPECT_EQ (files[i]->getBatchState(), VAudioFile::batchPending);
        EXPECT_EQ (files[i]->getBatchHistoryIndex(), -1);
        EXPECT_EQ (files[i]->getNumHistoryEntries(), 1);
    }

    // A file never started keeps an edit of the user's own through Undo.
    files[4]->normalize (false, false, 0.25f);
    ASSERT_TRUE (waitForActions (*files[4]));
    engineUnderTest.undoBatch();
    pumpMessages (50);
    EXPECT_EQ (files[0]->getHistoryIndex(), 0);
    EXPECT_EQ (files[1]->getHistoryIndex(), 0);
    EXPECT_EQ (files[4]->getHistoryIndex(), 1);
}

// A cancel leaves no file half-processed: the one stopped between its jobs goes back to where the
// batch found it, unmodified, with the finished jobs above for Redo; the summary names the file
// that completed, the one interrupted and the one never started.
TEST_F (BatchTest, CancelTakesTheInterruptedFileBackAndNamesEveryFile)
{
    auto& engineUnderTest = makeBatch (1);
    std::optional<VBatchEngine::Summary> summary;
    engineUnderTest.setSummaryReporter ([&summary] (const VBatchEngine::Summary& s) { summary = s; });
    auto* done = openDocument ("done.wav");
    auto* stopped = openDocument ("stopped.wav", 44100 * 120);
    auto* waiting = openDocument ("waiting.wav");
    ASSERT_TRUE (done != nullptr && stopped != nullptr && waiting != nullptr);
    for (const float target : { 1.0f, 0.5f, 0.25f })
        addNormalize (target);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (pumpMessagesUntil ([stopped] { return stopped->getHistoryIndex() == 1; }, 60000));
    engineUnderTest.cancelBatch();
    ASSERT_TRUE (summary.has_value());
    EXPECT_TRUE (summary->cancelled);
    EXPECT_EQ (summary->completed, juce::StringArray ("done.wav"));
    EXPECT_EQ (summary->interrupted, juce::StringArray ("stopped.wav"));
    EXPECT_EQ (summary->notStarted, juce::StringArray ("waiting.wav"));

    ASSERT_TRUE (waitForActions (*stopped, 60000));
    ASSERT_TRUE (pumpMessagesUntil ([stopped] { return stopped->getHistoryIndex() == 0; }));
    EXPECT_FALSE (stopped->isModified());
    EXPECT_EQ (stopped->getNumHistoryEntries(), 2);
    EXPECT_NEAR (peakOf (readAll (*stopped)), 0.5f, 2.0e-3f);
    EXPECT_EQ (done->getHistoryIndex(), 3);
    EXPECT_TRUE (done->isModified());
    EXPECT_EQ (waiting->getNumHistoryEntries(), 1);
    EXPECT_FALSE (waiting->isModified());
}

TEST_F (BatchTest, UndoReturnsBatchFilesAndRedoStepsThroughTheBatch)
{
    auto& engineUnderTest = makeBatch();
    EXPECT_FALSE (engineUnderTest.hasBatchRun());
    auto* a = openDocument ("a.wav");
    auto* b = openDocument ("b.wav");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    a->normalize (false, false, 0.8f);   // the user's edit before the batch stays
    ASSERT_TRUE (waitForActions (*a));
    addNormalize (1.0f);
    addNormalize (0.25f);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (engineUnderTest.hasBatchRun());
    EXPECT_EQ (a->getHistoryIndex(), 3);
    EXPECT_EQ (b->getHistoryIndex(), 2);

    auto* later = openDocument ("later.wav");
    ASSERT_NE (later, nullptr);
    later->normalize (false, false, 0.9f);
    ASSERT_TRUE (waitForActions (*later));

    engineUnderTest.undoBatch();
    pumpMessages (50);
    EXPECT_EQ (a->getHistoryIndex(), 1);
    EXPECT_EQ (b->getHistoryIndex(), 0);
    EXPECT_EQ (later->getHistoryIndex(), 1);
    EXPECT_NEAR (peakOf (readAll (*a)), 0.8f, 2.0e-3f);

    ASSERT_TRUE (a->redo());
    EXPECT_EQ (a->getHistoryIndex(), 2);
    EXPECT_NEAR (peakOf (readAll (*a)), 1.0f, 2.0e-3f);
    ASSERT_TRUE (a->redo());
    EXPECT_NEAR (peakOf (readAll (*a)), 0.25f, 2.0e-3f);
}

// The batch always ends: a file without any action is done at once, and files that are loading
// at Go or opened meanwhile join once they are ready.
TEST_F (BatchTest, BatchEndsWhateverTheFilesAreDoing)
{
    {
        SCOPED_TRACE ("only an unconfigured processor job");
        auto& engineUnderTest = makeBatch();
        ASSERT_NE (openDocument ("p.wav"), nullptr);
        batch->addJob (std::make_shared<VProcessorBatchJob>());
        ASSERT_TRUE (engineUnderTest.startBatch());
        EXPECT_TRUE (waitForBatchEnd (5000));
    }
    {
        SCOPED_TRACE ("a file still loading at Go");
        auto& engineUnderTest = makeBatch();
        auto* loading = openDocument ("loading.wav", 44100 * 60, 44100.0, 0.5f, false);
        ASSERT_NE (loading, nullptr);
        addNormalize();
        ASSERT_TRUE (engineUnderTest.startBatch());
        ASSERT_TRUE (waitForBatchEnd());
        EXPECT_EQ (loading->getBatchState(), VAudioFile::batchDone);
        EXPECT_NEAR (peakOf (readAll (*loading)), 1.0f, 2.0e-3f);
    }
    {
        SCOPED_TRACE ("a file opened during the batch");
        auto& engineUnderTest = makeBatch (1);
        ASSERT_NE (openDocument ("long.wav", 44100 * 60), nullptr);
        addNormalize (0.7f);
        ASSERT_TRUE (engineUnderTest.startBatch());
        auto* joined = openDocument ("joined.wav", 20000, 44100.0, 0.5f, false);
        ASSERT_NE (joined, nullptr);
        ASSERT_TRUE (waitForBatchEnd());
        EXPECT_EQ (joined->getBatchState(), VAudioFile::batchDone);
        EXPECT_NEAR (peakOf (readAll (*joined)), 0.7f, 2.0e-3f);
    }
}

// An export writes a new file next to nothing it replaces, and the document stays as it was.
TEST_F (BatchTest, ExportNamesNeverReplaceAndLeaveTheDocumentAlone)
{
    auto& engineUnderTest = makeBatch();
    auto* take = openDocument ("one/take.wav");
    auto* twin = openDocument ("two/take.wav");
    ASSERT_TRUE (take != nullptr && twin != nullptr);
    const auto out = folder["out"];
    addExport (out, "_b");

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (out.getChildFile ("take_b.wav").existsAsFile());
    EXPECT_TRUE (out.getChildFile ("take_b (2).wav").existsAsFile());
    EXPECT_EQ (take->getFileName(), "take.wav");
    EXPECT_EQ (take->getFilePath(), folder["one/take.wav"].getFullPathName());
    EXPECT_FALSE (take->isModified());
    EXPECT_EQ (take->getNumHistoryEntries(), 1);

    double rate = 0.0;
    EXPECT_EQ (readWavHeaderBits (out.getChildFile ("take_b.wav"), rate), 16);   // unconfigured depth

    // A rerun never replaces the first results.
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (out.getChildFile ("take_b (3).wav").existsAsFile());
    EXPECT_TRUE (out.getChildFile ("take_b (4).wav").existsAsFile());
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
}

TEST_F (BatchTest, ExportIntoTheSourceFolderWithoutSuffixKeepsTheSource)
{
    auto& engineUnderTest = makeBatch();
    auto* take = openDocument ("src/take.wav");
    ASSERT_NE (take, nullptr);
    const auto source = folder["src/take.wav"];
    juce::MemoryBlock before;
    ASSERT_TRUE (source.loadFileAsData (before));
    addExport (source.getParentDirectory(), {}, 44100, 24);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    juce::MemoryBlock after;
    ASSERT_TRUE (source.loadFileAsData (after));
    EXPECT_TRUE (before == after);
    EXPECT_TRUE (folder["src/take (2).wav"].existsAsFile());
}

TEST_F (BatchTest, ExportToAnotherRateConvertsOnlyTheCopy)
{
    auto& engineUnderTest = makeBatch();
    auto* take = openDocument ("rate.wav", 44100);
    ASSERT_NE (take, nullptr);
    const auto out = folder["rate out"];
    addExport (out, "_48", 48000, 16);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_EQ (take->getSampleRate(), 44100);
    EXPECT_EQ (take->getInfo().sampleRate, 44100);
    EXPECT_EQ (take->getNumHistoryEntries(), 1);
    EXPECT_FALSE (take->isModified());

    double rate = 0.0;
    EXPECT_EQ (readWavHeaderBits (out.getChildFile ("rate_48.wav"), rate), 16);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_NEAR ((double) decodeWav (out.getChildFile ("rate_48.wav")).getNumSamples(), 48000.0, 4.0);
}

// Failures of every file are collected and reported once, when the batch ends.
TEST_F (BatchTest, FailuresAreReportedOnceAtTheEnd)
{
    auto& engineUnderTest = makeBatch();
    ASSERT_NE (openDocument ("x.wav"), nullptr);
    ASSERT_NE (openDocument ("y.wav"), nullptr);
    auto job = addExport (folder["bad out"], "_z");
    job->outputFormat = VAudioFileInfo::make (codecPCM, formatMP3, 44100, 2, 16);   // no such writer
    auto missing = addExport (folder["gone"], "_g");
    folder["gone"].deleteRecursively();

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (engineUnderTest.getProblems().size(), 4) << reports[0];
    EXPECT_TRUE (reports[0].contains ("x.wav"));
    EXPECT_TRUE (reports[0].contains ("y.wav"));
    EXPECT_TRUE (folder["bad out"].findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (BatchTest, SampleTypeJobConvertsEachFile)
{
    auto& engineUnderTest = makeBatch();
    auto* file = openDocument ("st.wav", 44100);
    ASSERT_NE (file, nullptr);
    auto job = std::make_shared<VSampleTypeBatchJob>();
    job->sampleRate = 22050.0;
    job->numChannels = 1;
    job->bitsPerSample = 16;
    job->quality = conversionQualityHigh;
    engineUnderTest.addJob (job);
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_EQ (file->getSampleRate(), 22050);
    EXPECT_EQ (file->getNumChannels(), 1);
}
