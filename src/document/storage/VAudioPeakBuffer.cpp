/*
 * Reduces audio to one minimum and maximum per channel for each run of framesPerPeak frames, and
 * answers range queries over these entries. New entries come from addSamples, which carries an
 * unfinished run in the accumulator between calls, or ready-made from appendPeakData; flush ends
 * the unfinished run and writes everything out. The first dataSize bytes of peakData hold
 * numEntries entries in the file's byte order, and blocks summarises whole groups of them, counted
 * from entry 0. Whatever changes the entries must bring blocks up to date, which
 * addCompletedBlocks does.
 */
#include "document/storage/VAudioPeakBuffer.h"

#include <algorithm>
#include <cstring>

VAudioPeakBuffer::VAudioPeakBuffer (int channels)
    : numChannels (juce::jmax (0, channels)),
      accumulator (juce::jmax (0, channels), framesPerPeak)
{
    // A new AudioBuffer holds undefined samples, and addSamples relies on zeros wherever it copies
    // nothing.
    accumulator.clear();
}

// Called with the lock held. A channel the source lacks gets a pair of zeros, since getPeak finds
// entries by a fixed size.
void VAudioPeakBuffer::appendEntry (const juce::AudioBuffer<float>& source, int startFrame, int numFrames)
{
    const auto entryBytes = (size_t) numChannels * bytesPerPair;
    // Doubling keeps reallocations rare: a full block of 800 bytes that needs 16 more grows to
    // 1600. Within reserved capacity nothing is allocated.
    if (peakData.getSize() < dataSize + entryBytes)
        peakData.setSize (juce::jmax ((size_t) (dataSize + entryBytes), peakData.getSize() * 2), false);

    auto* out = reinterpret_cast<float*> (static_cast<char*> (peakData.getData()) + dataSize);
    const int usable = juce::jmin (numChannels, source.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        float minimum = 0.0f, maximum = 0.0f;
        if (c < usable && ! source.hasBeenCleared() && numFrames > 0)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (source.getReadPointer (c, startFrame), numFrames);
            minimum = range.getStart();
            maximum = range.getEnd();
        }
        out[2 * c] = juce::ByteOrder::swapIfBigEndian (minimum);
        out[2 * c + 1] = juce::ByteOrder::swapIfBigEndian (maximum);
    }

    dataSize += entryBytes;
    ++numEntries;
    addCompletedBlocks();
}

// Finds the next block to build from the size of blocks, so one call catches up however many
// entries were added. With blocks of 10 entries, say, 35 entries give three blocks and the last
// five wait.
void VAudioPeakBuffer::addCompletedBlocks() noexcept
{
    if (numChannels <= 0)
        return;
    const auto wholeBlocks = (size_t) (numEntries / entriesPerBlock);
    // Within the reserved capacity (reserve) this never allocates: live peaks grow on the audio thread.
    while (blocks.size() / (size_t) numChannels < wholeBlocks)
    {
        const int first = (int) (blocks.size() / (size_t) numChannels) * entriesPerBlock;
        for (int c = 0; c < numChannels; ++c)
        {
            // Starts from a real entry rather than zero, so a block whose values are all positive
            // keeps its true minimum.
            VPeak block = getPeak (c, first);
            for (int i = first + 1; i < first + entriesPerBlock; ++i)
            {
                const auto p = getPeak (c, i);
                block.minimum = juce::jmin (block.minimum, p.minimum);
                block.maximum = juce::jmax (block.maximum, p.maximum);
            }
            blocks.push_back (block);
        }
    }
}

// Checks no bounds, so first and last must be existing entries; if last lies before first, the
// result is entry first alone.
VPeak VAudioPeakBuffer::getPeakExtremes (int channel, int first, int last) const noexcept
{
    VPeak result = getPeak (channel, first);
    const int numBlocks = numChannels > 0 ? (int) (blocks.size() / (size_t) numChannels) : 0;
    for (int i = first + 1; i <= last;)
    {
        VPeak p;
        // A block is used when it starts at i, ends by last and is already built. With blocks of
        // 10, say, the range 3 to 34 reads 3 to 9 singly, then two blocks, then 30 to 34 singly.
        if (i % entriesPerBlock == 0 && i + entriesPerBlock - 1 <= last && i / entriesPerBlock < numBlocks)
        {
            p = blocks[(size_t) (i / entriesPerBlock) * (size_t) numChannels + (size_t) channel];
            i += entriesPerBlock;
        }
        else
        {
            p = getPeak (channel, i++);
        }
        result.minimum = juce::jmin (result.minimum, p.minimum);
        result.maximum = juce::jmax (result.maximum, p.maximum);
    }
    return result;
}

// Returns the number of entries completed. With 100 frames per entry and 30 pending, 250 new
// frames split into 70 to finish the run, one whole run and 80 left pending, so it returns 2.
int VAudioPeakBuffer::addSamples (const juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (lock);
    const int n = buffer.getNumSamples();
    const int usable = juce::jmin (numChannels, buffer.getNumChannels());
    int added = 0;

    // Top up the unfinished run first.
    const int fill = juce::jmin (n, framesPerPeak - pendingFrames);
    if (fill > 0 && ! buffer.hasBeenCleared())
        for (int c = 0; c < usable; ++c)
            accumulator.copyFrom (c, pendingFrames, buffer, c, 0, fill);
    // A cleared block leaves zeros; the accumulator is clear beyond the pending frames.
    pendingFrames += juce::jmax (0, fill);

    if (pendingFrames == framesPerPeak)
    {
        appendEntry (accumulator, 0, framesPerPeak);
        accumulator.clear();
        pendingFrames = 0;
        ++added;
    }

    // Whole runs straight from the block.
    const int wholeRuns = (n - fill) / framesPerPeak;
    for (int run = 0; run < wholeRuns; ++run)
    {
        appendEntry (buffer, fill + run * framesPerPeak, framesPerPeak);
        ++added;
    }

    const int rest = n - fill - wholeRuns * framesPerPeak;
    // Frames can be left over only if the top-up completed its run, so the accumulator is empty
    // here and copying to its start overwrites nothing.
    if (rest > 0)
    {
        if (! buffer.hasBeenCleared())
            for (int c = 0; c < usable; ++c)
                accumulator.copyFrom (c, 0, buffer, c, n - rest, rest);
        pendingFrames = rest;
    }

    return added;
}

void VAudioPeakBuffer::appendPeakData (const juce::MemoryBlock& data, int numBytes)
{
    const juce::ScopedLock sl (lock);
    // Limits the count to what the block really holds; a negative count becomes zero.
    numBytes = juce::jlimit (0, (int) data.getSize(), numBytes);
    const int entryBytes = numChannels * bytesPerPair;
    if (entryBytes <= 0)
        return;

    // Only whole entries are kept, so later entries stay aligned.
    const int wholeBytes = (numBytes / entryBytes) * entryBytes;
    if (peakData.getSize() < dataSize + (size_t) wholeBytes)
        peakData.setSize (juce::jmax ((size_t) dataSize + (size_t) wholeBytes, peakData.getSize() * 2), false);
    peakData.copyFrom (data.getData(), (size_t) dataSize, (size_t) wholeBytes);
    dataSize += (juce::uint64) wholeBytes;
    numEntries += wholeBytes / entryBytes;
    addCompletedBlocks();
}

// Writes all entries held, not just new ones, and keeps them, so flushing twice to one stream
// would store them twice. The result tells whether a partial entry was added, not whether the
// write succeeded.
bool VAudioPeakBuffer::flush (juce::OutputStream* stream)
{
    const juce::ScopedLock sl (lock);
    bool added = false;

    if (pendingFrames > 0)
    {
        // The accumulator holds zeros past the pending frames; use the pending frames only.
        appendEntry (accumulator, 0, pendingFrames);
        accumulator.clear();
        pendingFrames = 0;
        added = true;
    }

    if (stream != nullptr && dataSize > 0)
        stream->write (peakData.getData(), (size_t) dataSize);

    return added;
}

void VAudioPeakBuffer::removeFirstPeaks (int count)
{
    const juce::ScopedLock sl (lock);
    count = juce::jlimit (0, numEntries, count);
    if (count == 0)
        return;

    const auto bytes = (size_t) count * (size_t) numChannels * bytesPerPair;
    auto* data = static_cast<char*> (peakData.getData());
    // Source and target overlap unless at least half the entries go, hence memmove. Remaining
    // entries are renumbered from 0, and pending frames stay.
    std::memmove (data, data + bytes, (size_t) dataSize - bytes);
    dataSize -= bytes;
    numEntries -= count;
    // The blocks start at entry 0: summarise them again (the capacity stays).
    blocks.clear();
    addCompletedBlocks();
}

// The count is a total, not an addition to the entries present, and existing entries are kept.
void VAudioPeakBuffer::reserve (int entries)
{
    const juce::ScopedLock sl (lock);
    const auto bytes = (size_t) juce::jmax (0, entries) * (size_t) numChannels * bytesPerPair;
    if (peakData.getSize() < bytes)
        peakData.setSize (bytes, false);
    blocks.reserve ((size_t) (juce::jmax (0, entries) / entriesPerBlock + 1) * (size_t) numChannels);
}

// The memory stays allocated, so a reserved buffer can be refilled without allocating.
void VAudioPeakBuffer::clear()
{
    const juce::ScopedLock sl (lock);
    dataSize = 0;
    numEntries = 0;
    pendingFrames = 0;
    accumulator.clear();
    blocks.clear();
}

VPeak VAudioPeakBuffer::getPeak (int channel, int entry) const noexcept
{
    const auto* values = static_cast<const float*> (peakData.getData());
    // Each pair takes two floats: in stereo, entry 3 of channel 1 gives (3 * 2 + 1) * 2 = 14, so
    // the minimum is value 14 and the maximum value 15.
    const auto index = ((size_t) entry * (size_t) numChannels + (size_t) channel) * 2;
    return { juce::ByteOrder::swapIfBigEndian (values[index]), juce::ByteOrder::swapIfBigEndian (values[index + 1]) };
}
