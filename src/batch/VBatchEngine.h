#pragma once

#include "batch/VBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngineObserver.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class VAudioEngine;
class VAudioProcessorFactory;
class VExportBatchJob;
class VProcessorBatchJob;

/** Runs an ordered list of jobs over every open file: for each file it asks the file, in list
    order, to queue the matching undoable actions on the file's own one-thread pool, so one file's
    jobs run one after another while up to getMaxConcurrentFiles() files run in parallel. A file
    that records when its turn comes waits, like one still loading, until the take has ended, and
    is then processed with the take in it. Every action it queues carries the engine as owner
    tag: it counts only its own actions to know when a file is done, and Cancel stops only those.
    Undo puts every file the last batch started back to the history position it had at its start;
    the batch's entries stay above it for Redo.

    Nothing here waits: the engine's "action", "loaded" and status notices drive the batch. The
    problems of a batch (failed saves, skipped processors, plug-ins that did not load) are
    collected and reported once when it ends; a file any job failed on is failed, not completed.
    A plug-in job whose plug-in is no longer usable keeps the whole batch from starting; one whose
    plug-in fails to load fails that file, whose later jobs then do not run: no output is named for
    a chain that did not run. Message thread only; jobLock guards the list against readers that
    hold a job across calls. */
class VBatchEngine : public VAudioEngineObserver,
                     public juce::ChangeBroadcaster
{
public:
    /** Runs over the engine's open files with processors and plug-ins the factory makes; maxFiles:
        how many files run at once (the allowed CPUs unless a test asks otherwise). */
    VBatchEngine (VAudioEngine& engine, VAudioProcessorFactory& processorFactory, int maxFiles = getAllowedCpuCount());
    ~VBatchEngine() override;

    //==============================================================================
    int getNumJobs() const;
    /** The job at a row, or null. */
    VBatchJob::Ptr getJob (int index) const;
    /** The row of the job with this id, or -1 when it is no longer in the list. */
    int indexOfJob (juce::int64 jobId) const;
    VBatchJob::Ptr getJobById (juce::int64 jobId) const;
    void addJob (VBatchJob::Ptr job);
    /** Drops the job at a row and tells its listeners (its window closes). */
    void removeJob (int index);
    /** Swaps two rows; false when either is out of range. */
    bool swapJobs (int first, int second);
    const juce::CriticalSection& getJobLock() const noexcept { return jobLock; }

    //==============================================================================
    /** False while running, without open files or without jobs, and when a plug-in job's plug-in
        is no longer usable (VAudioProcessorFactory::findAvailablePlugin): then nothing starts and
        getRefusal() names each such plug-in. */
    bool startBatch();
    /** Why the last startBatch started nothing although there were files and jobs, one line per
        plug-in; empty when it started. */
    const juce::StringArray& getRefusal() const noexcept { return refusal; }
    /** Stops the actions this engine queued (never the user's own) and ends the batch. A file
        stopped halfway goes back to where it was before the batch, as soon as its stopped
        actions have ended; the batch's entries stay above for Redo. */
    void cancelBatch();
    /** Calls settled on the message thread once no batch runs and every file a cancel stopped is
        back where the batch found it: at once when that is so already. */
    void whenSettled (std::function<void()> settled);
    /** Cancels, then returns each file the last batch started to its position before the batch,
        as soon as its stopped batch actions have ended. */
    void undoBatch();

    bool isRunning() const noexcept { return running; }
    /** True once a batch was started: Undo has something to undo. */
    bool hasBatchRun() const noexcept { return batchHasRun; }

    /** The CPUs this process may run on (its affinity mask), at least 1. */
    static int getAllowedCpuCount();
    int getMaxConcurrentFiles() const noexcept { return maxConcurrentFiles; }
    /** The most files the last batch worked on at once. */
    int getPeakFilesInFlight() const noexcept { return peakInFlight; }
    /** Identifiers (VAudioFile::getIdentifier) of the files the last batch started, in order. */
    const juce::StringArray& getStartOrder() const noexcept { return startOrder; }
    /** The problems of the last batch, one line each. */
    const juce::StringArray& getProblems() const noexcept { return problems; }

    /** Receives the problems of a batch once when it ends; by default a message box. */
    using ProblemReporter = std::function<void (const juce::StringArray& problems)>;
    void setProblemReporter (ProblemReporter reporter) { problemReporter = std::move (reporter); }

    /** What the last batch did, by display name: the files all its jobs ran on without a
        failure, those a cancel stopped halfway (taken back to where they were before the batch)
        and those it never started; the files its export jobs wrote (full paths), its problems
        (one line per failure, naming the file), and whether it was cancelled. */
    struct Summary
    {
        juce::StringArray completed, interrupted, notStarted, written, failed;
        bool cancelled = false;
    };
    const Summary& getSummary() const noexcept { return summary; }

    /** Receives the summary of every batch when it ends or is cancelled. While one is set, the
        problems reach it instead of the problem reporter. */
    using SummaryReporter = std::function<void (const Summary&)>;
    void setSummaryReporter (SummaryReporter reporter) { summaryReporter = std::move (reporter); }

    /** The line under Failed for a file a job failed on. */
    static juce::String describeFailure (const juce::String& fileName, const VBatchJob& job, const juce::String& reason);

    /** The file a job exports to: name without extension and suffix in folder with the format's
        extension as every export gets it (VAudioFormatManager::getPathToWrite), made unique
        against existing files and the names already taken (" (2)", " (3)" before the extension). */
    static juce::File makeExportTarget (const juce::File& folder, const juce::String& baseName,
                                        const juce::String& suffix, int fileFormat,
                                        const std::set<juce::String>& taken);

    //==============================================================================
    void audioEngineActionFinished (VAudioFile* file) override;
    void audioEngineFileLoaded (VAudioFile* file) override;
    void audioEngineFileStatusChanged (VAudioFile* file) override;
    void audioEngineFilesChanged() override;
    void audioEngineRecordStateChanged() override;

private:
    // Files the batch works on, by document; the identifier tells a document from a later one
    // at the same address.
    struct FileRun
    {
        juce::String fileId;
        size_t nextJob = 0;
        bool waitingForPlugin = false;
    };

    bool isOpen (VAudioFile* file, const juce::String& fileId) const;
    /** A take is running or starting on the document: its turn waits until the take has ended. */
    bool isRecordingInto (const VAudioFile* file) const;
    void startJobsOnFile (VAudioFile* file);
    /** Queues the jobs from the run's next one on, stopping at a plug-in job until its instance
        is ready. */
    void queueJobs (VAudioFile* file, FileRun& run);
    void queueExport (VAudioFile& file, const FileRun& run, const VExportBatchJob& job);
    void queueProcessor (VAudioFile& file, FileRun& run, VProcessorBatchJob& job);
    void pluginReady (VAudioFile* file, const juce::String& fileId, juce::uint32 batchNumber,
                      std::weak_ptr<VProcessorBatchJob> job, std::unique_ptr<juce::AudioPluginInstance> instance,
                      const juce::String& error);
    /** Lists the file under Failed with the job and the reason, and drops its remaining jobs
        (a plug-in that did not load). */
    void failFile (VAudioFile& file, FileRun& run, const VProcessorBatchJob& job, const juce::String& reason);
    bool isFileDone (VAudioFile* file, const FileRun& run) const;
    void fileDone (VAudioFile* file, const FileRun& run);
    /** Finishes files whose last batch action has ended, starts waiting ones, ends the batch. */
    void advance();
    void startReadyFiles();
    void finishBatch (bool cancelled);
    void applyPendingUndos();
    void callSettledIfDone();
    /** A line under Failed; with a file's identifier the file is failed, never completed. */
    void addProblem (const juce::String& problem, const juce::String& failedFileId = {});
    /** True once a job failed on the file in this batch (its line is collected by then). */
    bool hasFailed (const juce::String& fileId) const;
    void releaseErrorHandlers();

    VAudioEngine& engine;
    VAudioProcessorFactory& processorFactory;
    mutable juce::CriticalSection jobLock;
    std::vector<VBatchJob::Ptr> jobs;
    std::vector<VBatchJob::Ptr> batchJobs;   // the list as it was at Go

    const int maxConcurrentFiles;
    bool running = false;
    bool batchHasRun = false;
    juce::uint32 batchNumber = 0;
    std::map<VAudioFile*, FileRun> runs;
    std::map<VAudioFile*, juce::String> handlersSet;   // files whose errors this batch collects
    std::map<VAudioFile*, std::pair<juce::String, int>> pendingUndos;
    std::set<juce::String> takenTargets;
    std::set<juce::int64> notedJobs;   // jobs whose skip was reported this batch
    int peakInFlight = 0;
    juce::StringArray startOrder;

    // Shared with the error handlers, which the documents call on their pool threads.
    struct ProblemList
    {
        juce::CriticalSection lock;
        juce::StringArray lines;
        std::set<juce::String> failedFiles;   // identifiers of the files a job failed on
    };
    std::shared_ptr<ProblemList> collected;
    juce::StringArray problems;
    juce::StringArray refusal;
    ProblemReporter problemReporter;
    juce::StringArray exportTargets;   // in the order the exports were queued
    Summary summary;
    SummaryReporter summaryReporter;
    std::vector<std::function<void()>> settledCallbacks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VBatchEngine)
    JUCE_DECLARE_NON_COPYABLE (VBatchEngine)
};
