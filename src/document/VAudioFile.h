#pragma once

#include "document/VErrorFunnel.h"
#include "document/actions/VAction.h"
#include "document/conversion/VConversionSettings.h"
#include "document/formats/VAudioFileInfo.h"
#include "document/storage/VCacheMap.h"
#include "document/settings/VChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class VActionProcessor;
class VAudioFileHost;
class VCopyAction;
class VRecordAction;

/** Status of a document. There is no value 4. */
enum VFileStatus : int
{
    statusNew = 0,
    statusLoadFailed = 1,
    statusLoading = 2,
    statusBusy = 3,
    statusReady = 5
};

/** One open audio document. Its samples are never held in memory whole: they are the result of
    its history of actions, each of which wrote its output to a cache pair of its own, stitched
    together by a VCacheMap up to the current history position. Every change to the audio is an
    action queued on the document's one-thread pool, so the edits of one document run strictly one
    after another. The document also carries the selection, the visible range, the play head, the
    loop switch, its format record and tags, and a status and progress for the user interface.

    Changes are announced by the property names of VPropertyNames: status, progress, data, action,
    selection, selectionUpdate, view, viewUpdate, playHead, saveAs. What the document needs of its
    owner (the transport around an edit, recent files, closing) it asks through a VAudioFileHost.

    History, history position, selection and the action lists are guarded by one lock per
    document, because the pool thread finishes actions while the message thread undoes, redoes
    and selects. That lock is taken before the cache map's locks (a rebuild runs under it), so
    code that holds the map's locks calls only getLength, getNumPeaks and getPeak here. */
class VAudioFile : public VChangeBroadcaster,
                   private juce::AsyncUpdater
{
public:
    /** Within VAudioFormatLimits: values beyond are taken as damaged data, not as a format. */
    static bool isUsableFormat (double sampleRate, int numChannels) noexcept;

    explicit VAudioFile (const juce::String& path);
    ~VAudioFile() override;

    /** The owner asked for playback, recent files and closing; null (the default) for none. Set
        before the first action is queued. */
    void setHost (VAudioFileHost* newHost) noexcept { host = newHost; }
    VAudioFileHost* getHost() const noexcept { return host.load(); }
    /** The host's play head for processors that actions prepare, or null without a host. */
    juce::AudioPlayHead* getHostPlayHead() const;
    /** The lock held through every history change and audio rebuild. Never on the audio thread. */
    const juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    //==============================================================================
    juce::String getFilePath() const;
    /** Stores a changed path, takes the display name from it and announces "status". */
    void setFilePath (const juce::String& path);
    void setDisplayName (const juce::String& name);
    juce::String getDisplayName() const;
    /** The file name with extension, or the display name while the path names no existing file;
        "*" appended when markModified and the document is modified. */
    juce::String getFileName (bool markModified = false) const;
    juce::String getFileNameWithoutExtension() const;
    /** True when the path names an existing file (not a folder). */
    bool hasUsablePath() const;

    /** The identifier (32 lower-case hex digits), "_" and a running counter. */
    juce::String makeCacheName();
    juce::String getIdentifier() const;

    VAudioFileInfo getInfo() const;
    void setInfo (const VAudioFileInfo& info);
    int getNumChannels() const;
    int getSampleRate() const;
    juce::AudioChannelSet getChannelSet() const;

    VAudioFileTags getTags() const;
    /** Stores tags as read from the file; the document stays as modified as it was. */
    void setTags (const VAudioFileTags& tags);
    /** A user's change of the tags: when they differ from the stored ones, stores them, marks the
        document modified and announces "status", as an edit of its audio does (a completed save
        clears the mark). */
    void changeTags (const VAudioFileTags& tags);

    //==============================================================================
    VFileStatus getStatus() const noexcept { return status.load(); }
    void setStatus (VFileStatus newStatus);
    /** Why the load failed, set before statusLoadFailed is announced (empty until then, or when the
        load gave no reason). Any thread. */
    juce::String getLoadFailure() const;
    void setLoadFailure (const juce::String& reason);
    float getProgress() const noexcept { return progress.load(); }
    void setProgress (float newProgress);

    /** The running job, or the oldest waiting one, or null. */
    juce::ThreadPoolJob* getCurrentJob() const;
    /** Its name, or "Progress" when nothing is queued. */
    juce::String getCurrentJobName() const;
    /** True while an action runs or waits. */
    bool hasPendingActions() const;

    //==============================================================================
    /** Queues an action on the document's pool and takes it: an action that enters the history
        stays there, any other is deleted when its job has finished. */
    void addAction (std::unique_ptr<VAction> action);
    /** In status new only: queues a VLoadAction, or a VNewAction when there is no path. */
    void load();
    /** Saves to the document's own path. Without a usable path nothing is queued, "saveAs" is
        announced and false returned: a close waiting on this save must not wait. */
    bool save (bool closeAfterSave);
    /** Converts first when the format asks for it, then saves with that format to path, its
        extension made the format's (VAudioFormatManager::getPathToWrite). With closeAfterSave the
        document closes when the save completes. */
    void saveAs (const juce::String& path, const VAudioFileInfo& format, VConversionQuality quality,
                 VDitherType dither, bool closeAfterSave = false);
    /** The close-after-save contract, which closing documents (VAudioEngine) waits on: set by a
        save asked to close, it stays set through a completed save until the document has closed
        (the host's closeRequested, posted once the save has ended, does that); a save refused,
        failed or stopped clears it before the "action" announcement of its end, and the document
        stays open. So a close waiting for the save has its answer whenever the document has
        gone, or announces an action with this cleared. */
    bool isCloseAfterSavePending() const;

    /** The title of the box for errors of saving, and of the transport's errors. */
    static constexpr const char* errorTitle = NEEDS_TRANS ("Error");
    /** Receives the document's user-visible errors instead of a message box (a batch collects
        them); any thread. */
    using ErrorHandler = VErrorFunnel::Handler;
    void setErrorHandler (ErrorHandler handler);
    /** The one way an error of the document, its actions or its playback reaches the user: the
        error handler when one is set, else the host's funnel, else a warning box. Any thread. */
    void reportError (const juce::String& title, const juce::String& message);
    /** Asks every queued and running action to stop between blocks. Queued actions never run;
        a save among them clears the close-after-save state and "action" is announced for it, as
        for a save stopped while it runs, so that no close waits for a save that never ends. */
    void cancelAllActions();

    /** Tags every action queued on the document while it lives with an owner (the batch engine),
        which can then count and stop its own actions without touching the user's. Message thread. */
    class ScopedActionOwner
    {
    public:
        ScopedActionOwner (VAudioFile& file, const void* owner);
        ~ScopedActionOwner();

    private:
        VAudioFile& file;
        const void* const previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedActionOwner)
    };
    /** Actions of the owner that wait or run; an action stops counting after its failure, if
        any, was reported and before its "action" notice is sent. Any thread. */
    int getNumPendingActionsOf (const void* owner) const;
    /** Stops the owner's running action between blocks and drops its waiting ones, as
        cancelAllActions does (a waiting save among them ends a close waiting on it); the others
        are left alone. */
    void cancelActionsOf (const void* owner);

    /** Writes the audio, converted when the format asks for it, to a new file at path (its
        extension made the format's, as for saveAs); the document keeps its path, format, history
        and "modified" flag. Never replaces an existing file: the export fails instead. */
    void exportTo (const juce::String& path, const VAudioFileInfo& format, VConversionQuality quality,
                   VDitherType dither);

    //==============================================================================
    // Edits, each queued as one action (VAudioFileEdits.cpp).
    /** Removes a range, crossfading across the join. */
    void removeRange (juce::Range<juce::int64> range);
    /** Runs a processor over a range; an empty range means the whole document. */
    void process (VActionProcessor* processor, juce::Range<juce::int64> range);
    /** process() when insertPosition is negative, otherwise inserts the processor's generated
        output at insertPosition. */
    void applyProcessor (VActionProcessor* processor, juce::Range<juce::int64> range, juce::int64 insertPosition);
    /** Inserts a cache's audio. Refused (false) for a null cache, a negative position, or a
        position at or beyond the end of a document that is not empty. */
    bool insertCache (VAudioCache* cache, juce::int64 position);
    /** The same for a clipboard copy, which the insert keeps alive and waits for. */
    bool insertClipboard (std::shared_ptr<VCopyAction> clipboard, juce::int64 position);
    /** Replaces [position, position + sample count) by the samples. */
    void editSamples (juce::int64 position, const juce::AudioBuffer<float>& samples);
    /** Scales the whole document so its peak reaches targetMaximum. */
    void normalize (bool channelsIndependent, bool removeDC, float targetMaximum);

    /** Converts the whole document to another sample rate, channel count and bit depth, as one
        undoable entry. */
    void convertSampleType (double sampleRate, int numChannels, int bitsPerSample, VConversionQuality quality,
                            VDitherType dither);

    //==============================================================================
    bool undo();
    bool redo();
    bool setHistoryIndex (int index);
    bool canUndo() const;
    bool canRedo() const;
    int getHistoryIndex() const;
    int getNumHistoryEntries() const;
    /** Entry i of the history (oldest first), or null. */
    VAction* getHistoryEntry (int index) const;
    VAction* getCurrentAction() const;
    /** Kind of the newest history entry (not the current one), or -1 for an empty history. */
    int getNewestActionType() const;
    int getNumCancelledActions() const;

    /** True while the document differs from its file: the history position is not the one last
        loaded or saved (undoing back to it is unmodified again; an edit that dropped it leaves
        the document modified until the next save), or the tags changed since. */
    bool isModified() const noexcept { return modified.load(); }

    //==============================================================================
    /** Clamps to [0, length], stores and announces "selection" (or "selectionUpdate"). */
    void setSelection (juce::Range<juce::int64> range, bool isUpdate = false);
    juce::Range<juce::int64> getSelection() const;
    /** The selection without taking the document's lock; for the audio thread. */
    juce::Range<juce::int64> getSelectionWithoutLocking() const noexcept;
    void setViewRange (juce::Range<juce::int64> range, bool isUpdate = false);
    juce::Range<juce::int64> getViewRange() const;
    void setPlayHead (juce::int64 position, bool notify);
    juce::int64 getPlayHead() const noexcept { return playHead.load(); }
    void setLoop (bool shouldLoop) noexcept { loop = shouldLoop; }
    bool getLoop() const noexcept { return loop.load(); }
    /** Loop on and a non-empty edit range. */
    bool isLooping() const;
    /** The selection, or the whole document when nothing is selected. */
    juce::Range<juce::int64> getEditRange() const;

    juce::int64 getLength() const;
    /** The length as of the last rebuild, without waiting for a rebuild in progress. */
    juce::int64 getLengthWithoutLocking() const noexcept;
    juce::int64 getNumPeaks() const;
    /** Callers hold the cache map's locks; drawing code calls readPeaks instead. */
    VPeak getPeak (juce::int64 entry, int channel) const;
    /** numEntries peaks of one channel from firstEntry on (out-of-range entries (0, 0)); returns how
        many exist. Takes every lock it needs: the call for the waveform, overview and spectrogram. */
    int readPeaks (juce::int64 firstEntry, int channel, VPeak* destination, int numEntries) const
    {
        return cacheMap->readPeaks (firstEntry, channel, destination, numEntries);
    }
    /** The extremes of one channel's peaks first..last, as readPeaks would give them, summarised
        from the coarse level; false when none of the entries exists. Takes every lock it needs. */
    bool readPeakExtremes (juce::int64 first, juce::int64 last, int channel, VPeak& result) const
    {
        return cacheMap->readPeakExtremes (first, last, channel, result);
    }
    VCacheMap& getCacheMap() noexcept { return *cacheMap; }

    /** Reads the current audio from a position into the buffer's frames, never looping. Frames
        past the end are left as they are; audio whose cache files are gone reads as silence, and
        nothing is reported. Returns the frames read. Takes every lock it needs: the call for
        views, off the audio thread. */
    juce::int64 readFrames (juce::AudioBuffer<float>& buffer, juce::int64 position);

    /** The audio as the views show it while a take is recorded: the take's input not yet written
        (its live peaks) has its place from the written take's end on, and the audio after it shows
        that much later than readFrames gives it. Outside a take both are the audio itself. */
    struct ShownLayout
    {
        juce::int64 length = 0;                 // the frames shown
        juce::Range<juce::int64> unwritten;     // the take's input not yet written, if any
    };
    ShownLayout getShownLayout() const;
    /** readFrames in the shown layout: the unwritten input reads as silence. Returns the layout
        this read used (a rebuild may take in more of the take between two calls). */
    ShownLayout readShownFrames (juce::AudioBuffer<float>& buffer, juce::int64 position);

    /** Reads the current audio at a position into the buffer. With loop on, reads wrap inside the
        edit range. Returns the frames read; nextPosition (optional) is where the next read starts,
        loopedInside (optional) the range this read and the next wrap inside (empty when they do
        not). */
    juce::int64 getSamples (juce::AudioBuffer<float>& buffer, juce::int64 position,
                            juce::int64* nextPosition = nullptr, bool loop = false,
                            juce::Range<juce::int64>* loopedInside = nullptr);
    /** getSamples without looping for an action that copies the audio: false when a cache could
        not deliver some of the frames (its files vanished or were cut short), which the action
        must treat as a failure. framesRead (optional) receives the frames placed. */
    bool readSamplesForEdit (juce::AudioBuffer<float>& buffer, juce::int64 position,
                             juce::int64* framesRead = nullptr);
    /** The message an action fails with when readSamplesForEdit returned false. */
    juce::String getMissingAudioMessage() const;

    //==============================================================================
    /** The record action of the running recording, or null. */
    VRecordAction* getRecording() const noexcept { return recording.load(); }

    //==============================================================================
    /** Told once when a document closes, after its last action has ended, so that whatever
        keeps a pointer to it (a processor prepared for it) lets go. */
    class CloseListener
    {
    public:
        virtual ~CloseListener() = default;
        /** Called on the closing thread with closeListenerLock() held. */
        virtual void audioFileClosing (VAudioFile& file) = 0;
    };

    /** One lock for every document's close listeners: a listener that goes while its document
        closes on another thread waits for the close instead of racing it. */
    static juce::CriticalSection& closeListenerLock();
    /** Any thread; take closeListenerLock() around a listener's own pointer to the document. */
    void addCloseListener (CloseListener* listener);
    void removeCloseListener (CloseListener* listener);
    /** Binds a listener to file (null lets go): it leaves the document bound points to and joins
        file's listeners, and bound becomes file. Takes closeListenerLock(), then ownerLock (the lock
        the listener's audioFileClosing takes around bound): the order of a closing document. Any
        thread. */
    static void bindCloseListener (CloseListener& listener, VAudioFile*& bound, VAudioFile* file,
                                   juce::CriticalSection& ownerLock);

    /** A file's state in the running batch. */
    enum BatchState : int
    {
        batchPending = 0,
        batchRunning = 1,
        batchDone = 2
    };

    /** Kept for the batch engine: the file's state in the running batch and the history position
        it had when the last batch started it (-1: not part of that batch). */
    BatchState getBatchState() const noexcept { return batchState; }
    void setBatchState (BatchState state) noexcept { batchState = state; }
    int getBatchHistoryIndex() const noexcept { return batchHistoryIndex; }
    void setBatchHistoryIndex (int index) noexcept { batchHistoryIndex = index; }

private:
    juce::Array<CloseListener*> closeListeners;   // guarded by closeListenerLock()

    // The parts of the document that only its actions (actionFinished), the playback track
    // (recording, rebuilds while recording) and the engine (the audio thread's play head) use.
    friend class VAction;
    friend class VAudioTrack;
    friend class VAudioEngine;

    /** Called by every action at the end of its job, on the pool thread. */
    void actionFinished (VAction* action);
    /** Disk thread: enters a VRecordAction at position (within [0, length]) into the history
        (dropping undone entries) before any audio arrives; nothing when a recording runs. */
    void startRecording (juce::int64 position);
    /** Ends the running recording and rebuilds the audio from the history. A recording that
        received no audio (its start was cancelled) leaves no entry behind. */
    void stopRecording();
    /** Rebuilds the audio from the history up to the current entry and announces "data". A step
        onto another sample rate keeps the play head's time, and a whole-file entry that changed
        the rate keeps the selection's time. */
    void updateFromHistory();
    /** Under stateLock, the current entry just saved: the entries whose audio has the saved
        depth, as a range of history indices. */
    juce::Range<int> entriesSharingSavedDepth() const;
    /** Under stateLock, after a save: stamps what it wrote (format, codec, bit rate; the depth
        where entriesSharingSavedDepth says) on every history entry. */
    void describeSavedFileInHistory();
    /** Under stateLock: sets "modified" from the history position, the saved entry and the tags. */
    void updateModified();
    /** Audio thread: stores an already clamped play head without announcing or locking. */
    void storePlayHead (juce::int64 position) noexcept { playHead = position; }
    /** Stops the host's playback before the audio changes and remembers that it ran. */
    void prepareForAction();
    /** Starts the host's playback again when the last change stopped it; once per stop. */
    void resumePlayback();

    void handleAsyncUpdate() override;
    void deleteFinishedCancelledActions();
    /** After jobs were taken off the pool's queue (by either cancel), forgets them: a document
        action among them becomes cancelled, a first load or new closes the document, and a save
        among them clears the close-after-save state and announces "action". */
    void forgetJobsTakenOff();
    juce::Array<VAction*> getHistoryArray() const;
    juce::int64 readRange (juce::AudioBuffer<float>& buffer, juce::int64 position,
                           juce::int64* nextPosition, bool loop, juce::int64& framesMissing,
                           juce::Range<juce::int64>* loopedInside = nullptr);

    mutable juce::CriticalSection stateLock;

    VAudioFileInfo info;
    VAudioFileTags tags;
    juce::String path;
    const juce::Uuid identifier;
    std::atomic<int> cacheCounter { 0 };
    std::atomic<VFileStatus> status { statusNew };
    std::atomic<float> progress { 0.0f };
    BatchState batchState = batchPending;
    int batchHistoryIndex = -1;

    juce::OwnedArray<VAction> history;
    juce::OwnedArray<VAction> cancelled;
    juce::OwnedArray<VAction> queued;   // queued actions that will enter the history
    juce::Array<VAction*> ownedPending; // tagged actions not yet finished (not owned)
    juce::Array<VAction*> pendingSaves; // saves not yet finished (not owned: the pool deletes them)
    const void* actionOwner = nullptr;  // message thread: the tag for actions queued now
    // Tests only (through VAudioFileTestSeam): called on the pool thread as each action ends,
    // after its failure was reported and before it stops counting as pending, so a test can hold
    // the thread there. Set while no action of the document runs.
    std::function<void (const VAction&)> actionEndingHook;
    friend struct VAudioFileTestSeam;
    int historyIndex = 0;

    std::unique_ptr<juce::ThreadPool> pool;
    std::unique_ptr<VCacheMap> cacheMap;
    std::atomic<bool> modified { false };   // what updateModified found, for readers without the lock
    const VAction* savedEntry = nullptr;     // the entry the file on disk holds; null when none does
    bool tagsChanged = false;                // the tags changed since the last load or save

    juce::Range<juce::int64> selection { -1, -1 };
    // A copy of the selection that the audio thread reads without locking: written under
    // stateLock between two increments of the version (odd while a write is in progress).
    std::atomic<juce::uint32> selectionVersion { 0 };
    std::atomic<juce::int64> selectionStartCopy { -1 }, selectionEndCopy { -1 };
    juce::Range<juce::int64> viewRange { -1, -1 };
    std::atomic<juce::int64> playHead { 0 };
    std::atomic<bool> loop { false };
    std::atomic<bool> wasPlaying { false };
    std::atomic<VRecordAction*> recording { nullptr };
    std::atomic<VAudioFileHost*> host { nullptr };
    VErrorFunnel errors;
    std::atomic<bool> missingAudioReported { false };
    juce::String displayName;
    bool closeAfterSave = false;
    juce::String loadFailure;   // under stateLock

    JUCE_DECLARE_NON_COPYABLE (VAudioFile)
};
