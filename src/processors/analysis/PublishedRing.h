#pragma once

#include <cstdint>
#include <vector>

/** A ring of the latest samples that the audio thread writes, and a copy of it for readers on
    other threads. publish() brings the copy up to date by copying only what was written since the
    last publish; the owner calls it under a lock that the audio thread only tries, so a busy
    reader delays the copy, never the audio. Not thread-safe by itself. */
class PublishedRing
{
public:
    /** Message thread: a new length (at least 1), everything zero; the write position stays and
        restarts at 0 when beyond the new length. */
    void setLength (int newLength);
    int getLength() const noexcept { return length; }

    /** Audio thread: appends one sample; allocates nothing. */
    void write (float sample) noexcept;
    /** Audio thread, under the owner's publish lock: copies what changed into the published ring. */
    void publish() noexcept;

    /** The published ring, in ring order, and the position of its next write (its oldest sample). */
    const std::vector<float>& getPublished() const noexcept { return published; }
    int getPublishedPosition() const noexcept { return publishedPosition; }
    /** The audio side's next write position. */
    int getWritePosition() const noexcept { return position; }

private:
    std::vector<float> ring, published;
    std::int32_t length = 0, position = 0, publishedPosition = 0;
    std::int32_t unpublished = 0;
};
