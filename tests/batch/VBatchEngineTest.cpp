#include "AudioFixtures.h"
#include "BatchTestSupport.h"
#include "EngineTestSupport.h"
#include "EditTestHelpers.h"
#include "KlangornChildProcess.h"
#include "../plugins/PluginTestSupport.h"

#include "batch/VSampleTypeBatchJob.h"
#include "document/settings/VSettings.h"
#include "processors/core/VProcessorIds.h"

#include <functional>
#include <optional>

using namespace klangorn::test;

/** Reaches the document's test-only seams. */
struct VAudioFileTestSeam
{
    static void setActionEndingHook (VAudioFile& file, std::function<void (const VAction&)> hook)
    {
        file.actionEndingHook = std::move (hook);
    }
};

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

/** Holds a document's pool thread where a failed action was reported and has not yet stopped
    counting as pending, until released (at the latest when this goes). */
class HeldFailure
{
public:
    explicit HeldFailure (VAudioFile& fileToHold) : file (fileToHold)
    {
        VAudioFileTestSeam::setActionEndingHook (file, [this] (const VAction& action)
        {
            if (! action.hasFailed())
                return;
            reached.signal();
            released.wait();
        });
    }

    ~HeldFailure()
    {
        release();
        waitForActionsQuietly (file, 60000);
        VAudioFileTestSeam::setActionEndingHook (file, nullptr);
    }

    bool isHolding() const { return reached.wait (0); }
    void release() { released.signal(); }

private:
    VAudioFile& file;
    juce::WaitableEvent reached { true }, released { true };
};

/** Makes the cache of the document's action that takes the (skip + 1)-th cache name from now
    unwritable: a folder stands at its path. The folder goes with the object. */
class BlockedCache
{
public:
    BlockedCache (VAudioFile& file, int skip)
    {
        const auto taken = file.makeCacheName().fromLastOccurrenceOf ("_", false, false).getIntValue();
        blocker = VSettings::getCacheFolder().getChildFile (file.getIdentifier() + "_" + juce::String (taken + 1 + skip) + ".pcm");
        EXPECT_TRUE (blocker.createDirectory());
    }
    ~BlockedCache() { blocker.deleteRecursively(); }

private:
    juce::File blocker;
    JUCE_DECLARE_NON_COPYABLE (BlockedCache)
};

/** A file name and every line of the list about it. */
juce::StringArray linesAbout (const juce::StringArray& lines, const juce::String& fileName)
{
    juce::StringArray about;
    for (const auto& line : lines)
        if (line.startsWith (fileName + ": "))
            about.add (line);
    return about;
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

// What a quit waits for after it cancelled the batch: the settled call comes once the file the
// cancel stopped is back where the batch found it and no batch action runs, never before; with no
// batch running and nothing to take back it comes at once.
TEST_F (BatchTest, SettledComesOnceTheStoppedFileIsBack)
{
    auto& engineUnderTest = makeBatch (1);
    int settledAtOnce = 0;
    engineUnderTest.whenSettled ([&] { ++settledAtOnce; });
    EXPECT_EQ (settledAtOnce, 1);

    auto* stopped = openDocument ("stopped.wav", 44100 * 120);
    ASSERT_NE (stopped, nullptr);
    for (const float target : { 1.0f, 0.5f, 0.25f })
        addNormalize (target);
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (pumpMessagesUntil ([stopped] { return stopped->getHistoryIndex() == 1; }, 60000));
    engineUnderTest.cancelBatch();

    struct Seen
    {
        int historyIndex;
        bool modified;
        int pending;
    };
    std::vector<Seen> seen;
    engineUnderTest.whenSettled ([&]
    {
        seen.push_back ({ stopped->getHistoryIndex(), stopped->isModified(), stopped->getNumPendingActionsOf (&engineUnderTest) });
    });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! seen.empty(); }, 60000));
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].historyIndex, 0);
    EXPECT_FALSE (seen[0].modified);
    EXPECT_EQ (seen[0].pending, 0);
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

// A take started on a file the batch has not reached yet: its jobs never run while blocks arrive;
// it waits, as a file still loading does, and once the take has ended it is processed with the take
// in it. Before, the batch started on it as soon as another file was done.
TEST_F (BatchTest, AFileThatRecordsWaitsForTheTakeToEndAndIsProcessedWithIt)
{
    deleteEngine();
    VTestAudioDevice::getDefaultOptions().startPaused = true;
    const juce::ScopeGuard deviceRestored { [] { VTestAudioDevice::getDefaultOptions() = {}; } };
    engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    auto* first = openDocument ("first.wav");
    auto* taking = openDocument ("taking.wav");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (taking, nullptr);
    const auto lengthBefore = taking->getLength();
    auto& engineUnderTest = makeBatch (1);
    const auto out = folder["out"];
    addExport (out, "-x");

    // The first file's export is held at its end while the take starts on the other one.
    juce::WaitableEvent released { true };
    VAudioFileTestSeam::setActionEndingHook (*first, [&released] (const VAction&) { released.wait(); });
    const juce::ScopeGuard holdEnded { [&] { released.signal(); waitForActionsQuietly (*first, 60000);
                                             VAudioFileTestSeam::setActionEndingHook (*first, nullptr); } };
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_EQ (first->getBatchState(), VAudioFile::batchRunning);
    engine->setCurrentFile (taking);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    runBlocksPaced (*device, 8);

    released.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first->getBatchState() == VAudioFile::batchDone; }));
    // The next file's turn came with the first one's end, in the same notice.
    runBlocksPaced (*device, 8);
    EXPECT_EQ (taking->getBatchState(), VAudioFile::batchPending) << "processed during the take";
    EXPECT_TRUE (engineUnderTest.isRunning());

    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isRecording() && ! engine->isPlaying(); }));
    ASSERT_TRUE (waitForBatchEnd());
    const auto withTake = taking->getLength();
    EXPECT_GT (withTake, lengthBefore);
    EXPECT_EQ (engineUnderTest.getSummary().completed.joinIntoString (","), "first.wav,taking.wav");
    EXPECT_EQ (decodeWav (out.getChildFile ("taking-x.wav")).getNumSamples(), withTake);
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

// An MP3 exported by the batch opens with the document's length and its audio where it was.
TEST_F (BatchTest, ExportToMp3OpensWithTheDocumentsLengthAndStart)
{
    auto& engineUnderTest = makeBatch();
    const auto source = folder["sweep.wav"];
    ASSERT_TRUE (writeWav (source, 2, 44100, 32, 264600, [] (int channel, int i) { return sweepSample (i, channel, 44100); }));
    auto* take = engine->openFile (source.getFullPathName());
    ASSERT_NE (take, nullptr);
    ASSERT_TRUE (waitForActions (*take));
    const auto out = folder["mp3 out"];
    addExport (out, "_x")->outputFormat = VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 32, 192000);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_TRUE (opensAlignedWith (out.getChildFile ("sweep_x.mp3"), decodeWav (source)));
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

// A file a job failed on is listed under Failed once, with the reason, and not under Completed,
// whether the failing job is the last one or others follow it; the other file, run at the same
// time, completes when no job failed on it.
TEST_F (BatchTest, AFileAJobFailedOnIsFailedOnceAndNeverCompleted)
{
    ScopedEmptyPluginList plugins;
    auto brokenPlugin = listPlugin (fixturePlugin ("pass"));
    processorFactory().getKnownPlugins().removeType (brokenPlugin);
    const auto broken = folder["plugins/Broken.so"];
    ASSERT_TRUE (broken.getParentDirectory().createDirectory() && broken.replaceWithText ("not a shared object"));
    brokenPlugin.fileOrIdentifier = broken.getFullPathName();
    brokenPlugin.name = "Fixture Broken";
    processorFactory().getKnownPlugins().addType (brokenPlugin);

    const auto addProcessorJob = [this] (const juce::String& identifier, const juce::PluginDescription* plugin)
    {
        auto job = std::make_shared<VProcessorBatchJob>();
        job->processorIdentifier = identifier;
        job->processorName = plugin != nullptr ? plugin->name : VAudioProcessorFactory::getLongNameFor (identifier);
        if (plugin != nullptr)
            job->pluginDescription = std::make_unique<juce::PluginDescription> (*plugin);
        batch->addJob (job);
    };
    const struct
    {
        const char* name;
        std::function<void()> addFailingJob;
        bool firstFileOnly;   // its cache blocked, the job fails on one.wav only
        const char* reason;
    } cases[] = {
        { "export into a folder that is gone",
          [&] { addExport (folder["gone"], "_g"); folder["gone"].deleteRecursively(); }, false,
          "the export folder" },
        { "export whose copy cannot be saved in its format",
          [&] { addExport (folder["out"], "_z")->outputFormat = VAudioFileInfo::make (codecPCM, formatMP3, 44100, 2, 16); }, false,
          "cannot be written with the codec Pulse Code Modulation" },
        { "processor whose result cannot be written",
          [&] { addProcessorJob (VProcessorIds::amplification, nullptr); }, true,
          "cannot be written" },
        { "plug-in that does not load",
          [&] { addProcessorJob (VAudioProcessorFactory::getExternalIdentifier (brokenPlugin.name), &brokenPlugin); }, false,
          "failed, the jobs after it did not run: the plug-in did not load" },
    };
    for (const auto& c : cases)
        for (const bool last : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (last ? ", the last job" : ", a job with another after it"));
            auto& engineUnderTest = makeBatch (2);
            std::optional<VBatchEngine::Summary> summary;
            engineUnderTest.setSummaryReporter ([&summary] (const VBatchEngine::Summary& s) { summary = s; });
            MessageRecorder boxes;
            auto* one = openDocument ("one.wav");
            auto* two = openDocument ("two.wav");
            ASSERT_TRUE (one != nullptr && two != nullptr);

            std::unique_ptr<BlockedCache> blocked;
            if (c.firstFileOnly)
                blocked = std::make_unique<BlockedCache> (*one, last ? 1 : 0);
            if (last)
                addNormalize (0.5f);
            c.addFailingJob();
            if (! last)
                addNormalize (0.5f);

            ASSERT_TRUE (engineUnderTest.startBatch());
            ASSERT_TRUE (waitForBatchEnd());
            ASSERT_TRUE (summary.has_value());
            const juce::StringArray failing = c.firstFileOnly ? juce::StringArray ("one.wav") : juce::StringArray ("one.wav", "two.wav");
            for (const auto* name : { "one.wav", "two.wav" })
            {
                const auto about = linesAbout (summary->failed, name);
                if (failing.contains (name))
                {
                    EXPECT_EQ (about.size(), 1) << name << ":\n" << summary->failed.joinIntoString ("\n");
                    EXPECT_TRUE (about[0].contains (c.reason)) << about[0];
                }
                else
                    EXPECT_TRUE (about.isEmpty()) << about.joinIntoString ("\n");
            }
            EXPECT_EQ (summary->failed.size(), failing.size()) << summary->failed.joinIntoString ("\n");
            auto completed = summary->completed;
            completed.sort (false);
            EXPECT_EQ (completed, c.firstFileOnly ? juce::StringArray ("two.wav") : juce::StringArray())
                << completed.joinIntoString (", ");
            EXPECT_EQ (boxes.count(), 0) << boxes.texts.joinIntoString ("\n");

            for (auto* file : { one, two })
            {
                ASSERT_TRUE (waitForActions (*file));
                engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
            }
        }
}

// The last job of a file fails while another file's notice ends the batch, or while the batch is
// cancelled: the pool thread is held after the failure was reported and before the action stops
// counting as pending, and the batch is driven meanwhile. The summary has every failure once, the
// file is not completed, and no failure reaches a box.
TEST_F (BatchTest, TheLastFailureOfAFileIsInTheSummaryWhateverEndsTheBatch)
{
    for (const bool cancel : { false, true })
    {
        SCOPED_TRACE (cancel ? "cancelled" : "another file's notice");
        auto& engineUnderTest = makeBatch (2);
        std::optional<VBatchEngine::Summary> summary;
        engineUnderTest.setSummaryReporter ([&summary] (const VBatchEngine::Summary& s) { summary = s; });
        MessageRecorder boxes;
        auto* x = openDocument ("x.wav");
        auto* y = openDocument ("y.wav");
        ASSERT_TRUE (x != nullptr && y != nullptr);
        addNormalize (0.5f);
        addExport (folder["out"], "_z")->outputFormat = VAudioFileInfo::make (codecPCM, formatMP3, 44100, 2, 16);

        {
            HeldFailure held (*y);
            ASSERT_TRUE (engineUnderTest.startBatch());
            ASSERT_TRUE (pumpMessagesUntil ([&] { return held.isHolding() && x->getBatchState() == VAudioFile::batchDone; }, 60000));
            if (cancel)
                engineUnderTest.cancelBatch();
            else
                engineUnderTest.audioEngineActionFinished (x);   // as a late notice of x's would
        }
        ASSERT_TRUE (waitForBatchEnd());
        ASSERT_TRUE (waitForActions (*y));
        ASSERT_TRUE (summary.has_value());
        EXPECT_EQ (summary->cancelled, cancel);
        auto failed = summary->failed;
        failed.sort (false);
        EXPECT_EQ (failed, juce::StringArray ("x.wav: The file \"x_z.mp3\" cannot be saved: its format (.mp3) cannot be written with the codec Pulse Code Modulation.",
                                              "y.wav: The file \"y_z.mp3\" cannot be saved: its format (.mp3) cannot be written with the codec Pulse Code Modulation."))
            << summary->failed.joinIntoString ("\n");
        EXPECT_EQ (summary->completed, juce::StringArray()) << summary->completed.joinIntoString (", ");
        EXPECT_EQ (summary->interrupted, cancel ? juce::StringArray ("y.wav") : juce::StringArray())
            << summary->interrupted.joinIntoString (", ");
        EXPECT_EQ (boxes.count(), 0) << boxes.texts.joinIntoString ("\n");

        for (auto* file : { x, y })
            engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    }
}

// The batch writes MP2 no more than a save does: an export into the format of an MP2 source (the
// numbers a job keeping the source's format would carry) fails that file with the reason, and
// nothing is written in its place.
TEST_F (BatchTest, ExportIntoAFormatThatIsOnlyReadFailsTheFileWithTheReason)
{
    auto& engineUnderTest = makeBatch();
    const auto source = folder["broadcast.mp2"];
    ASSERT_TRUE (makeWithFfmpeg (source, 0.5, 44100, 2, { "-c:a", "mp2" }));
    auto* file = engine->openFile (source.getFullPathName());
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));
    ASSERT_EQ (file->getInfo().format, formatMP2);
    const auto before = contentsOf (source);
    auto job = addExport (folder["out"], "_kept");
    job->outputFormat = VAudioFileInfo::make (file->getInfo().codec, file->getInfo().format, 44100, 2, 0);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    ASSERT_EQ (engineUnderTest.getProblems().size(), 1);
    EXPECT_TRUE (engineUnderTest.getProblems()[0].contains ("broadcast.mp2")) << engineUnderTest.getProblems()[0];
    EXPECT_TRUE (engineUnderTest.getProblems()[0].contains ("files of its format (.mp2) are read but not written"))
        << engineUnderTest.getProblems()[0];
    EXPECT_TRUE (folder["out"].findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
    EXPECT_EQ (contentsOf (source), before);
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
