#pragma once

#include "document/storage/VAudioCache.h"
#include "document/formats/VAudioFileInfo.h"

#include <juce_core/juce_core.h>

#include <atomic>

class VAudioFile;

/** Kind of an action, as the cache map reads a history entry. */
enum VActionType : int
{
    actionRemove = 0,
    actionProcess = 1,
    actionInsert = 2,
    actionLoad = 3,     // load or new
    actionCopy = 4,
    actionSave = 5,
    actionRecord = 6,
    actionExport = 7    // writes a copy elsewhere; never enters the history, changes nothing of the document
};

/** One undoable edit of a document. It runs once as a job of the document's one-thread pool,
    writes its result into its own cache pair and then stays in the document's history, where
    the cache map reads its kind, range and cache. Nothing ever changes a cache an earlier action
    wrote; undo and redo only move the history position.

    Subclasses set their kind in the constructor and put their work in run(), on the pool thread.
    runJob() calls run() and then hands the action to VAudioFile::actionFinished(), whatever
    happened. A run that cannot produce its result calls fail(): the action then enters no history,
    the audio stays as it was and the user is told. */
class VAction : public juce::ThreadPoolJob
{
public:
    /** Actions work in blocks of this many seconds of audio. */
    static constexpr double blockSeconds = 3.0;

    VAction (VAudioFile* file, const juce::String& jobName);
    ~VAction() override;

    JobStatus runJob() final;

    VActionType getType() const noexcept { return type; }

    /** Frames of the edited document that the entry covers; the meaning depends on the kind. */
    juce::Range<juce::int64> getRange() const noexcept { return range; }
    void setRange (juce::Range<juce::int64> newRange) noexcept { range = newRange; }

    /** The frames a process entry replaces (removed before its output is inserted). */
    juce::Range<juce::int64> getReplacedRange() const noexcept { return replacedRange; }
    void setReplacedRange (juce::Range<juce::int64> newRange) noexcept { replacedRange = newRange; }

    /** A whole-file entry replaces the document's audio by its cache (load, new, normalise,
        conversion); the clip map starts its rebuild at the newest one. Entries of other kinds
        never do, whatever their range, so an edit that produced no frames cannot empty the file. */
    bool isWholeFile() const noexcept { return wholeFile; }

    VAudioCache& getOutputCache() noexcept { return outputCache; }
    const VAudioCache& getOutputCache() const noexcept { return outputCache; }

    /** The document's format after this action, from the document's as the action starts (a save
        or export: the format it writes); the document adopts it when the action finishes, and again
        when undo or redo make the entry current. A completed save writes its file's description
        (VAudioFileInfo::takeFileDescriptionFrom) into every history entry, its depth only into
        those between the conversions around the saved entry. */
    const VAudioFileInfo& getFormatAfter() const noexcept { return formatAfter; }
    void setFormatAfter (const VAudioFileInfo& info) noexcept { formatAfter = info; }

    bool shouldAddToHistory() const noexcept { return addToHistory; }

    /** A sample-type conversion: its audio has a rate, channel count and depth of its own, and the
        entries before it keep theirs whatever a save after it writes. */
    bool convertsSampleType() const noexcept { return sampleTypeConversion; }

    /** While the entry is the newest, the last selection; once a step follows it, the selection
        that step was made on, which later selections leave alone. An undo onto the entry brings
        it back; so does any step onto a load or record entry, and onto a whole-file process
        (which first keeps the selection it was made on, at the rate it leaves). */
    juce::Range<juce::int64> getSavedSelection() const noexcept { return savedSelection; }
    void setSavedSelection (juce::Range<juce::int64> selection) noexcept { savedSelection = selection; }

    /** True after fail(): the action's result is not to be used. */
    bool hasFailed() const noexcept { return failed.load(); }
    const juce::String& getFailureMessage() const noexcept { return failureMessage; }

    VAudioFile* getFile() const noexcept { return file; }

    /** Who queued the action (see VAudioFile::ScopedActionOwner); null for the user's own edits. */
    const void* getOwnerTag() const noexcept { return ownerTag; }
    void setOwnerTag (const void* owner) noexcept { ownerTag = owner; }

    /** Block size of blockSeconds at a rate, at least one frame. */
    static int getBlockSize (double sampleRate, double seconds = blockSeconds);
    /** Blocks needed for length frames: at least one, so progress and loops are well defined for
        ranges shorter than a block and for empty ones. This layout (full blocks, a short last one)
        serves the passes that stream a whole file: load, copy, normalise and save. Process, insert
        and generate use VActionBlocks instead, whose last block takes the remainder. */
    static int getNumBlocks (juce::int64 length, int blockSize);

protected:
    /** The action's work, on the pool thread. */
    virtual void run() = 0;

    /** Marks the action failed; the message is shown to the user when it finishes. */
    void fail (const juce::String& message);

    /** Names the output cache after the document, gives it a format and opens it for writing.
        On failure the action is failed with a message naming the cache folder. */
    bool openOutputCache (int numChannels, int sampleRate);

    /** Appends a block and its peaks to the output cache. A refused write (full disk, folder gone)
        fails the action with the cache folder's message and returns false. */
    bool writeToOutputCache (const juce::AudioBuffer<float>& block);
    /** Closes the output cache; false (and the action failed) when any of its writes failed. */
    bool closeOutputCache();
    /** Fails the action with the message about a cache that cannot be written. */
    void failCacheWrite (const VAudioCache& cache);
    /** Reads the document's audio at a position for an edit. A cache that cannot deliver its
        frames fails the action (never copying silence in their place) and returns false. */
    bool readFromDocument (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64* framesRead = nullptr);

    /** Reports progress (blockIndex + 1) / numBlocks to the document. */
    void reportBlockProgress (int blockIndex, int numBlocks);

    VActionType type = actionProcess;
    VAudioCache outputCache;
    juce::Range<juce::int64> range;
    juce::Range<juce::int64> replacedRange;
    VAudioFileInfo formatAfter;
    bool addToHistory = true;
    bool wholeFile = false;
    bool sampleTypeConversion = false;
    juce::Range<juce::int64> savedSelection;
    VAudioFile* const file;

private:
    std::atomic<bool> failed { false };   // a recording fails on the disk thread while others ask
    const void* ownerTag = nullptr;       // set before the action is queued
    juce::String failureMessage;

    JUCE_DECLARE_NON_COPYABLE (VAction)
};
