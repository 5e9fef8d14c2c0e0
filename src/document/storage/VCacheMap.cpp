/*
 * Keeps a document's audio as a list of clips over the actions' caches, and the drawing peaks that
 * go with it. A rebuild replays the history from the latest whole-file entry, cutting and
 * inserting clips, then makes one peak run per clip and drops the live peaks of recorded blocks
 * that are now in the list. Reads turn a position into clips plus an offset and fetch the frames
 * from each cache in turn. Clips, scratch and recording state share the map's lock, with the peak
 * lock and the live peaks' lock taken after it, in that order; nested calls count on these locks
 * being re-entrant.
 */
#include "document/storage/VCacheMap.h"

#include "document/actions/VRecordAction.h"

#include "document/actions/VAction.h"
#include "document/settings/VLogger.h"

#include <algorithm>

namespace
{
// Frames measured per read when peaks are made from samples; it bounds the size of the temporary
// block, however long the clip is.
constexpr int peakReadChunk = 65536;
}

VCacheMap::VCacheMap() = default;
VCacheMap::~VCacheMap() = default;

juce::int64 VCacheMap::getLength() const
{
    const juce::ScopedLock sl (lock);
    juce::int64 length = 0;
    for (const auto& clip : clips)
        length += clip.getLength();
    return length;
}

std::vector<VCacheMap::Clip> VCacheMap::getClips() const
{
    const juce::ScopedLock sl (lock);
    return clips;
}

// Takes no lock of its own: it is reached through rebuild, which holds the map's lock. An index at
// or past the end gives the total length.
juce::int64 VCacheMap::getClipStartPosition (size_t index) const
{
    juce::int64 position = 0;
    for (size_t i = 0; i < index && i < clips.size(); ++i)
        position += clips[i].getLength();
    return position;
}

// Walks the clips with p and q as the start and end of each in the edited audio. With clips of
// 100, 50 and 200 frames and the range [120, 180), the second and third are listed and the offset
// is 20. The offset is written only when the range starts inside a clip, so callers set it to 0
// beforehand.
std::vector<VCacheMap::Clip> VCacheMap::getClipsInRange (juce::Range<juce::int64> range, juce::int64* offset) const
{
    const juce::ScopedLock sl (lock);
    std::vector<Clip> result;
    const auto s = range.getStart();
    const auto e = range.getEnd();
    juce::int64 p = 0;

    for (const auto& clip : clips)
    {
        const auto q = p + clip.getLength();
        if (s < q && p < e)
        {
            if (result.empty() && p < s && offset != nullptr)
                *offset = s - p;
            result.push_back (clip);
        }
        else if (clip.getLength() == 0 && s < p && p < e)
        {
            result.push_back (clip);
        }
        p = q;
        if (p >= e)
            break;
    }
    return result;
}

juce::int64 VCacheMap::readFromClips (juce::AudioBuffer<float>& destination, int numFrames,
                                      const std::vector<Clip>& listed, juce::int64 offset,
                                      juce::int64* framesMissing)
{
    // Held for the whole read because every clip is read through the shared scratch block.
    const juce::ScopedLock sl (lock);
    numFrames = juce::jmin (numFrames, destination.getNumSamples());
    juce::int64 framesRead = 0;

    for (const auto& clip : listed)
    {
        const auto wanted = (juce::int64) numFrames - framesRead;
        if (wanted <= 0)
            break;

        // The offset applies to the first clip only and is zeroed after it. For 300 frames from
        // clips of 100 and 250 with offset 0, n is 100, then 200.
        const auto n = juce::jmin (clip.getLength() - offset, wanted);
        if (n > 0)
        {
            auto* cache = clip.cache;
            juce::int64 delivered = 0;
            if (cache != nullptr && cache->openForReading())
            {
                delivered = cache->readSamples (destination, scratch, clip.start + offset, (int) framesRead, (int) n);
                cache->close();
            }
            else
            {
                // The cache's files are gone: its frames read as silence, and the read moves on.
                for (int c = 0; c < destination.getNumChannels(); ++c)
                    destination.clear (c, (int) framesRead, (int) n);
            }
            // An unreadable cache delivers 0, so all n frames count as missing. The write position
            // still advances by n, which keeps the following clips at their proper place in the
            // destination.
            if (framesMissing != nullptr)
                *framesMissing += n - delivered;
            framesRead += n;
        }
        offset = 0;
    }
    return framesRead;
}

juce::int64 VCacheMap::readSamples (juce::AudioBuffer<float>& destination, juce::int64 position,
                                    juce::int64* framesMissing)
{
    // Spans both the listing and the read, so a rebuild cannot change the list between them.
    const juce::ScopedLock sl (lock);
    const int frames = destination.getNumSamples();
    if (frames <= 0 || position < 0)
        return 0;

    juce::int64 offset = 0;
    const auto listed = getClipsInRange ({ position, position + frames }, &offset);
    return readFromClips (destination, frames, listed, offset, framesMissing);
}

// Cuts one clip in two at a position strictly inside it; a position on either edge changes
// nothing, so no empty clip arises. A clip of cache frames [50, 250) lying at position 1000 and
// split at 1080 becomes [50, 130) and [130, 250).
void VCacheMap::splitClip (size_t index, juce::int64 position)
{
    const auto p = getClipStartPosition (index);
    auto& clip = clips[index];
    const auto q = p + clip.getLength();
    if (! (p < position && position < q))
        return;

    const auto cut = clip.start + (position - p);
    // Built as a separate value, and the first half shortened, before the insert: inserting may
    // move the vector's storage and leave the reference to the clip dangling.
    const Clip second { clip.cache, cut, clip.end };
    clip.end = cut;
    clips.insert (clips.begin() + (std::ptrdiff_t) index + 1, second);
}

// Places the cache's whole output as one clip, which shifts later audio back by its length. A
// position on a boundary inserts between clips, one inside a clip splits it first, and one past
// the end appends.
void VCacheMap::insertClipFor (VAudioCache* cache, juce::int64 position)
{
    const Clip clip { cache, 0, juce::jmax ((juce::int64) 0, cache->getNumFrames()) };
    // An empty clip adds nothing to the audio; leaving it out keeps every listed clip readable.
    if (clip.getLength() == 0)
        return;

    juce::int64 p = 0;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto q = p + clips[i].getLength();
        if (position <= p)
        {
            clips.insert (clips.begin() + (std::ptrdiff_t) i, clip);
            return;
        }
        if (position == q)
        {
            clips.insert (clips.begin() + (std::ptrdiff_t) i + 1, clip);
            return;
        }
        if (position < q)
        {
            splitClip (i, position);
            clips.insert (clips.begin() + (std::ptrdiff_t) i + 1, clip);
            return;
        }
        p = q;
    }
    clips.push_back (clip);
}

void VCacheMap::insertClip (VAction* action, juce::int64 position)
{
    insertClipFor (&action->getOutputCache(), position);
}

// Builds a new list holding what lies outside the range. Removing [200, 300) from a single clip
// [0, 1000) keeps [0, 200) and [300, 1000). Only a range inside one clip makes the list longer, by
// one, hence the reserved size.
void VCacheMap::removeRange (juce::Range<juce::int64> range)
{
    const auto s = range.getStart();
    const auto e = range.getEnd();
    if (e <= s)
        return;

    std::vector<Clip> kept;
    kept.reserve (clips.size() + 1);
    juce::int64 p = 0;

    for (const auto& clip : clips)
    {
        const auto q = p + clip.getLength();
        if (q <= s || p >= e)
        {
            kept.push_back (clip);
        }
        else
        {
            if (p < s)
                kept.push_back ({ clip.cache, clip.start, clip.start + (s - p) });
            if (q > e)
                kept.push_back ({ clip.cache, clip.start + (e - p), clip.end });
        }
        p = q;
    }
    clips.swap (kept);
}

void VCacheMap::rebuild (const juce::Array<VAction*>& history, int index, int numChannels)
{
    const juce::ScopedLock sl (lock);
    // An empty history gives -1 here, as does a negative index: no base is found, no entry is
    // replayed and the map ends up empty.
    index = juce::jmin (index, history.size() - 1);

    // A whole-file entry replaces everything before it, so the replay starts at the latest one up
    // to index. Without one, it starts from an empty list at entry 0.
    int base = -1;
    for (int i = index; i >= 0; --i)
    {
        if (history[i]->isWholeFile())
        {
            base = i;
            break;
        }
    }

    clips.clear();
    if (base >= 0)
        insertClipFor (&history[base]->getOutputCache(), 0);

    for (int i = base + 1; i <= index; ++i)
    {
        auto* entry = history[i];
        // Entries must be replayed in history order, since each range is a position in the audio
        // as the earlier entries left it. Removal comes before insertion, so that the inserted
        // clip is not cut by its own entry's range.
        switch (entry->getType())
        {
            case actionRemove:
                removeRange (entry->getRange());
                insertClip (entry, entry->getRange().getStart());   // the crossfade over the join, if any
                break;
            case actionProcess:
                // The replaced range is asked for separately from the entry's own range, whose
                // start only places the output.
                removeRange (entry->getReplacedRange());
                insertClip (entry, entry->getRange().getStart());
                break;
            case actionInsert:
            case actionRecord:
                insertClip (entry, entry->getRange().getStart());
                break;
            case actionLoad:
            case actionCopy:
            case actionSave:
            default:
                break;
        }
    }

    // Stored only once the replay is finished, so the lock-free reader does not see the length of
    // a half-built list.
    lengthCopy = getLength();
    rebuildPeaks (numChannels);

    if (auto* running = recording.load())
    {
        // Comes after the peak rebuild, which has just measured the written audio: without it
        // those blocks would show twice, once in the runs and once as live peaks. The counter
        // carries over between rebuilds, so each block advances the live peaks once.
        for (; recordBlocksTakenIn < running->getNumBlocksWritten(); ++recordBlocksTakenIn)
            running->advanceLivePeaks (recordBlockLength);
    }

    // Releases the memory that the reads left in the shared block.
    scratch.reset();
    dump();
}

void VCacheMap::rebuildPeaks (int numChannels)
{
    const juce::ScopedLock pl (peakLock);
    // The previous runs keep the stored entries of their caches loaded until the new runs
    // have taken them over.
    auto previous = std::move (peakRuns);
    peakRuns.clear();
    numPeakEntries = 0;
    peakChannels = juce::jmax (0, numChannels);
    // Set even when there is nothing to draw, because from here on getPeakLock hands out the peak
    // lock. Its callers hold the map's lock first, so the choice cannot change under them.
    hasPeaks = true;

    const auto length = getLength();
    if (length <= 0 || peakChannels <= 0)
        return;

    // One entry per 100 frames; each clip's unaligned head adds one, so later clips give up
    // stored entries to keep the count.
    juce::int64 budget = (length + VAudioPeakBuffer::framesPerPeak - 1) / VAudioPeakBuffer::framesPerPeak;
    for (const auto& clip : clips)
        if (clip.getLength() > 0)
            addPeakRun (clip, peakChannels, budget);
}

// Describes a clip as measured head entries followed by entries borrowed from its cache, or as
// silent entries alone when the cache cannot be opened. The budget falls with each entry made and
// carries over to the next clip.
void VCacheMap::addPeakRun (const Clip& clip, int numChannels, juce::int64& budget)
{
    PeakRun run;
    run.firstEntry = numPeakEntries;
    auto* cache = clip.cache;
    const auto available = clip.getLength();
    VAudioPeakBuffer headPeaks (numChannels);
    juce::AudioBuffer<float> block;

    // Measures frames into the head entries. Chunks need not be multiples of 100: of 65536 frames,
    // 655 entries are completed and 36 frames wait for the next chunk. The flush turns a last
    // partial run into an entry of its own.
    const auto addFrames = [&] (juce::int64 start, juce::int64 count) {
        for (juce::int64 done = 0; done < count; done += peakReadChunk)
        {
            const int n = (int) juce::jmin ((juce::int64) peakReadChunk, count - done);
            block.setSize (numChannels, n, false, false, true);
            // Frames the cache fails to deliver then count as silence, not as leftovers of the
            // previous chunk.
            block.clear();
            cache->readSamples (block, scratch, start + done, 0, n);
            budget -= headPeaks.addSamples (block);
        }
        if (headPeaks.flush (nullptr))
            --budget;
    };

    if (cache == nullptr || ! cache->openForReading())
    {
        // Unreadable frames draw as silence, keeping later peaks at their positions.
        run.silentEntries = (available + VAudioPeakBuffer::framesPerPeak - 1) / VAudioPeakBuffer::framesPerPeak;
        budget -= run.silentEntries;
    }
    else
    {
        // Stored entries begin at multiples of 100 cache frames, so a clip can use them only from
        // the next multiple on. A start of 250 gives first = 3 and a head of 50 frames; a start of
        // 200 gives first = 2 and no head. A clip ending before that multiple is all head.
        const auto d = clip.start;
        const auto first = (d + VAudioPeakBuffer::framesPerPeak - 1) / VAudioPeakBuffer::framesPerPeak;
        auto headFrames = juce::jmin (first * VAudioPeakBuffer::framesPerPeak - d, available);
        bool useStored = cache->getNumChannels() == numChannels;
        if (! useStored)
            headFrames = available;   // stored entries of another layout cannot be used

        if (useStored)
        {
            // A peak file shorter than its frames (its write was refused by a full disk) would
            // shift every later entry: those frames are measured instead.
            const auto needed = (available - headFrames + VAudioPeakBuffer::framesPerPeak - 1) / VAudioPeakBuffer::framesPerPeak;
            run.stored = cache->getStoredPeaks (scratch);
            const auto storedAvailable = run.stored != nullptr ? (juce::int64) run.stored->getNumPeaks() - first : 0;
            if (storedAvailable < juce::jmin (needed, budget))
            {
                useStored = false;
                headFrames = available;
                run.stored.reset();
            }
        }

        // Waits until the checks above have settled whether the head is the unaligned part or the
        // whole clip.
        addFrames (d, headFrames);

        if (useStored)
        {
            // Two clips of 250 frames have a budget of 5. The first, starting at cache frame 0,
            // takes 3 stored entries. The second, starting at 150, makes 1 head entry from 50
            // frames; its other 200 frames would need 2, but only 1 is left, so the total stays 5.
            const auto wanted = juce::jmin ((available - headFrames + VAudioPeakBuffer::framesPerPeak - 1) / VAudioPeakBuffer::framesPerPeak,
                                            budget);
            if (wanted > 0)
            {
                const auto storedAvailable = run.stored != nullptr ? (juce::int64) run.stored->getNumPeaks() - first : 0;
                run.storedFirst = first;
                run.storedCount = juce::jlimit ((juce::int64) 0, wanted, storedAvailable);
                budget -= run.storedCount;
                if (run.storedCount == 0)
                    run.stored.reset();
            }
        }
        cache->close();
    }

    run.headEntries = headPeaks.getNumPeaks();
    run.head.reserve ((size_t) run.headEntries * (size_t) numChannels);
    for (int e = 0; e < run.headEntries; ++e)
        for (int c = 0; c < numChannels; ++c)
            run.head.push_back (headPeaks.getPeak (c, e));

    numPeakEntries += run.getNumEntries();
    // Empty runs are left out, so first entries strictly increase and the binary searches find one
    // run for each entry.
    if (run.getNumEntries() > 0)
        peakRuns.push_back (std::move (run));
}

juce::Range<juce::int64> VCacheMap::getUnwrittenTake() const
{
    const juce::ScopedLock sl (lock);
    auto* running = recording.load();
    if (running == nullptr)
        return {};
    const juce::ScopedLock rl (running->getLivePeaks().getLock());
    const auto start = running->getLivePeakStart();
    return { start, start + (juce::int64) running->getLivePeaks().getNumPeaks() * VAudioPeakBuffer::framesPerPeak };
}

juce::int64 VCacheMap::getNumPeaks() const
{
    const juce::ScopedLock sl (lock);
    juce::int64 count = numPeakEntries;
    if (auto* running = recording.load())
    {
        // The audio thread appends live entries under their own lock.
        const juce::ScopedLock rl (running->getLivePeaks().getLock());
        count += running->getLivePeaks().getNumPeaks();
    }
    return count;
}

// Live peaks are spliced in at the record position. With 100 stored entries and 10 live ones from
// entry 40, entry 45 is live entry 5, and entry 60 is entry 50 of the runs.
VPeak VCacheMap::getPeak (juce::int64 entry, int channel) const
{
    if (! hasPeaks || entry < 0 || channel < 0 || channel >= peakChannels)
        return {};

    // While recording, the live peaks continue the written audio at the record position.
    if (auto* running = recording.load())
    {
        auto& live = running->getLivePeaks();
        const auto liveStart = running->getLivePeakStart() / VAudioPeakBuffer::framesPerPeak;
        const auto liveCount = (juce::int64) live.getNumPeaks();
        if (entry >= liveStart && entry < liveStart + liveCount)
            return channel < live.getNumChannels() ? live.getPeak (channel, (int) (entry - liveStart)) : VPeak {};
        if (entry >= liveStart + liveCount)
            entry -= liveCount;
    }

    if (entry >= numPeakEntries)
        return {};

    const auto next = std::upper_bound (peakRuns.begin(), peakRuns.end(), entry,
                                        [] (juce::int64 e, const PeakRun& run) { return e < run.firstEntry; });
    // The step back is valid because the first run starts at entry 0 and the entry is known to lie
    // below the total.
    const auto& run = *(next - 1);
    auto local = entry - run.firstEntry;
    if (local < run.headEntries)
        return run.head[(size_t) local * (size_t) peakChannels + (size_t) channel];
    local -= run.headEntries;
    if (local < run.silentEntries)
        return {};
    local -= run.silentEntries;
    return run.stored->getPeak (channel, (int) (run.storedFirst + local));
}

// Holds all three locks throughout, so the count and the peaks belong to the same state. Asking
// for 5 entries from -2 on gives two zero peaks and returns 3 when entries 0 to 2 exist.
int VCacheMap::readPeaks (juce::int64 firstEntry, int channel, VPeak* destination, int numEntries) const
{
    if (destination == nullptr || numEntries <= 0)
        return 0;
    const juce::ScopedLock l1 (getLock());
    const juce::ScopedLock l2 (getPeakLock());
    const juce::ScopedLock l3 (getRecordingPeakLock());
    const auto available = getNumPeaks();
    int filled = 0;
    for (int i = 0; i < numEntries; ++i)
    {
        const auto entry = firstEntry + i;
        const bool exists = entry >= 0 && entry < available;
        destination[i] = exists ? getPeak (entry, channel) : VPeak {};
        filled += exists ? 1 : 0;
    }
    return filled;
}

bool VCacheMap::readPeakExtremes (juce::int64 first, juce::int64 last, int channel, VPeak& result) const
{
    const juce::ScopedLock l1 (getLock());
    const juce::ScopedLock l2 (getPeakLock());
    const juce::ScopedLock l3 (getRecordingPeakLock());
    first = juce::jmax ((juce::int64) 0, first);
    last = juce::jmin (getNumPeaks() - 1, last);
    if (first > last)
        return false;

    bool any = false;
    const auto add = [&result, &any] (VPeak p)
    {
        // The first peak replaces the result instead of merging with it, so the caller's initial
        // value has no influence.
        result = any ? VPeak { juce::jmin (result.minimum, p.minimum), juce::jmax (result.maximum, p.maximum) } : p;
        any = true;
    };

    // Live peaks sit in the middle of the runs while recording, so entries are then looked up one
    // by one, as they are when there are no runs or the channel is out of range.
    if (recording.load() != nullptr || ! hasPeaks || channel < 0 || channel >= peakChannels || peakRuns.empty())
    {
        for (auto entry = first; entry <= last; ++entry)
            add (getPeak (entry, channel));
        return any;
    }

    auto run = std::upper_bound (peakRuns.begin(), peakRuns.end(), first,
                                 [] (juce::int64 e, const PeakRun& r) { return e < r.firstEntry; });
    if (run != peakRuns.begin())
        --run;
    // Each run is used up in the order head, silence, stored; entry advances through the whole
    // audio and local within the run.
    for (auto entry = first; entry <= last && run != peakRuns.end(); ++run)
    {
        const auto runEnd = juce::jmin (last + 1, run->firstEntry + run->getNumEntries());
        auto local = entry - run->firstEntry;
        for (; entry < runEnd && local < run->headEntries; ++entry, ++local)
            add (run->head[(size_t) local * (size_t) peakChannels + (size_t) channel]);
        if (entry < runEnd && local < run->headEntries + run->silentEntries)
        {
            // One zero peak stands for the whole silent stretch, which is then skipped in a single
            // step.
            add ({});
            const auto silentEnd = juce::jmin (runEnd - entry, run->headEntries + run->silentEntries - local);
            entry += silentEnd;
            local += silentEnd;
        }
        if (entry < runEnd)
        {
            // Turns the place in the run into an index of the cache's entries. With 1 head entry,
            // no silence and storedFirst = 3, local 2 is stored entry 4.
            const auto storedStart = run->storedFirst + local - run->headEntries - run->silentEntries;
            add (run->stored->getPeakExtremes (channel, (int) storedStart, (int) (storedStart + (runEnd - entry) - 1)));
            entry = runEnd;
        }
    }
    return any;
}

juce::CriticalSection& VCacheMap::getRecordingPeakLock() const noexcept
{
    if (auto* running = recording.load())
        return running->getLivePeaks().getLock();
    // The caller already holds this lock, so taking it again does nothing harmful and drawing code
    // needs no separate case.
    return lock;
}

// Changes under the map's lock, so code holding it sees one recording throughout. The count
// restarts at 0 because it refers to the new recording's blocks.
void VCacheMap::setRecording (VRecordAction* newRecording, int blockLength)
{
    const juce::ScopedLock sl (lock);
    recording = newRecording;
    recordBlockLength = blockLength;
    recordBlocksTakenIn = 0;
}

juce::CriticalSection& VCacheMap::getPeakLock() const noexcept
{
    return hasPeaks ? peakLock : lock;
}

// Prints each clip's place in the edited audio beside its range in the cache: 300 frames from
// cache frame 500, after 1000 earlier frames, show as [1000,1300) and [500,800).
void VCacheMap::dump() const
{
    const juce::ScopedLock sl (lock);
    VLogger::logf (true, "*** Current Cache Map:");
    juce::int64 p = 0;
    int index = 0;
    for (const auto& clip : clips)
    {
        const auto q = p + clip.getLength();
        VLogger::writeToLog ("Clip #" + juce::String (index++) + ": [" + juce::String (p) + "," + juce::String (q)
                             + ") in file " + (clip.cache != nullptr ? clip.cache->getName() : juce::String())
                             + " of range [" + juce::String (clip.start) + "," + juce::String (clip.end) + ")");
        p = q;
    }
}
