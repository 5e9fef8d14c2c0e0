#pragma once

#include "document/storage/VAudioPeakBuffer.h"
#include "platform/VWriteBehind.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** One pair of cache files in this process's cache folder: "<name>.pcm" holds interleaved
    little-endian float32 frames without header, "<name>.pks" a minimum and maximum per 100
    frames and channel (see VAudioPeakBuffer). Every action owns one pair and only this class
    reads or writes the files. All operations hold one recursive lock for their whole duration.
    Destroying the cache deletes both files. */
class VAudioCache
{
public:
    static constexpr int bytesPerSample = 4;

    VAudioCache() = default;
    VAudioCache (const juce::String& name, int numChannels, int sampleRate);
    virtual ~VAudioCache();

    /** Names both files after name, inside the cache folder. Open streams are left alone. */
    void setName (const juce::String& name);
    /** Places the pair at sampleFile and its "pks" sibling instead of the cache folder. */
    void setSampleFile (const juce::File& sampleFile);
    juce::String getName() const;
    void setFormat (int sampleRate, int numChannels);

    bool filesExist() const;

    /** Opens both files for appending, creating them when missing. */
    bool openForWriting();
    bool openForReading();

    /** Appends every frame of the buffer (which has this cache's channel count). False when the
        files cannot be opened or the disk refuses the bytes (full disk, vanished folder): the
        frame count then holds only the frames that reached the file completely, and every later
        write of this cache fails too, so no audio is ever appended after a gap. */
    bool writeSamples (const juce::AudioBuffer<float>& buffer);
    /** When a write run's sample pages go to the disk and leave the page cache (VWriteBehind);
        the defaults suit every cache. For the next openForWriting. */
    void setWriteBehindLimits (VWriteBehind::Limits limits);
    /** Adds the buffer's peaks to this write run; they reach the peak file at close(). */
    bool addPeaks (const juce::AudioBuffer<float>& buffer);

    /** Reads numFrames (0: the destination's length) from startFrame into the destination at
        destinationStart. Frames past the end of the file read as zeros. Does nothing when the
        files cannot be opened. Returns the frames that came from the file; fewer than asked
        means the file vanished or was cut short. */
    int readSamples (juce::AudioBuffer<float>& destination, juce::MemoryBlock& scratch,
                      juce::int64 startFrame, int destinationStart, int numFrames);
    /** Appends stored peak entries firstEntry .. firstEntry + numEntries - 1 to the destination. */
    void readPeaks (VAudioPeakBuffer& destination, juce::MemoryBlock& scratch,
                    juce::int64 firstEntry, int numEntries);

    /** The stored peak entries, read into memory once and shared by everyone who shows this
        cache; each call first appends the entries written since the last one. Entries are never
        rewritten (write runs only append), so loaded entries stay valid. Null when the files
        cannot be opened. */
    std::shared_ptr<VAudioPeakBuffer> getStoredPeaks (juce::MemoryBlock& scratch);

    /** Ends a write run (writing its peaks) and closes every stream. False when a write of the
        run failed, its buffered bytes or peaks included. */
    bool close();
    /** True once a write of this cache failed. */
    bool hasWriteFailed() const;
    /** Deletes both files when both exist and resets the frame count. Callers close first. */
    void deleteFiles();

    juce::int64 getNumFrames() const;
    int getNumChannels() const;
    int getSampleRate() const;
    juce::File getSampleFile() const;
    juce::File getPeakFile() const;

private:
    juce::File sampleFile, peakFile;
    int numChannels = 0;
    juce::int64 numFrames = 0;
    int sampleRate = 0;
    juce::CriticalSection lock;

    std::unique_ptr<juce::FileOutputStream> sampleOutput, peakOutput;
    std::unique_ptr<juce::FileInputStream> sampleInput, peakInput;
    std::unique_ptr<VAudioPeakBuffer> pendingPeaks;
    std::weak_ptr<VAudioPeakBuffer> storedPeaks;   // alive while a cache map shows this cache
    juce::MemoryBlock writeScratch;
    VWriteBehind writeBehind;   // keeps a large write run from piling up dirty pages
    bool writeFailed = false;

    void keepOnlyCompleteFrames (int framesOffered);

    JUCE_DECLARE_NON_COPYABLE (VAudioCache)
};
