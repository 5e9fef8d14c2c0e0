#pragma once

#include "document/storage/VAudioCache.h"
#include "document/storage/VAudioPeakBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class VAction;
class VRecordAction;

/** A document's current audio: an ordered list of clips, each a frame range of one action's
    cache, that played one after another give the edited audio, plus the peaks of the whole edited
    audio for drawing. Audio is never copied: the map is rebuilt from the history whenever the
    history position moves. A position is a frame index of the edited audio. */
class VCacheMap
{
public:
    struct Clip
    {
        VAudioCache* cache = nullptr;   // owned by its action
        juce::int64 start = 0;          // first frame inside the cache
        juce::int64 end = 0;            // one past the last frame inside the cache

        juce::int64 getLength() const noexcept { return end - start; }
        bool operator== (const Clip& other) const noexcept { return cache == other.cache && start == other.start && end == other.end; }
    };

    VCacheMap();
    virtual ~VCacheMap();

    juce::int64 getLength() const;

    /** The length as of the last rebuild, read without the map's lock; for the audio thread. */

    juce::int64 getLengthWithoutLocking() const noexcept { return lengthCopy.load(); }
    /** A copy of the clip list, in playing order. */
    std::vector<Clip> getClips() const;

    /** Clips (copies) overlapping [s, e), in order; *offset becomes the position of s inside the
        first listed clip when that clip starts before s. Empty clips inside the range are listed. */
    std::vector<Clip> getClipsInRange (juce::Range<juce::int64> range, juce::int64* offset = nullptr) const;

    /** Reads up to numFrames from the listed clips into the destination from frame 0. A clip whose
        cache cannot be read (its files vanished or were cut short) gives zeros there, so the read
        still advances; those frames are added to *framesMissing when it is given. Returns the
        frames placed. */
    juce::int64 readFromClips (juce::AudioBuffer<float>& destination, int numFrames,
                               const std::vector<Clip>& clips, juce::int64 offset,
                               juce::int64* framesMissing = nullptr);

    /** Reads destination-length frames from a position; frames past the end are not touched.
        Returns the frames read; *framesMissing (when given) grows by those a cache could not
        deliver. */
    juce::int64 readSamples (juce::AudioBuffer<float>& destination, juce::int64 position,
                             juce::int64* framesMissing = nullptr);

    /** Rebuilds the clips and the whole-file peaks from history entries 0..index (none when index
        is negative). numChannels is the document's channel count. */
    void rebuild (const juce::Array<VAction*>& history, int index, int numChannels);

    juce::int64 getNumPeaks() const;
    /** While a take is recorded, its input not yet written: the frames its live peaks stand for,
        from the written take's end on, where the peaks show them (the audio after the take shows
        that much later than the map holds it). Empty otherwise. Takes the map's and the live
        peaks' locks; a caller holding the map's lock reads audio in the same layout. */
    juce::Range<juce::int64> getUnwrittenTake() const;
    /** (0, 0) without peaks or for an entry out of range; callers hold the map's lock and
        getPeakLock(). */
    VPeak getPeak (juce::int64 entry, int channel) const;

    /** Fills destination with numEntries peaks of one channel from firstEntry on and returns how
        many of them exist; the rest are (0, 0). Takes the map's, the peak and the recording-peak
        locks itself, in that order: the call for drawing code. */
    int readPeaks (juce::int64 firstEntry, int channel, VPeak* destination, int numEntries) const;

    /** The smallest minimum and largest maximum of one channel's entries first..last (inclusive),
        equal to those of readPeaks over the same entries, but summarised from the stored peaks'
        coarse level where whole blocks lie inside. Entries that do not exist are left out; false
        (and result untouched) when none exists. Takes the same locks as readPeaks. */
    bool readPeakExtremes (juce::int64 first, juce::int64 last, int channel, VPeak& result) const;

    juce::CriticalSection& getLock() const noexcept { return lock; }
    /** Lock for the whole-file peaks once the first rebuild made them; the map's lock before. */
    juce::CriticalSection& getPeakLock() const noexcept;
    /** Lock for the live peaks of a running recording; the map's lock while nothing records. */
    juce::CriticalSection& getRecordingPeakLock() const noexcept;

    /** The running recording whose live peaks follow the written audio, or null; blockLength is
        the frames of one recorded block. Each rebuild takes in the blocks written since the last
        one and drops their live peaks. */
    void setRecording (VRecordAction* recording, int blockLength);

    /** Writes the clip list to the debug log. */
    void dump() const;

private:
    void insertClip (VAction* action, juce::int64 position);
    void insertClipFor (VAudioCache* cache, juce::int64 position);
    void removeRange (juce::Range<juce::int64> range);
    void splitClip (size_t index, juce::int64 position);
    juce::int64 getClipStartPosition (size_t index) const;
    /** The drawing entries of one clip: one entry for its unaligned head (or, for a cache of
        another channel layout, entries made from all its frames), then zero entries when its
        cache cannot be read, then a range of the cache's stored entries, shared with the cache
        and with other clips of it. The whole-file peaks are the runs one after another, so a
        rebuild reads only the heads of the clips, never the whole file's peaks again. */
    struct PeakRun
    {
        juce::int64 firstEntry = 0;
        std::vector<VPeak> head;            // headEntries x channels pairs, entry by entry
        int headEntries = 0;
        juce::int64 silentEntries = 0;
        std::shared_ptr<VAudioPeakBuffer> stored;
        juce::int64 storedFirst = 0;
        juce::int64 storedCount = 0;

        juce::int64 getNumEntries() const noexcept { return headEntries + silentEntries + storedCount; }
    };

    void rebuildPeaks (int numChannels);
    void addPeakRun (const Clip& clip, int numChannels, juce::int64& budget);

    std::vector<Clip> clips;
    std::atomic<juce::int64> lengthCopy { 0 };   // the clips' total, stored after each rebuild
    std::atomic<VRecordAction*> recording { nullptr };
    int recordBlockLength = 0;
    int recordBlocksTakenIn = 0;
    std::vector<PeakRun> peakRuns;        // in entry order
    juce::int64 numPeakEntries = 0;
    int peakChannels = 0;
    bool hasPeaks = false;                 // set by the first rebuild
    mutable juce::CriticalSection peakLock;
    juce::MemoryBlock scratch;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (VCacheMap)
};
