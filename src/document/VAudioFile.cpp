#include "document/VAudioFile.h"
#include "document/VPropertyNames.h"

#include "document/VAudioFileHost.h"
#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/actions/VExportAction.h"
#include "document/actions/VLoadAction.h"
#include "document/actions/VNewAction.h"
#include "document/actions/VRecordAction.h"
#include "document/actions/VSampleTypeConvertAction.h"
#include "document/actions/VSaveAction.h"
#include "document/settings/VLogger.h"
#include "platform/VPlatform.h"
#include "platform/VPoolShutdown.h"

#include <cmath>

namespace
{
/** The frame at rateAfter that stands at the same time as frame does at rateBefore; the frame
    itself when either rate is unknown. */
juce::int64 atRate (juce::int64 frame, int rateBefore, int rateAfter) noexcept
{
    return rateBefore > 0 && rateAfter > 0 ? (juce::int64) std::llround ((double) frame * rateAfter / rateBefore) : frame;
}
} // namespace

bool VAudioFile::isUsableFormat (double sampleRate, int numChannels) noexcept
{
    return VAudioFormatLimits::isValidSampleRate (sampleRate) && VAudioFormatLimits::isValidChannelCount (numChannels);
}

VAudioFile::VAudioFile (const juce::String& filePath)
    : path (filePath),
      pool (std::make_unique<juce::ThreadPool> (1)),
      cacheMap (std::make_unique<VCacheMap>())
{
}

VAudioFile::~VAudioFile()
{
    cancelPendingUpdate();

    // Stop the running action and wait for it however long it takes: killing the thread could
    // leave a cache lock held. Actions test the stop flag between blocks.
    cancelAllActions();
    pool->removeAllJobs (true, -1);
    stopPoolThreadsWithoutKilling (*pool);
    pool.reset();
    cancelPendingUpdate();

    {
        const juce::ScopedLock cl (closeListenerLock());
        const auto listeners = closeListeners;
        closeListeners.clear();
        for (auto* listener : listeners)
            listener->audioFileClosing (*this);
    }

    const juce::ScopedLock sl (stateLock);
    cancelled.clear();
    history.clear();
    queued.clear();
    cacheMap.reset();
}

juce::AudioPlayHead* VAudioFile::getHostPlayHead() const
{
    auto* owner = host.load();
    return owner != nullptr ? owner->getPlayHead() : nullptr;
}

//==============================================================================
juce::CriticalSection& VAudioFile::closeListenerLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void VAudioFile::addCloseListener (CloseListener* listener)
{
    const juce::ScopedLock cl (closeListenerLock());
    if (listener != nullptr)
        closeListeners.addIfNotAlreadyThere (listener);
}

void VAudioFile::removeCloseListener (CloseListener* listener)
{
    const juce::ScopedLock cl (closeListenerLock());
    closeListeners.removeAllInstancesOf (listener);
}

void VAudioFile::bindCloseListener (CloseListener& listener, VAudioFile*& bound, VAudioFile* file,
                                    juce::CriticalSection& ownerLock)
{
    const juce::ScopedLock cl (closeListenerLock());
    if (file == bound)
        return;
    if (bound != nullptr)
        bound->removeCloseListener (&listener);
    if (file != nullptr)
        file->addCloseListener (&listener);
    const juce::ScopedLock sl (ownerLock);
    bound = file;
}

//==============================================================================
juce::String VAudioFile::getFilePath() const
{
    const juce::ScopedLock sl (stateLock);
    return path;
}

void VAudioFile::setFilePath (const juce::String& newPath)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (newPath == path)
            return;
        path = newPath;
        displayName = juce::File (newPath).getFileNameWithoutExtension();
    }
    sendChangeMessage (VPropertyNames::status);
}

void VAudioFile::setDisplayName (const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    displayName = name;
}

juce::String VAudioFile::getDisplayName() const
{
    const juce::ScopedLock sl (stateLock);
    return displayName;
}

bool VAudioFile::hasUsablePath() const
{
    const auto p = getFilePath();
    return p.isNotEmpty() && juce::File::isAbsolutePath (p) && juce::File (p).existsAsFile();
}

juce::String VAudioFile::getFileName (bool markModified) const
{
    auto name = hasUsablePath() ? juce::File (getFilePath()).getFileName() : getDisplayName();
    if (markModified && isModified())
        name << "*";
    return name;
}

juce::String VAudioFile::getFileNameWithoutExtension() const
{
    return hasUsablePath() ? juce::File (getFilePath()).getFileNameWithoutExtension() : getDisplayName();
}

juce::String VAudioFile::getIdentifier() const
{
    return identifier.toString();   // 32 lower-case hex digits
}

juce::String VAudioFile::makeCacheName()
{
    return getIdentifier() + "_" + juce::String (cacheCounter++);
}

VAudioFileInfo VAudioFile::getInfo() const
{
    const juce::ScopedLock sl (stateLock);
    return info;
}

void VAudioFile::setInfo (const VAudioFileInfo& newInfo)
{
    const juce::ScopedLock sl (stateLock);
    info = newInfo;
}

int VAudioFile::getNumChannels() const { return getInfo().numChannels; }
int VAudioFile::getSampleRate() const { return getInfo().sampleRate; }

juce::AudioChannelSet VAudioFile::getChannelSet() const
{
    switch (const int channels = getNumChannels())
    {
        case 0: return juce::AudioChannelSet::disabled();
        case 1: return juce::AudioChannelSet::mono();
        case 2: return juce::AudioChannelSet::stereo();
        case 6: return juce::AudioChannelSet::create5point1();
        case 8: return juce::AudioChannelSet::create7point1();
        default: return juce::AudioChannelSet::discreteChannels (channels);
    }
}

VAudioFileTags VAudioFile::getTags() const
{
    const juce::ScopedLock sl (stateLock);
    return tags;
}

void VAudioFile::setTags (const VAudioFileTags& newTags)
{
    const juce::ScopedLock sl (stateLock);
    tags = newTags;
}

void VAudioFile::changeTags (const VAudioFileTags& newTags)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (tags == newTags)
            return;
        tags = newTags;
        tagsChanged = true;
        updateModified();
    }
    sendChangeMessage (VPropertyNames::status);
}

//==============================================================================
void VAudioFile::setStatus (VFileStatus newStatus)
{
    if (status.exchange (newStatus) == newStatus)
        return;
    VLogger::log (false, "status changed to: " + juce::String (newStatus) + " file: " + getFilePath());
    sendChangeMessage (VPropertyNames::status);
}

void VAudioFile::setProgress (float newProgress)
{
    const float old = progress.exchange (newProgress);
    if (old == newProgress)   // a NaN never equals, so it is always announced
        return;
    sendChangeMessage (VPropertyNames::progress);
}

juce::ThreadPoolJob* VAudioFile::getCurrentJob() const
{
    return pool != nullptr ? pool->getJob (0) : nullptr;
}

juce::String VAudioFile::getCurrentJobName() const
{
    // Read under the pool's lock: a job that deletes itself may go at any moment.
    const auto names = pool != nullptr ? pool->getNamesOfAllJobs (false) : juce::StringArray();
    return names.isEmpty() ? juce::String ("Progress") : names[0];
}

bool VAudioFile::hasPendingActions() const
{
    return pool != nullptr && pool->getNumJobs() > 0;
}

//==============================================================================
void VAudioFile::deleteFinishedCancelledActions()
{
    const juce::ScopedLock sl (stateLock);
    // A stopped action sits in this list before its job has quite returned; keep it until then.
    for (int i = cancelled.size(); --i >= 0;)
        if (! pool->contains (cancelled.getUnchecked (i)))
            cancelled.remove (i);
}

void VAudioFile::addAction (std::unique_ptr<VAction> action)
{
    if (action == nullptr)
        return;

    prepareForAction();
    deleteFinishedCancelledActions();
    const bool entersHistory = action->shouldAddToHistory();
    action->setOwnerTag (actionOwner);
    auto* job = action.release();
    {
        const juce::ScopedLock sl (stateLock);
        if (entersHistory)
            queued.add (job);
        if (actionOwner != nullptr)
            ownedPending.add (job);
        if (job->getType() == actionSave)
            pendingSaves.add (job);
    }
    pool->addJob (job, ! entersHistory);
}

void VAudioFile::load()
{
    if (getStatus() != statusNew)
        return;
    if (getFilePath().isNotEmpty())
        addAction (std::unique_ptr<VAction> (new VLoadAction (this)));
    else
        addAction (std::unique_ptr<VAction> (new VNewAction (this)));
}

bool VAudioFile::save (bool shouldCloseAfterSave)
{
    if (! hasUsablePath())
    {
        sendChangeMessage (VPropertyNames::saveAs);
        return false;
    }

    {
        const juce::ScopedLock sl (stateLock);
        closeAfterSave = shouldCloseAfterSave;
    }
    addAction (std::unique_ptr<VAction> (new VSaveAction (this, getInfo(), getFilePath())));
    return true;
}

void VAudioFile::saveAs (const juce::String& newPath, const VAudioFileInfo& format, VConversionQuality quality,
                         VDitherType dither, bool shouldCloseAfterSave)
{
    const auto current = getInfo();
    if (format.sampleRate != current.sampleRate || format.numChannels != current.numChannels || dither != ditherOff)
        convertSampleType (format.sampleRate, format.numChannels, format.bitsPerSample, quality, dither);

    {
        const juce::ScopedLock sl (stateLock);
        closeAfterSave = shouldCloseAfterSave;
    }
    const auto path = VAudioFormatManager().getPathToWrite (newPath, format.format);
    addAction (std::unique_ptr<VAction> (new VSaveAction (this, format.keepingEncodingOf (current), path)));

    if (auto* owner = host.load())
        owner->addRecentFile (path);
}

void VAudioFile::convertSampleType (double sampleRate, int numChannels, int bitsPerSample, VConversionQuality quality,
                                    VDitherType dither)
{
    addAction (std::unique_ptr<VAction> (new VSampleTypeConvertAction (this, sampleRate, numChannels, bitsPerSample, quality, dither)));
}

juce::String VAudioFile::getLoadFailure() const
{
    const juce::ScopedLock sl (stateLock);
    return loadFailure;
}

void VAudioFile::setLoadFailure (const juce::String& reason)
{
    const juce::ScopedLock sl (stateLock);
    loadFailure = reason;
}

bool VAudioFile::isCloseAfterSavePending() const
{
    const juce::ScopedLock sl (stateLock);
    return closeAfterSave;
}

void VAudioFile::setErrorHandler (ErrorHandler handler)
{
    errors.setHandler (std::move (handler));
}

void VAudioFile::reportError (const juce::String& title, const juce::String& message)
{
    if (errors.deliver (title, message))
        return;
    if (auto* owner = host.load())
        owner->reportError (title, message);
    else
        VErrorFunnel::showWarningBox (title, message);
}

void VAudioFile::cancelAllActions()
{
    if (pool == nullptr)
        return;

    // The running job is told to stop; waiting ones are taken off the queue and never run.
    pool->removeAllJobs (true, 0);
    forgetJobsTakenOff();
}

void VAudioFile::forgetJobsTakenOff()
{
    // An action leaves the pool only after actionFinished has taken it off these lists, so one
    // still listed but gone from the pool was taken off the queue and never runs (one outside the
    // history is deleted by now: only its address is compared).
    const auto takenOff = [this] (VAction* action) { return ! pool->contains (action); };
    bool closeNow = false, saveTakenOff = false;
    {
        const juce::ScopedLock sl (stateLock);
        ownedPending.removeIf (takenOff);
        for (int i = queued.size(); --i >= 0;)
        {
            auto* action = queued.getUnchecked (i);
            if (! takenOff (action))
                continue;   // waiting or running: it reports itself through actionFinished
            queued.remove (i, false);
            cancelled.add (action);
            closeNow = closeNow || history.isEmpty();
        }
        saveTakenOff = pendingSaves.removeIf (takenOff) > 0;
        // As for a save that was stopped: a close waiting on it must not wait for ever.
        if (saveTakenOff)
            closeAfterSave = false;
    }
    if (closeNow)
        triggerAsyncUpdate();
    // It never finishes: whoever waits for its end hears it now.
    if (saveTakenOff)
        sendChangeMessage (VPropertyNames::action);
    // Actions taken off the queue never finish; a running one resumes playback when it returns.
    if (pool->getNumJobs() == 0)
        resumePlayback();
}

VAudioFile::ScopedActionOwner::ScopedActionOwner (VAudioFile& f, const void* owner)
    : file (f), previous (f.actionOwner)
{
    file.actionOwner = owner;
}

VAudioFile::ScopedActionOwner::~ScopedActionOwner()
{
    file.actionOwner = previous;
}

int VAudioFile::getNumPendingActionsOf (const void* owner) const
{
    const juce::ScopedLock sl (stateLock);
    int count = 0;
    for (auto* action : ownedPending)
        if (action->getOwnerTag() == owner)
            ++count;
    return count;
}

void VAudioFile::cancelActionsOf (const void* owner)
{
    if (pool == nullptr || owner == nullptr)
        return;

    {
        // Under the document's lock no tagged action can finish (and be deleted by the pool)
        // between finding it and stopping it; the pool never waits for this lock.
        const juce::ScopedLock sl (stateLock);
        for (auto* action : ownedPending)
            if (action->getOwnerTag() == owner)
                pool->removeJob (action, true, 0);   // a running one stops between blocks
    }
    forgetJobsTakenOff();
}

void VAudioFile::exportTo (const juce::String& path, const VAudioFileInfo& format, VConversionQuality quality,
                           VDitherType dither)
{
    addAction (std::make_unique<VExportAction> (this, format.keepingEncodingOf (getInfo()),
                                                VAudioFormatManager().getPathToWrite (path, format.format), quality, dither));
}

//==============================================================================
void VAudioFile::actionFinished (VAction* action)
{
    // The failure is told before the action stops counting as pending: whoever then finds the
    // document's work done (a batch that ends) has it already.
    const bool failed = action->hasFailed();
    if (failed)
        reportError (action->getType() == actionSave || action->getType() == actionExport ? TRANS (errorTitle) : juce::String (VPlatform::makerName),
                     action->getFailureMessage().isNotEmpty() ? action->getFailureMessage()
                                                              : TRANS ("NAME failed.").replace ("NAME", TRANS (action->getJobName())));
    if (actionEndingHook)
        actionEndingHook (*action);

    bool closeNow = false;
    {
        const juce::ScopedLock sl (stateLock);
        const bool owned = queued.contains (action), stopped = action->shouldExit();
        queued.removeObject (action, false);
        ownedPending.removeFirstMatchingValue (action);
        pendingSaves.removeFirstMatchingValue (action);

        if (stopped || failed)
        {
            if (owned)
                cancelled.add (action);
            // A close waiting on this save must not wait for ever: the document stays open.
            if (action->getType() == actionSave)
                closeAfterSave = false;
            // A document whose first load or new was stopped or failed never had content: it
            // closes, so no list keeps an entry that can never be shown or edited.
            if (history.isEmpty())
                closeNow = true;
        }
        else
        {
            const auto kind = action->getType();
            if (owned)
            {
                // The entry the step was made on keeps the selection it was made on.
                if (auto* previous = history[historyIndex])
                    previous->setSavedSelection (selection);
                while (history.size() > historyIndex + 1)
                {
                    if (history.getLast() == savedEntry)
                        savedEntry = nullptr;   // the file holds a state no step reaches any more
                    history.removeLast();
                }
                // A whole-file step keeps the selection it was made on, at the rate it leaves.
                if (kind == actionProcess && action->isWholeFile())
                {
                    const int rateBefore = info.sampleRate, rateAfter = action->getFormatAfter().sampleRate;
                    action->setSavedSelection ({ atRate (selection.getStart(), rateBefore, rateAfter),
                                                 atRate (selection.getEnd(), rateBefore, rateAfter) });
                }
                history.add (action);
                historyIndex = history.size() - 1;
            }
            else
            {
                info = action->getFormatAfter();
            }

            if (kind == actionSave)
                describeSavedFileInHistory();

            // Only a completed load, new or save makes the document match its file.
            if (kind == actionLoad || kind == actionSave)
            {
                savedEntry = history[historyIndex];
                tagsChanged = false;
            }
            updateModified();

            if (owned)
                updateFromHistory();

            // The document closes next: what the save stopped does not play again meanwhile.
            if (kind == actionSave && closeAfterSave)
            {
                closeNow = true;
                wasPlaying = false;
            }
        }
    }

    if (closeNow)
        triggerAsyncUpdate();
    if (getStatus() != statusLoadFailed)
        setStatus (statusReady);
    sendChangeMessage (VPropertyNames::action);
    // A copy, a failed or a stopped action never rebuilds, which resumes the others.
    resumePlayback();
}

juce::Range<int> VAudioFile::entriesSharingSavedDepth() const
{
    // The saved entry's audio is that of every entry up to the nearest conversion either side.
    int first = historyIndex, last = historyIndex;
    while (first > 0 && ! history[first]->convertsSampleType())
        --first;
    while (last + 1 < history.size() && ! history[last + 1]->convertsSampleType())
        ++last;
    return { first, last + 1 };
}

void VAudioFile::describeSavedFileInHistory()
{
    // What a save wrote describes the file whichever entry is current: undo and redo keep its
    // format, codec and bit rate, and take the audio's rate and channels from the history. The
    // depth it wrote goes to the entries sharing the saved audio; past a conversion, an entry
    // keeps the depth of its own audio.
    // So does the bit rate: an entry at another sample rate keeps how its own audio is encoded
    // when the codec stays, and otherwise takes the saved rate as its sample rate offers it.
    const auto savedDepth = entriesSharingSavedDepth();
    const VAudioFormatManager formats;
    for (int i = 0; i < history.size(); ++i)
    {
        auto format = history[i]->getFormatAfter();
        const auto own = format;
        format.takeFileDescriptionFrom (info, savedDepth.contains (i));
        if (format.sampleRate != info.sampleRate && format.bitRate > 0 && formats.codecHasBitRate (format.codec))
        {
            if (own.codec == info.codec && own.bitRate > 0)
                format.takeEncodingFrom (own);
            else
            {
                format.bitRate = formats.getNearestBitRate (format.codec, format.sampleRate, format.bitRate);
                format.minimumBitRate = 0;
            }
        }
        history[i]->setFormatAfter (format);
    }
}

juce::Array<VAction*> VAudioFile::getHistoryArray() const
{
    juce::Array<VAction*> entries;
    for (auto* entry : history)
        entries.add (entry);
    return entries;
}

void VAudioFile::updateModified()
{
    modified = tagsChanged || history[historyIndex] != savedEntry;
}

void VAudioFile::updateFromHistory()
{
    const juce::ScopedLock sl (stateLock);
    auto* entry = history[historyIndex];
    if (entry == nullptr)
        return;

    const int rateBefore = info.sampleRate;
    // The entry gives the audio's rate, channels and depth. The file's format, codec and bit rate
    // are in every entry as the last save wrote them (describeSavedFileInHistory, which gives the
    // saved depth only to the entries sharing the saved audio); an entry made later took them from
    // the document, a conversion with its own depth.
    info = entry->getFormatAfter();
    cacheMap->rebuild (getHistoryArray(), historyIndex, info.numChannels);

    // Positions are frames: across a change of rate they are scaled so that they keep their time.
    if (rateBefore > 0 && info.sampleRate > 0 && rateBefore != info.sampleRate)
        setPlayHead (atRate (playHead.load(), rateBefore, info.sampleRate), true);

    // What the entry leaves selected once it is done or redone (an undo then brings back the
    // selection the undone step was made on, see setHistoryIndex).
    switch (entry->getType())
    {
        case actionProcess:
        case actionInsert:
            // A whole-file step (normalise, conversion) shows the selection stored with it, at
            // first the one it was made on (see actionFinished).
            setSelection (entry->isWholeFile() ? entry->getSavedSelection() : entry->getRange(), true);
            break;
        case actionRemove:
            // The entry's range reaches a crossfade's length before the removed frames; its
            // cache is that crossfade, twice as long, and the cut joins at its middle.
            setSelection ({ 0, 0 }, true);
            setPlayHead (entry->getRange().getStart() + entry->getOutputCache().getNumFrames() / 2, true);
            break;
        default:
            setSelection (entry->getSavedSelection(), true);
            break;
    }

    // Whatever made the document shorter (an undone take or paste, a cut, a faster tempo), the
    // play head stays inside it. A recording only lengthens it, and its callback moves the head.
    if (recording.load() == nullptr && playHead.load() > juce::jmax ((juce::int64) 0, getLength() - 1))
        setPlayHead (playHead.load(), true);

    sendChangeMessage (VPropertyNames::data);
    resumePlayback();
}

bool VAudioFile::undo()
{
    return setHistoryIndex (getHistoryIndex() - 1);
}

bool VAudioFile::redo()
{
    return setHistoryIndex (getHistoryIndex() + 1);
}

bool VAudioFile::setHistoryIndex (int index)
{
    auto isValid = [this, index] { return index >= 0 && index < history.size(); };
    {
        const juce::ScopedLock sl (stateLock);
        if (! isValid())
            return false;
    }
    prepareForAction();

    const juce::ScopedLock sl (stateLock);
    if (! isValid())   // an action finished meanwhile and cut the redo entries
        return false;
    // An entry with a step after it keeps the selection that step was made on (setSelection
    // leaves it alone): stepping back over the step brings it back.
    const bool back = index < historyIndex;
    historyIndex = index;
    updateModified();
    updateFromHistory();
    if (back)
        setSelection (history[index]->getSavedSelection(), true);
    return true;
}

bool VAudioFile::canUndo() const { const juce::ScopedLock sl (stateLock); return historyIndex > 0; }
bool VAudioFile::canRedo() const { const juce::ScopedLock sl (stateLock); return historyIndex < history.size() - 1; }
int VAudioFile::getHistoryIndex() const { const juce::ScopedLock sl (stateLock); return historyIndex; }
int VAudioFile::getNumHistoryEntries() const { const juce::ScopedLock sl (stateLock); return history.size(); }
VAction* VAudioFile::getHistoryEntry (int index) const { const juce::ScopedLock sl (stateLock); return history[index]; }
VAction* VAudioFile::getCurrentAction() const { const juce::ScopedLock sl (stateLock); return history[historyIndex]; }
int VAudioFile::getNewestActionType() const
{
    const juce::ScopedLock sl (stateLock);
    return history.isEmpty() ? -1 : (int) history.getLast()->getType();
}

int VAudioFile::getNumCancelledActions() const { const juce::ScopedLock sl (stateLock); return cancelled.size(); }

//==============================================================================
void VAudioFile::setSelection (juce::Range<juce::int64> range, bool isUpdate)
{
    auto start = range.getStart(), end = range.getEnd();
    const auto length = getLength();
    if (start < 0)
    {
        start = 0;
        end = juce::jmax ((juce::int64) 0, end);
    }
    if (end > length)
    {
        end = length;
        start = juce::jmin (start, length);
    }
    const juce::Range<juce::int64> clamped (start, end);

    {
        const juce::ScopedLock sl (stateLock);
        // The newest entry keeps the last selection, which the next step is made on (actionFinished
        // stores it once more then); an entry with steps after it keeps the one the next step was
        // made on, whatever is selected while it is current. There is no entry before the first.
        if (historyIndex == history.size() - 1)
            if (auto* entry = history[historyIndex])
                entry->setSavedSelection (clamped);
        if (clamped == selection)
            return;
        selection = clamped;
        selectionVersion.fetch_add (1, std::memory_order_acq_rel);
        selectionStartCopy.store (clamped.getStart(), std::memory_order_relaxed);
        selectionEndCopy.store (clamped.getEnd(), std::memory_order_relaxed);
        selectionVersion.fetch_add (1, std::memory_order_release);
    }
    sendChangeMessage (isUpdate ? VPropertyNames::selectionUpdate : VPropertyNames::selection);

    if (! isUpdate)
        if (auto* owner = host.load())
            owner->selectionChanged (*this, clamped);
}

juce::Range<juce::int64> VAudioFile::getSelection() const
{
    const juce::ScopedLock sl (stateLock);
    return selection;
}

juce::Range<juce::int64> VAudioFile::getSelectionWithoutLocking() const noexcept
{
    for (;;)
    {
        const auto before = selectionVersion.load (std::memory_order_acquire);
        const auto start = selectionStartCopy.load (std::memory_order_relaxed);
        const auto end = selectionEndCopy.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        if ((before & 1u) == 0 && selectionVersion.load (std::memory_order_relaxed) == before)
            return { start, end };
    }
}

void VAudioFile::setViewRange (juce::Range<juce::int64> range, bool isUpdate)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (range == viewRange)
            return;
        viewRange = range;
    }
    sendChangeMessage (isUpdate ? VPropertyNames::viewUpdate : VPropertyNames::view);
}

juce::Range<juce::int64> VAudioFile::getViewRange() const
{
    const juce::ScopedLock sl (stateLock);
    return viewRange;
}

void VAudioFile::setPlayHead (juce::int64 position, bool notify)
{
    const auto length = getLength();
    if (position >= length)
        position = length - 1;
    if (position < 0)
        position = 0;
    playHead = position;
    if (notify)
        sendChangeMessage (VPropertyNames::playHead);
}

bool VAudioFile::isLooping() const
{
    return loop && ! getEditRange().isEmpty();
}

juce::Range<juce::int64> VAudioFile::getEditRange() const
{
    const auto current = getSelection();
    if (! current.isEmpty())
        return current;
    return { 0, juce::jmax ((juce::int64) 0, getLength()) };
}

juce::int64 VAudioFile::getLength() const
{
    return cacheMap != nullptr ? cacheMap->getLength() : 0;
}

juce::int64 VAudioFile::getLengthWithoutLocking() const noexcept
{
    return cacheMap != nullptr ? cacheMap->getLengthWithoutLocking() : 0;
}

juce::int64 VAudioFile::readFrames (juce::AudioBuffer<float>& buffer, juce::int64 position)
{
    return cacheMap->readSamples (buffer, position);
}

VAudioFile::ShownLayout VAudioFile::getShownLayout() const
{
    const juce::ScopedLock ml (cacheMap->getLock());
    ShownLayout layout;
    layout.unwritten = cacheMap->getUnwrittenTake();
    layout.length = cacheMap->getLength() + layout.unwritten.getLength();
    return layout;
}

VAudioFile::ShownLayout VAudioFile::readShownFrames (juce::AudioBuffer<float>& buffer, juce::int64 position)
{
    // The layout and the read under one lock: a rebuild takes in written input under it.
    const juce::ScopedLock ml (cacheMap->getLock());
    const auto layout = getShownLayout();
    const auto gap = layout.unwritten;
    if (gap.isEmpty())
    {
        cacheMap->readSamples (buffer, position);
        return layout;
    }
    const auto end = position + buffer.getNumSamples();
    const auto readPart = [&] (juce::int64 from, juce::int64 to, juce::int64 source)
    {
        if (from >= to)
            return;
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), (int) (from - position),
                                       (int) (to - from));
        cacheMap->readSamples (part, source);
    };
    readPart (position, juce::jmin (end, gap.getStart()), position);
    const auto after = juce::jmax (position, gap.getEnd());
    readPart (after, end, after - gap.getLength());
    return layout;
}

juce::int64 VAudioFile::getNumPeaks() const
{
    return cacheMap->getNumPeaks();
}

VPeak VAudioFile::getPeak (juce::int64 entry, int channel) const
{
    return cacheMap->getPeak (entry, channel);
}

juce::int64 VAudioFile::getSamples (juce::AudioBuffer<float>& buffer, juce::int64 position,
                                    juce::int64* nextPosition, bool shouldLoop, juce::Range<juce::int64>* loopedInside)
{
    juce::int64 missing = 0;
    const auto framesRead = readRange (buffer, position, nextPosition, shouldLoop, missing, loopedInside);

    // Playback goes on with silence there; the user hears why once per document.
    if (missing > 0 && ! missingAudioReported.exchange (true))
        reportError (TRANS (errorTitle), TRANS ("Part of the audio of \"NAME\" is no longer available: its cache files "
                                        "were removed or cut short. That part plays as silence, and saving or "
                                        "editing it will fail.").replace ("NAME", getFileName()));
    return framesRead;
}

bool VAudioFile::readSamplesForEdit (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64* framesRead)
{
    juce::int64 missing = 0;
    const auto placed = readRange (buffer, position, nullptr, false, missing);
    if (framesRead != nullptr)
        *framesRead = placed;
    return missing == 0;
}

juce::String VAudioFile::getMissingAudioMessage() const
{
    return TRANS ("Part of the audio of \"NAME\" is no longer available: its cache files were removed or cut "
                  "short. Nothing was changed.").replace ("NAME", getFileName());
}

juce::int64 VAudioFile::readRange (juce::AudioBuffer<float>& buffer, juce::int64 position,
                                   juce::int64* nextPosition, bool shouldLoop, juce::int64& framesMissing,
                                   juce::Range<juce::int64>* loopedInside)
{
    const juce::int64 n = buffer.getNumSamples();
    const auto editRange = getEditRange();
    const auto ls = editRange.getStart(), le = editRange.getEnd();
    const bool wraps = shouldLoop && loop && le > ls && position <= le;
    if (loopedInside != nullptr)
        *loopedInside = wraps ? editRange : juce::Range<juce::int64>();

    auto readInto = [this, &buffer, &framesMissing] (juce::int64 from, juce::int64 offset, juce::int64 count) -> juce::int64
    {
        count = juce::jmin (count, (juce::int64) buffer.getNumSamples() - offset);
        if (count <= 0)
            return 0;
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), (int) offset, (int) count);
        return cacheMap->readSamples (part, from, &framesMissing);
    };

    if (wraps && le < position + n)
    {
        const auto loopLength = le - ls;
        const auto wraps = (position + n - le) / loopLength;
        const auto rest = (position + n - le) % loopLength;
        juce::int64 offset = 0;
        if (le - position >= 1)
            offset = readInto (position, 0, le - position);
        for (juce::int64 i = 0; i < wraps; ++i)
            offset += readInto (ls, offset, loopLength);

        juce::int64 next = ls;
        if (rest > 0)
            next = ls + readInto (ls, offset, rest);
        if (nextPosition != nullptr)
            *nextPosition = next;
        return n;
    }

    const auto framesRead = readInto (position, 0, n);
    if (nextPosition != nullptr)
        *nextPosition = position + framesRead;
    return framesRead;
}

//==============================================================================
void VAudioFile::prepareForAction()
{
    // A start still being prepared counts as playing, and the stop cancels it.
    if (auto* owner = host.load())
        if (owner->stopPlaybackForAction (*this))
            wasPlaying = true;
}

void VAudioFile::startRecording (juce::int64 position)
{
    if (recording.load() != nullptr)
        return;
    auto* action = new VRecordAction (this, juce::jlimit ((juce::int64) 0, getLength(), position));
    {
        const juce::ScopedLock sl (stateLock);
        queued.add (action);   // owned by the document: actionFinished puts it into the history
        recording = action;
    }
    cacheMap->setRecording (action, VAction::getBlockSize (getSampleRate(), VRecordAction::getBlockSeconds()));
    actionFinished (action);
}

void VAudioFile::stopRecording()
{
    auto* action = recording.load();
    if (action == nullptr)
        return;
    recording = nullptr;

    std::unique_ptr<VAction> emptyRecording;
    {
        const juce::ScopedLock sl (stateLock);
        cacheMap->setRecording (nullptr, 0);
        // A recording that never received audio (its start was cancelled) is no edit.
        if (action->getNumBlocksWritten() == 0 && history.getLast() == action)
        {
            emptyRecording.reset (history.removeAndReturn (history.size() - 1));
            historyIndex = juce::jmax (0, history.size() - 1);
            updateModified();
        }
        updateFromHistory();
    }
    // Deleted after the rebuild, which no longer reads its cache.
    emptyRecording.reset();
}

void VAudioFile::resumePlayback()
{
    if (! wasPlaying.exchange (false))
        return;
    if (auto* owner = host.load())
        owner->resumePlaybackAfterAction (*this);
}

void VAudioFile::handleAsyncUpdate()
{
    if (auto* owner = host.load())
        owner->closeRequested (*this);
}
