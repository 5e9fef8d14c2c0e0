/*
 * Reads a document ahead on a background thread into a ring, from which a reader takes samples
 * without waiting for the file. The filler works in useTimeSlice and fill under sourceLock, while
 * seek, read and isShortOf talk to it through atomics and the fifo. A seek stores a position and
 * raises requestedSeek; the filler restarts the ring there and publishes the same number in
 * servedSeek, and until the two match read gives no frames. setSource resets both sides, so it
 * must not run at the same time as read or seek.
 */
#include "processors/core/VDocumentPrefetch.h"

#include "document/VAudioFile.h"

namespace
{
constexpr int fillChunk = 8192;
// Makes 32768 frames, which a primed setSource collects in four calls of fill if the document is
// long enough.
constexpr int primeFrames = 4 * fillChunk;
} // namespace

struct VDocumentPrefetch::FillThread : public juce::TimeSliceThread
{
    FillThread() : juce::TimeSliceThread ("Preview Prefetch") { startThread(); }
    ~FillThread() override { stopThread (4000); }
};

VDocumentPrefetch::VDocumentPrefetch()
{
    thread->addTimeSliceClient (this);
}

VDocumentPrefetch::~VDocumentPrefetch()
{
    // Waits for a slice in progress.
    thread->removeTimeSliceClient (this);
}

// Once this returns, the filler no longer touches the previous file, because it uses the file only
// under sourceLock. Passing null therefore detaches a document.
void VDocumentPrefetch::setSource (VAudioFile* newFile, int numChannels, juce::int64 position, bool prime,
                                   juce::Range<juce::int64> newLoop)
{
    const juce::ScopedLock sl (sourceLock);
    file = newFile;
    loop = newLoop.getStart() >= 0 ? newLoop : juce::Range<juce::int64>();
    numChannels = juce::jmax (1, numChannels);
    if (ring.getNumChannels() != numChannels)
    {
        ring.setSize (numChannels, capacity);
        scratch.setSize (numChannels, fillChunk);
    }
    fifo.reset();
    fillPosition = wrapped (juce::jmax ((juce::int64) 0, position));
    readerPosition = ringPosition = pendingPosition = fillPosition;
    requestedPosition.store (fillPosition);
    servedPosition.store (fillPosition);
    exhausted.store (file == nullptr);
    // Counts the latest request as served, so a seek still pending for the old source is not
    // carried out on the new one.
    servedSeek.store (requestedSeek.load());
    syncedSeek = servedSeek.load();

    // Reads on the calling thread, and stops early when fill meets the document's end or a full
    // ring.
    if (file != nullptr && prime)
        while (fifo.getNumReady() < primeFrames && fill (primeFrames - fifo.getNumReady()))
        {
        }
}

// Maps only the exact end: with a loop from 1000 to 5000, 5000 becomes 1000, while 5001 stays as
// it is.
juce::int64 VDocumentPrefetch::wrapped (juce::int64 position) const noexcept
{
    return ! loop.isEmpty() && position == loop.getEnd() ? loop.getStart() : position;
}

// Counts the frames between two positions in the order the ring delivers them, or gives -1. With a
// loop from 1000 to 5000, 4800 to 1100 is 200 + 100 = 300, but 4800 to 6000 is -1, because the
// filling jumps back at 5000.
juce::int64 VDocumentPrefetch::distanceAhead (juce::int64 from, juce::int64 to) const noexcept
{
    const bool inLoop = ! loop.isEmpty() && from >= loop.getStart() && from < loop.getEnd();
    if (to >= from && (! inLoop || to < loop.getEnd()))
        return to - from;
    if (inLoop && to >= loop.getStart() && to < loop.getEnd())
        return loop.getEnd() - from + to - loop.getStart();
    return -1;
}

void VDocumentPrefetch::seek (juce::int64 position) noexcept
{
    position = wrapped (position);
    readerPosition = position;
    // A position a little ahead of what is (or will be) in the ring is reached by skipping, so a
    // play head that moves on while the ring is being filled does not restart the filling.
    const auto base = syncedSeek == servedSeek.load (std::memory_order_acquire) && isServed() ? ringPosition
                                                                                               : pendingPosition;
    if (const auto ahead = distanceAhead (base, position); ahead >= 0 && ahead < capacity)
        return;

    pendingPosition = position;
    // Must come before the counter rises: a filler that sees the new number then also sees this
    // position or a later one.
    requestedPosition.store (position);
    requestedSeek.fetch_add (1, std::memory_order_release);
    // Calls the filler now rather than after its pause; the thread's list lock is held only
    // briefly, never while a client runs.
    thread->moveToFrontOfQueue (this);
}

bool VDocumentPrefetch::isServed() const noexcept
{
    return servedSeek.load (std::memory_order_acquire) == requestedSeek.load (std::memory_order_relaxed);
}

int VDocumentPrefetch::read (float* const* channels, int numChannels, int numFrames) noexcept
{
    if (numFrames <= 0 || ! isServed())
        return 0;

    const auto served = servedSeek.load (std::memory_order_acquire);
    // The first read after a served seek adopts the position where the filler restarted the ring;
    // until then ringPosition describes the old contents.
    if (syncedSeek != served)
    {
        syncedSeek = served;
        ringPosition = servedPosition.load();
    }
    const auto ahead = distanceAhead (ringPosition, readerPosition);
    // Frames already taken from the ring cannot be read again, so a reader behind it asks for a
    // refill and gets nothing this time.
    if (ahead < 0)
    {
        seek (readerPosition);
        return 0;
    }
    if (ahead > 0)
    {
        // Skipped frames may run over the loop's end; the ring's position follows the reading.
        const auto skip = (int) juce::jmin (ahead, (juce::int64) fifo.getNumReady());
        fifo.finishedRead (skip);
        ringPosition += skip;
        // With a loop from 1000 to 5000, skipping 300 frames from 4800 gives 5100, which becomes
        // 1100.
        if (! loop.isEmpty() && ringPosition >= loop.getEnd() && ringPosition - skip < loop.getEnd())
            ringPosition = loop.getStart() + (ringPosition - loop.getEnd());
        if (skip < ahead)
            return 0;
    }

    // One read stops at the loop's end, so callers must expect fewer frames than they asked for:
    // at 4900 with the end at 5000, 512 becomes 100, and the next read begins at the loop's start.
    if (! loop.isEmpty() && readerPosition < loop.getEnd())
        numFrames = (int) juce::jmin ((juce::int64) numFrames, loop.getEnd() - readerPosition);
    int start1, size1, start2, size2;
    fifo.prepareToRead (numFrames, start1, size1, start2, size2);
    const int got = size1 + size2;
    for (int c = 0; c < numChannels; ++c)
    {
        // Channels the ring does not have become silent, but only for the frames delivered;
        // anything after them in the caller's buffers is left untouched.
        if (c >= ring.getNumChannels())
        {
            juce::FloatVectorOperations::clear (channels[c], got);
            continue;
        }
        if (size1 > 0)
            juce::FloatVectorOperations::copy (channels[c], ring.getReadPointer (c, start1), size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (channels[c] + size1, ring.getReadPointer (c, start2), size2);
    }
    fifo.finishedRead (got);
    readerPosition = wrapped (readerPosition + got);
    ringPosition = readerPosition;
    return got;
}

bool VDocumentPrefetch::isShortOf (int numFrames) const noexcept
{
    if (! isServed())
        return true;
    // Nothing more will come, so waiting would not help even if too few frames are left.
    if (exhausted.load (std::memory_order_acquire))
        return false;
    const auto served = servedSeek.load (std::memory_order_acquire);
    const auto ringStart = syncedSeek == served ? ringPosition : servedPosition.load();
    const auto ahead = distanceAhead (ringStart, readerPosition);
    // Frames that will be skipped do not count: 1000 ready with 600 to skip leaves 400, which is
    // short of 512.
    return ahead < 0 || fifo.getNumReady() - ahead < numFrames;
}

// Adds at most one chunk and returns false when nothing could be added. Callers hold sourceLock
// and have checked that file is not null.
bool VDocumentPrefetch::fill (int maximumFrames)
{
    const auto length = file->getLength();
    // A loop is followed only while the filling is before its end and that end lies within the
    // document; otherwise the filling runs on to the document's end.
    const bool looping = ! loop.isEmpty() && fillPosition < loop.getEnd() && loop.getEnd() <= length;
    const auto end = looping ? loop.getEnd() : length;
    const auto frames = (int) juce::jmin ((juce::int64) juce::jmin (maximumFrames, fifo.getFreeSpace(), fillChunk),
                                          end - fillPosition);
    if (frames <= 0)
    {
        // No room and no more frames both lead here; only the second counts as exhausted.
        exhausted.store (fillPosition >= length, std::memory_order_release);
        return false;
    }

    juce::AudioBuffer<float> part (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), 0, frames);
    part.clear();
    file->getSamples (part, fillPosition);

    int start1, size1, start2, size2;
    fifo.prepareToWrite (frames, start1, size1, start2, size2);
    for (int c = 0; c < ring.getNumChannels(); ++c)
    {
        if (size1 > 0)
            ring.copyFrom (c, start1, part, c, 0, size1);
        if (size2 > 0)
            ring.copyFrom (c, start2, part, c, size1, size2);
    }
    fifo.finishedWrite (size1 + size2);
    fillPosition += size1 + size2;
    if (looping && fillPosition >= loop.getEnd())
        fillPosition = loop.getStart();
    exhausted.store (! looping && fillPosition >= length, std::memory_order_release);
    return true;
}

int VDocumentPrefetch::useTimeSlice()
{
    const juce::ScopedLock sl (sourceLock);
    if (file == nullptr)
        return 100;

    // A seek: the reader leaves the ring alone until servedSeek matches its request again.
    const auto seekId = requestedSeek.load (std::memory_order_acquire);
    if (seekId != servedSeek.load (std::memory_order_relaxed))
    {
        fifo.reset();
        fillPosition = wrapped (juce::jmax ((juce::int64) 0, requestedPosition.load()));
        exhausted.store (false);
        servedPosition.store (fillPosition);
        // The first chunk is written before servedSeek is published, so the reader finds it as
        // soon as the seek counts as served. If another seek came in meanwhile, seekId is already
        // outdated and the next slice starts over.
        fill (fillChunk);
        servedSeek.store (seekId, std::memory_order_release);

        return 0;
    }
    // The result is the pause in milliseconds: short while frames are still being added, longer
    // once the ring is full or the document has ended.
    return fill (capacity) ? 1 : 10;
}
