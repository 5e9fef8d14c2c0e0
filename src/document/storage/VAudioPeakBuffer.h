#pragma once

#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

/** Minimum and maximum of one channel over one run of frames. */
struct VPeak
{
    float minimum = 0.0f;
    float maximum = 0.0f;

    bool operator== (const VPeak& other) const noexcept { return minimum == other.minimum && maximum == other.maximum; }
};

/** Drawing data of audio: for every run of 100 frames, per channel, the minimum and maximum
    sample. Fed with blocks of any length; the frames of an unfinished run wait for the next block.
    Entries are stored as in a peak file: entry i, channel c at byte (i * channels + c) * 8, the
    minimum first, both little-endian 32-bit floats. */
class VAudioPeakBuffer
{
public:
    static constexpr int framesPerPeak = 100;
    static constexpr int bytesPerPair = 8;
    /** Entries summarised by one block of the coarse level kept beside them. */
    static constexpr int entriesPerBlock = 64;

    explicit VAudioPeakBuffer (int numChannels);
    virtual ~VAudioPeakBuffer() = default;

    /** Adds the buffer's frames; returns the number of entries they completed. */
    int addSamples (const juce::AudioBuffer<float>& buffer);

    /** Appends the whole entries among the first numBytes of data (entries read from a peak file). */
    void appendPeakData (const juce::MemoryBlock& data, int numBytes);

    /** Closes a pending partial run as one last entry; then writes every entry to the stream when
        one is given. Returns whether an entry was added. */
    bool flush (juce::OutputStream* stream);

    /** Removes entries from the front; the memory stays reserved for later entries. */
    void removeFirstPeaks (int count);
    /** Makes room for numEntries entries, so that adding up to that many does not allocate. */
    void reserve (int numEntries);
    void clear();

    /** Reads without locking: callers hold getLock() and pass valid indices. */
    VPeak getPeak (int channel, int entry) const noexcept;
    /** The smallest minimum and largest maximum of entries first..last (inclusive) of one channel,
        the whole blocks among them read from the coarse level. Callers hold getLock() and pass
        valid indices with first <= last. */
    VPeak getPeakExtremes (int channel, int first, int last) const noexcept;

    int getNumPeaks() const noexcept { return numEntries; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumPendingFrames() const noexcept { return pendingFrames; }
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    void appendEntry (const juce::AudioBuffer<float>& source, int startFrame, int numFrames);
    /** Summarises the entries that completed a block since the last call. */
    void addCompletedBlocks() noexcept;

    juce::MemoryBlock peakData;
    juce::uint64 dataSize = 0;
    const int numChannels;
    int numEntries = 0;
    int pendingFrames = 0;
    juce::AudioBuffer<float> accumulator;
    std::vector<VPeak> blocks;   // block b, channel c at b * numChannels + c; whole blocks only
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (VAudioPeakBuffer)
};
