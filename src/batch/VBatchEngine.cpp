/*
 * Applies a list of jobs to the engine's open files as queued, undoable actions, a limited number
 * of files at a time. startBatch copies the job list, marks the files pending and calls advance,
 * which finishes files, starts waiting ones and ends the batch; the engine's notices call it again
 * after that. The runs map holds the files in progress, each with the index of its next job, and
 * queueJobs stops at a plug-in job until pluginReady resumes it. Cancel and undo record history
 * positions in pendingUndos, which are applied once a file's stopped actions have ended. Failures
 * from pool threads and from this class meet in one locked list that finishBatch reports.
 */
#include "batch/VBatchEngine.h"

#include "batch/VExportBatchJob.h"
#include "batch/VNormalizeBatchJob.h"
#include "batch/VProcessorBatchJob.h"
#include "batch/VSampleTypeBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VProcessorPresets.h"

#include <sched.h>

namespace
{
// Words the refusal for a plug-in job. A job without a stored description is described by its
// processor name alone, so the message can still name it.
juce::String describeUnavailable (const VAudioProcessorFactory& factory, const VProcessorBatchJob& job)
{
    juce::PluginDescription plugin;
    if (job.pluginDescription != nullptr)
        plugin = *job.pluginDescription;
    else
        plugin.name = job.processorName;
    return factory.describeUnavailablePlugin (plugin);
}
} // namespace

VBatchEngine::VBatchEngine (VAudioEngine& engineToUse, VAudioProcessorFactory& factory, int maxFiles)
    : engine (engineToUse),
      processorFactory (factory),
      maxConcurrentFiles (juce::jmax (1, maxFiles)),
      collected (std::make_shared<ProblemList>())
{
    engine.addObserver (this);
}

VBatchEngine::~VBatchEngine()
{
    // Comes first so that no engine notice reaches an object that is being taken down. The settled
    // callbacks below are posted rather than called, so they run from the message loop and not
    // inside this destructor.
    engine.removeObserver (this);
    // The documents keep no handler pointing into a list nobody reads any more.
    releaseErrorHandlers();
    // Whoever waits for the batch to settle waits no longer: it has no files left to take back.
    for (auto& settled : settledCallbacks)
        juce::MessageManager::callAsync (std::move (settled));

    const juce::ScopedLock sl (jobLock);
    while (! jobs.empty())
    {
        jobs.back()->notifyRemoved();
        jobs.pop_back();
    }
}

// Asks for the affinity mask instead of the machine's CPU count: a process pinned to 2 of 8 CPUs
// gets 2. The machine's count is only the fallback for when the mask can't be read.
int VBatchEngine::getAllowedCpuCount()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) != 0)
        return juce::jmax (1, juce::SystemStats::getNumCpus());
    return juce::jmax (1, CPU_COUNT (&set));
}

//==============================================================================
int VBatchEngine::getNumJobs() const
{
    const juce::ScopedLock sl (jobLock);
    return (int) jobs.size();
}

// The returned pointer shares ownership, so the job stays valid for the caller even if it leaves
// the list after the lock is released.
VBatchJob::Ptr VBatchEngine::getJob (int index) const
{
    const juce::ScopedLock sl (jobLock);
    return juce::isPositiveAndBelow (index, (int) jobs.size()) ? jobs[(size_t) index] : nullptr;
}

int VBatchEngine::indexOfJob (juce::int64 jobId) const
{
    const juce::ScopedLock sl (jobLock);
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i]->getId() == jobId)
            return (int) i;
    return -1;
}

VBatchJob::Ptr VBatchEngine::getJobById (juce::int64 jobId) const
{
    // An id that is not in the list gives -1, which getJob turns into null.
    return getJob (indexOfJob (jobId));
}

void VBatchEngine::addJob (VBatchJob::Ptr job)
{
    // Null never enters the list, because the loops over it use each entry without a check.
    if (job == nullptr)
        return;
    const juce::ScopedLock sl (jobLock);
    jobs.push_back (std::move (job));
}

void VBatchEngine::removeJob (int index)
{
    VBatchJob::Ptr removed;
    {
        const juce::ScopedLock sl (jobLock);
        if (! juce::isPositiveAndBelow (index, (int) jobs.size()))
            return;
        // This reference keeps the job alive past the erase, so it can still be notified once the
        // lock is released.
        removed = jobs[(size_t) index];
        jobs.erase (jobs.begin() + index);
    }
    // Outside the lock: a window closing itself may ask for the list.
    removed->notifyRemoved();
}

bool VBatchEngine::swapJobs (int first, int second)
{
    const juce::ScopedLock sl (jobLock);
    const int count = (int) jobs.size();
    if (! juce::isPositiveAndBelow (first, count) || ! juce::isPositiveAndBelow (second, count))
        return false;
    std::swap (jobs[(size_t) first], jobs[(size_t) second]);
    return true;
}

//==============================================================================
bool VBatchEngine::startBatch()
{
    // Cleared before the other checks, so a false result with an empty refusal means a batch was
    // running or there were no files or no jobs.
    refusal.clear();
    if (running || engine.getNumFiles() == 0)
        return false;
    {
        const juce::ScopedLock sl (jobLock);
        if (jobs.empty())
            return false;
        // From here on the batch walks this copy, so adding, removing or swapping rows while it
        // runs doesn't shift nextJob. The entries are the same job objects as in the list, not
        // duplicates of them.
        batchJobs = jobs;
    }

    // A chain with a plug-in that is gone would write outputs named for what did not run.
    for (const auto& job : batchJobs)
        if (auto* processorJob = VProcessorBatchJob::cast (job.get()); processorJob != nullptr && processorJob->isPlugin())
            if (processorJob->pluginDescription == nullptr
                || processorFactory.findAvailablePlugin (*processorJob->pluginDescription) == nullptr)
                refusal.addIfNotAlreadyThere (describeUnavailable (processorFactory, *processorJob));
    if (! refusal.isEmpty())
    {
        // Up to here neither the files' batch states nor the last summary were touched, so a
        // refused start leaves the previous batch available to undoBatch.
        batchJobs.clear();
        return false;
    }

    engine.stopPlayback();
    running = true;
    batchHasRun = true;
    // A plug-in requested by an earlier batch carries the old number, and pluginReady drops it
    // when the numbers differ.
    ++batchNumber;
    runs.clear();
    pendingUndos.clear();
    takenTargets.clear();
    exportTargets.clear();
    summary = Summary();
    notedJobs.clear();
    startOrder.clear();
    peakInFlight = 0;
    problems.clear();
    {
        const juce::ScopedLock sl (collected->lock);
        collected->lines.clear();
        collected->failedFiles.clear();
    }

    // Every file waits; only the ones this batch starts get a position to return to.
    for (int i = 0; i < engine.getNumFiles(); ++i)
        if (auto* file = engine.getFile (i))
        {
            file->setBatchState (VAudioFile::batchPending);
            file->setBatchHistoryIndex (-1);
        }

    // May end the batch at once, for instance when loading failed for all the files. startBatch
    // still returns true then, although isRunning is already false.
    advance();
    sendChangeMessage();
    return true;
}

// Also works when no batch is running: runs is empty then, no summary is made, and only undos
// still waiting are tried again. During a batch each open file falls into one of three groups:
// done, interrupted or not started.
void VBatchEngine::cancelBatch()
{
    ++batchNumber;   // plug-ins still loading for this batch queue nothing
    for (auto& [file, run] : runs)
    {
        if (! isOpen (file, run.fileId))
            continue;
        if (isFileDone (file, run))
        {
            fileDone (file, run);   // its last action ended, its notice is still on the way
            continue;
        }
        file->cancelActionsOf (this);
        // No document is left half-processed: it goes back to where the batch found it.
        summary.interrupted.add (file->getFileName());
        // Only recorded here, since a stopped action may still be running. applyPendingUndos makes
        // the move when none is left.
        pendingUndos[file] = { run.fileId, file->getBatchHistoryIndex() };
    }
    runs.clear();

    if (running)
    {
        for (int i = 0; i < engine.getNumFiles(); ++i)
            if (auto* file = engine.getFile (i); file != nullptr && file->getBatchState() == VAudioFile::batchPending
                                                 && file->getStatus() != statusLoadFailed)
                summary.notStarted.add (file->getFileName());
        // Cleared before finishBatch, so a reporter called from there finds the batch over and an
        // advance it causes returns at once.
        running = false;
        finishBatch (true);
    }
    applyPendingUndos();
    sendChangeMessage();
}

// Covers finished files as well as interrupted ones. A file that stood at history position 3 when
// its jobs started, and that the batch took to 5, goes back to 3. Files the batch never started
// hold -1 and are left alone.
void VBatchEngine::undoBatch()
{
    cancelBatch();
    for (int i = 0; i < engine.getNumFiles(); ++i)
        if (auto* file = engine.getFile (i))
            if (file->getBatchHistoryIndex() >= 0)
                pendingUndos[file] = { file->getIdentifier(), file->getBatchHistoryIndex() };
    applyPendingUndos();
}

void VBatchEngine::applyPendingUndos()
{
    for (auto it = pendingUndos.begin(); it != pendingUndos.end();)
    {
        auto* file = it->first;
        if (! isOpen (file, it->second.first))
        {
            it = pendingUndos.erase (it);
            continue;
        }
        // A stopped action still running would enter the history after the move: wait for it.
        if (file->getNumPendingActionsOf (this) > 0)
        {
            // The entry stays in the map, and audioEngineActionFinished comes back here after the
            // next action has ended.
            ++it;
            continue;
        }
        file->setHistoryIndex (it->second.second);   // "modified" follows the position
        it = pendingUndos.erase (it);
    }
    callSettledIfDone();
}

void VBatchEngine::whenSettled (std::function<void()> settled)
{
    if (settled == nullptr)
        return;
    // Stored first even if nothing is pending, so the immediate and the delayed call take the same
    // path through callSettledIfDone.
    settledCallbacks.push_back (std::move (settled));
    callSettledIfDone();
}

void VBatchEngine::callSettledIfDone()
{
    if (running || ! pendingUndos.empty() || settledCallbacks.empty())
        return;
    // The list is emptied before the calls because a callback may itself call whenSettled, which
    // would otherwise change the vector during the loop.
    auto callbacks = std::move (settledCallbacks);
    settledCallbacks.clear();
    for (auto& settled : callbacks)
        settled();
}

//==============================================================================
bool VBatchEngine::isOpen (VAudioFile* file, const juce::String& fileId) const
{
    // The order of the tests matters: file may point to a closed document, so the engine looks up
    // the pointer before getIdentifier uses it. The identifier then rules out a newer document at
    // the same address.
    return file != nullptr && engine.indexOfFile (file) >= 0 && file->getIdentifier() == fileId;
}

bool VBatchEngine::isRecordingInto (const VAudioFile* file) const
{
    // From the start asked for, before the take's first block enters the document.
    return file->getRecording() != nullptr || (engine.isRecording() && engine.getCurrentFile() == file);
}

void VBatchEngine::startJobsOnFile (VAudioFile* file)
{
    file->setBatchState (VAudioFile::batchRunning);
    // Must be read before queueJobs adds any action, as this is the position cancel and undo
    // return to.
    file->setBatchHistoryIndex (file->getHistoryIndex());

    const auto fileId = file->getIdentifier();
    startOrder.add (fileId);
    if (handlersSet.count (file) == 0 || handlersSet[file] != fileId)
    {
        handlersSet[file] = fileId;
        // The handler holds the list weakly, so one that outlives the batch engine finds nothing
        // to lock and does nothing. It captures name and identifier by value because it runs on a
        // pool thread.
        std::weak_ptr<ProblemList> list = collected;
        // A document reports a failed action before the action stops counting as pending, so the
        // file is marked failed by the time the batch finds it done.
        file->setErrorHandler ([list, name = file->getFileName(), fileId] (const juce::String&, const juce::String& message)
        {
            if (auto problemsList = list.lock())
            {
                const juce::ScopedLock sl (problemsList->lock);
                problemsList->lines.add (name + ": " + message);
                problemsList->failedFiles.insert (fileId);
            }
        });
    }

    auto& run = runs[file];
    // Resets an entry that may remain from a closed document at the same address, which would
    // otherwise pass on its job index.
    run = FileRun();
    run.fileId = fileId;
    peakInFlight = juce::jmax (peakInFlight, (int) runs.size());
    queueJobs (file, run);
}

// Can be entered more than once per file. With the jobs normalize, plug-in, export, the first call
// queues the normalize, requests the plug-in and stops with nextJob at 2. pluginReady then queues
// the plug-in's action and calls this again, which queues the export. That keeps the actions in
// list order.
void VBatchEngine::queueJobs (VAudioFile* file, FileRun& run)
{
    const VAudioFile::ScopedActionOwner owner (*file, this);
    while (run.nextJob < batchJobs.size() && ! run.waitingForPlugin)
    {
        // Advanced before the job is handled, so a later call resumes after it and failFile can
        // overwrite the index to end the loop.
        auto job = batchJobs[run.nextJob++];

        if (auto* exportJob = dynamic_cast<VExportBatchJob*> (job.get()))
            queueExport (*file, run, *exportJob);
        else if (auto* normalizeJob = dynamic_cast<VNormalizeBatchJob*> (job.get()))
        {
            // A target of zero or less makes the job queue nothing, without a problem being
            // reported. The sample type job treats its sample rate the same way.
            if (normalizeJob->targetMaximum > 0.0f)
                file->normalize (normalizeJob->channelIndependent, normalizeJob->removeDC, normalizeJob->targetMaximum);
        }
        else if (auto* sampleTypeJob = dynamic_cast<VSampleTypeBatchJob*> (job.get()))
        {
            if (sampleTypeJob->sampleRate > 0.0)
                file->convertSampleType (sampleTypeJob->sampleRate, sampleTypeJob->numChannels,
                                         sampleTypeJob->bitsPerSample, (VConversionQuality) sampleTypeJob->quality,
                                         (VDitherType) sampleTypeJob->dither);
        }
        else if (auto* processorJob = dynamic_cast<VProcessorBatchJob*> (job.get()))
            queueProcessor (*file, run, *processorJob);
    }
}

// For the base name "song" and the suffix "_mix" it tries "song_mix", then "song_mix (2)",
// "song_mix (3)" and so on, each with the extension the format gets. The taken set is needed
// because exports are only queued at this point: two open files with the same name would both find
// the first candidate missing on disk.
juce::File VBatchEngine::makeExportTarget (const juce::File& folder, const juce::String& baseName,
                                           const juce::String& suffix, int fileFormat,
                                           const std::set<juce::String>& taken)
{
    const VAudioFormatManager formats;
    for (int n = 1;; ++n)
    {
        const auto name = baseName + suffix + (n == 1 ? juce::String() : " (" + juce::String (n) + ")");
        // The export writes to this name: it is the one that must be free.
        const juce::File candidate (formats.getPathToWrite (folder.getChildFile (name).getFullPathName(), fileFormat));
        if (! candidate.exists() && taken.count (candidate.getFullPathName()) == 0)
            return candidate;
    }
}

void VBatchEngine::queueExport (VAudioFile& file, const FileRun& run, const VExportBatchJob& job)
{
    if (job.outputFormat.codec == codecNone)
        return;
    if (! job.outputFolder.isDirectory())
    {
        // Passing the identifier marks the file as failed, but unlike failFile this leaves nextJob
        // alone, so the jobs after the export still run.
        addProblem (file.getFileName() + ": "
                        + TRANS ("the export folder FOLDER does not exist.").replace ("FOLDER", job.outputFolder.getFullPathName().quoted()),
                    run.fileId);
        return;
    }

    auto format = job.outputFormat;
    // Zero bits means no depth was chosen. PCM and FLAC get the default, while other codecs keep
    // the zero.
    if (format.bitsPerSample == 0 && (format.codec == codecPCM || format.codec == codecFLAC))
        format.bitsPerSample = VExportBatchJob::defaultBitsPerSample;

    const auto target = makeExportTarget (job.outputFolder, file.getFileNameWithoutExtension(), job.fileSuffix,
                                          format.format, takenTargets);
    takenTargets.insert (target.getFullPathName());
    // Records what was asked for, not what was written; finishBatch checks which of these files
    // exist.
    exportTargets.add (target.getFullPathName());
    file.exportTo (target.getFullPathName(), format, (VConversionQuality) job.quality, (VDitherType) job.dither);
}

void VBatchEngine::queueProcessor (VAudioFile& file, FileRun& run, VProcessorBatchJob& job)
{
    if (job.processorIdentifier.isEmpty())
        return;

    // Without a state of its own the job takes "Last used" once and keeps it.
    if (job.settings.isEmpty())
    {
        const auto lastUsed = VProcessorPresets::getProcessorFolder (job.processorIdentifier, job.processorName)
                                  .getChildFile (juce::String (VProcessorPresets::lastUsedPresetName)
                                                 + VProcessorPresets::getPresetFileExtension());
        // Loads into the job itself, so the files that follow find settings present and use the
        // same state, even if the "Last used" preset changes meanwhile. If the preset doesn't
        // exist the settings stay empty and setState is skipped.
        if (lastUsed.existsAsFile())
            lastUsed.loadFileAsData (job.settings);
    }

    auto* factory = &processorFactory;
    if (job.isPlugin())
    {
        // The job's own plug-in, wherever the list now keeps it; one gone since Go fails the file.
        const auto plugin = job.pluginDescription != nullptr ? factory->findAvailablePlugin (*job.pluginDescription) : nullptr;
        if (plugin == nullptr)
        {
            failFile (file, run, job, describeUnavailable (*factory, job));
            return;
        }
        // Ends the loop in queueJobs and keeps isFileDone false while no action is pending.
        // Without it the file would count as done, or later jobs would overtake the plug-in.
        run.waitingForPlugin = true;
        juce::WeakReference<VBatchEngine> self (this);
        factory->createPluginInstance (plugin.get(),
            [self, filePtr = &file, fileId = run.fileId, number = batchNumber, weakJob = job.weakRef()]
            (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
            {
                // Always later, never inside the walk that asked for the plug-in.
                auto held = std::make_shared<std::unique_ptr<juce::AudioPluginInstance>> (std::move (instance));
                // The instance travels in a shared holder because callAsync takes a std::function,
                // which must be copyable, and a unique_ptr is not. If the batch engine is gone by
                // then, the holder deletes the instance.
                juce::MessageManager::callAsync ([self, filePtr, fileId, number, weakJob, held, error]
                {
                    if (auto* engineSelf = self.get())
                        engineSelf->pluginReady (filePtr, fileId, number, weakJob, std::move (*held), error);
                });
            });
        return;
    }

    auto processor = factory->createProcessor (job.processorIdentifier);
    if (processor == nullptr || processor->getProcessor() == nullptr)
        return;

    if (auto* internal = processor->getInternalProcessor(); internal != nullptr && ! internal->supportsBatchProcessing())
    {
        // insert reports true only the first time, so a job run over ten files gives one line. No
        // file identifier is passed: the skip is listed as a problem, but the files don't count as
        // failed.
        if (notedJobs.insert (job.getId()).second)
            addProblem (TRANS ("PROCESSOR does not support batch processing and was skipped.")
                            .replace ("PROCESSOR", TRANS (job.processorName)));
        return;
    }

    if (! job.settings.isEmpty())
        processor->setState (job.settings);
    file.process (processor.get(), {});
}

void VBatchEngine::pluginReady (VAudioFile* file, const juce::String& fileId, juce::uint32 number,
                                std::weak_ptr<VProcessorBatchJob> weakJob,
                                std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
{
    // A later batch, a cancel or a closed file make this completion stale.
    auto found = runs.find (file);
    // The pointer serves only as a map key until isOpen has confirmed it.
    if (number != batchNumber || found == runs.end() || ! isOpen (file, fileId) || found->second.fileId != fileId)
        return;

    auto& run = found->second;
    run.waitingForPlugin = false;
    auto job = weakJob.lock();
    // The batch's own list holds the job until the batch ends.
    if (instance == nullptr && job != nullptr)
        failFile (*file, run, *job, TRANS ("the plug-in did not load (REASON).").replace ("REASON", error));
    else if (job != nullptr)
    {
        // The name has to be read before release() below, which leaves instance null.
        const auto identifier = VAudioProcessorFactory::getExternalIdentifier (instance->getName());
        VAudioProcessor::Ptr processor (new VAudioProcessor (instance.release(), identifier));
        if (! job->settings.isEmpty())
            processor->setState (job->settings);
        // The owner tag set in queueJobs ended with that call. Without a new one this action would
        // not be counted by isFileDone nor stopped by a cancel.
        const VAudioFile::ScopedActionOwner owner (*file, this);
        file->process (processor.get(), {});
    }

    // After failFile the index is already at the end, so this queues nothing. The advance that
    // follows is then what completes the file, since no further action notice may come for it.
    queueJobs (file, run);
    advance();
}

void VBatchEngine::failFile (VAudioFile& file, FileRun& run, const VProcessorBatchJob& job, const juce::String& reason)
{
    // Skips the jobs not yet queued. Actions queued before the failed job still run, and the file
    // is done when they have ended.
    run.nextJob = batchJobs.size();
    addProblem (describeFailure (file.getFileName(), job, reason), run.fileId);
}

juce::String VBatchEngine::describeFailure (const juce::String& fileName, const VBatchJob& job, const juce::String& reason)
{
    return TRANS ("FILE: JOB failed, the jobs after it did not run: REASON")
        .replace ("FILE", fileName)
        .replace ("JOB", job.getDisplayText())
        .replace ("REASON", reason);
}

bool VBatchEngine::isFileDone (VAudioFile* file, const FileRun& run) const
{
    // All three parts are needed: the pending count alone is also zero while a plug-in loads.
    return run.nextJob >= batchJobs.size() && ! run.waitingForPlugin && file->getNumPendingActionsOf (this) == 0;
}

void VBatchEngine::fileDone (VAudioFile* file, const FileRun& run)
{
    // A failed file is marked done too, so the batch doesn't wait for it; it is only left out of
    // the completed names. Callers drop the run afterwards, or the name would be added twice.
    file->setBatchState (VAudioFile::batchDone);
    if (! hasFailed (run.fileId))
        summary.completed.add (file->getFileName());
}

//==============================================================================
void VBatchEngine::advance()
{
    // Notices also arrive when no batch is running, so calling this at any time must be harmless.
    if (! running)
        return;

    for (auto it = runs.begin(); it != runs.end();)
    {
        auto* file = it->first;
        if (! isOpen (file, it->second.fileId))
        {
            // A closed file leaves without an entry among the completed or interrupted names.
            it = runs.erase (it);   // closed during the batch
            continue;
        }
        if (isFileDone (file, it->second))
        {
            fileDone (file, it->second);
            it = runs.erase (it);
            continue;
        }
        ++it;
    }

    // Runs after the loop above so that places freed by finished files are filled in the same
    // pass.
    startReadyFiles();

    if (! runs.empty())
        return;

    // A file that is still loading or busy joins when it is ready; one whose load failed never will.
    for (int i = 0; i < engine.getNumFiles(); ++i)
        if (auto* file = engine.getFile (i))
            if (file->getBatchState() == VAudioFile::batchPending && file->getStatus() != statusLoadFailed)
                return;

    running = false;
    finishBatch (false);
    sendChangeMessage();
}

void VBatchEngine::startReadyFiles()
{
    // The size of runs is read again on each pass, so with a limit of 4 and 3 files running one
    // more starts, and a file that is done at once gives its place to the next.
    for (int i = 0; i < engine.getNumFiles() && (int) runs.size() < maxConcurrentFiles; ++i)
    {
        auto* file = engine.getFile (i);
        if (file == nullptr || file->getBatchState() != VAudioFile::batchPending || file->getStatus() != statusReady
            || isRecordingInto (file))
            continue;

        startJobsOnFile (file);
        // A file for which no job queued anything is done at once.
        auto found = runs.find (file);
        // No action notice would come for such a file, so its run has to be removed here.
        if (found != runs.end() && isFileDone (file, found->second))
        {
            fileDone (file, found->second);
            runs.erase (found);
        }
    }
}

void VBatchEngine::finishBatch (bool cancelled)
{
    {
        const juce::ScopedLock sl (collected->lock);
        // Copied under the lock because error handlers append to the same list from pool threads.
        problems.addArray (collected->lines);
        collected->lines.clear();
    }
    releaseErrorHandlers();

    summary.cancelled = cancelled;
    summary.failed = problems;
    summary.written.clear();
    // A queued export may have failed or been cancelled, so only targets found on disk are listed
    // as written.
    for (const auto& target : exportTargets)
        if (juce::File (target).existsAsFile())
            summary.written.add (target);
    if (summaryReporter)
    {
        summaryReporter (summary);
        return;
    }

    if (problems.isEmpty())
        return;
    if (problemReporter)
        problemReporter (problems);
    else
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                          TRANS ("The batch ended with these problems:") + "\n\n" + problems.joinIntoString ("\n"));
}

void VBatchEngine::addProblem (const juce::String& problem, const juce::String& failedFileId)
{
    const juce::ScopedLock sl (collected->lock);
    collected->lines.add (problem);
    if (failedFileId.isNotEmpty())
        collected->failedFiles.insert (failedFileId);
}

bool VBatchEngine::hasFailed (const juce::String& fileId) const
{
    const juce::ScopedLock sl (collected->lock);
    return collected->failedFiles.count (fileId) > 0;
}

void VBatchEngine::releaseErrorHandlers()
{
    // A closed document is skipped, as its pointer may no longer be used.
    for (auto& [file, fileId] : handlersSet)
        if (isOpen (file, fileId))
            file->setErrorHandler (nullptr);
    handlersSet.clear();
}

//==============================================================================
void VBatchEngine::audioEngineActionFinished (VAudioFile*)
{
    // Undos come first: the action that just ended may be the stopped one a file was waiting for.
    // This applies after a cancel as well, when advance does nothing.
    applyPendingUndos();
    advance();
}

void VBatchEngine::audioEngineFileLoaded (VAudioFile*)
{
    advance();
    sendChangeMessage();   // the batch view lists the files a batch would run on
}

void VBatchEngine::audioEngineFileStatusChanged (VAudioFile*)
{
    // A pending file that was loading or busy may have become ready, or its load may have failed,
    // which can end a batch waiting only for it.
    advance();
}

void VBatchEngine::audioEngineRecordStateChanged()
{
    advance();   // a take has ended: its document's turn may have come
}

void VBatchEngine::audioEngineFilesChanged()
{
    // Closing a file may free a place or remove the last one the batch was waiting for.
    advance();
    sendChangeMessage();
}
