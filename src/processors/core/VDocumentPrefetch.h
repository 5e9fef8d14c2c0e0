#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class VAudioFile;

/** Reads a document ahead of a preview that plays it at a pace of its own (Time and Pitch): a
    shared background thread fills a ring from the reading position, and the audio thread takes
    what was filled without touching the document. A seek restarts the filling elsewhere; until
    the thread has started there, nothing is ready. Over a loop the filling goes on at the loop's
    start when it reaches its end, so a reader that has read the loop's last frame finds its
    first ready next.

    The reading side (seek, read, getPosition) and setSource are called under the owner's lock,
    so they never run at the same time; only the filling runs beside them. */
class VDocumentPrefetch : private juce::TimeSliceClient
{
public:
    VDocumentPrefetch();
    ~VDocumentPrefetch() override;

    /** Frames the ring holds ahead of the reader. */
    static constexpr int capacity = 1 << 16;

    /** Not on the audio thread: the document and channel count to read, from position on, and
        the loop the reading wraps inside (empty: none). Waits for a fill in progress; with prime,
        fills the first part of the ring before it returns, so a preview prepared at a position
        starts without a gap. Null stops all reading. */
    void setSource (VAudioFile* file, int numChannels, juce::int64 position, bool prime,
                    juce::Range<juce::int64> loop = {});

    /** Audio thread: later reads start at position. */
    void seek (juce::int64 position) noexcept;
    /** Audio thread: up to numFrames frames into the first numChannels channels (channels the
        ring does not hold are cleared), never past the loop's end; returns the frames given, 0
        while nothing is ready. Having read the loop's last frame, the position is its start. */
    int read (float* const* channels, int numChannels, int numFrames) noexcept;
    /** The reading side's thread, or while it is idle: fewer than numFrames frames are ready
        from the reading position on, and the document goes on there. */
    bool isShortOf (int numFrames) const noexcept;
    /** Audio thread: the document position of the next frame read returns. */
    juce::int64 getPosition() const noexcept { return readerPosition; }

private:
    int useTimeSlice() override;
    /** Under sourceLock: reads the next part of the document into the ring; false when the ring
        is full or the document ends. */
    bool fill (int maximumFrames);
    bool isServed() const noexcept;
    /** Frames from one position to another along the reading (over the loop's end to its start);
        -1 when the reading does not come to it. */
    juce::int64 distanceAhead (juce::int64 from, juce::int64 to) const noexcept;
    /** The position after the frame before it: the loop's start after its end. */
    juce::int64 wrapped (juce::int64 position) const noexcept;

    juce::CriticalSection sourceLock; // held while filling and while the source changes
    VAudioFile* file = nullptr;
    juce::AudioBuffer<float> ring, scratch;
    juce::AbstractFifo fifo { capacity };
    juce::int64 fillPosition = 0; // under sourceLock
    juce::Range<juce::int64> loop; // set with the source only

    std::atomic<juce::int64> requestedPosition { 0 }, servedPosition { 0 };
    std::atomic<juce::uint32> requestedSeek { 0 }, servedSeek { 0 };
    std::atomic<bool> exhausted { false };
    // The reading side only: the position wanted next, the position of the ring's next frame
    // (once synced to the filler's latest start), and the position last asked of the filler.
    juce::int64 readerPosition = 0, ringPosition = 0, pendingPosition = 0;
    juce::uint32 syncedSeek = 0;

    struct FillThread;
    juce::SharedResourcePointer<FillThread> thread;

    JUCE_DECLARE_NON_COPYABLE (VDocumentPrefetch)
};
