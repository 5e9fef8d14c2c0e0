#pragma once

#include "document/actions/VActionProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

class VAudioFile;
class VSampleTypeConverter;

/** The audio path between one document and the audio device. For playback two disk buffers of
    3 seconds at the document's rate alternate: the audio thread reads one while the engine's disk
    thread refills the other. The stream is cut into blocks of the device's block size, run through
    the processor chain at the document's rate (this is how processors are previewed) and converted
    to the device's rate. For recording the same buffers carry the converted, processed input to
    the document's record action.

    Threads: the audio thread renders, the disk thread fills and prepares, the message thread
    changes the document and the chain. The audio thread never waits for the others: the chain
    reaches it as a published list that the message thread replaces without a lock, and the
    track's own lock is held only by work done while playback is stopped (a new document,
    preparing); a block in which it is held anyway is silent. */
class VAudioTrack
{
public:
    VAudioTrack();
    virtual ~VAudioTrack();

    /** Message thread, playback stopped: stores the document when it differs, after any running
        disk fill has finished. */
    void setFile (VAudioFile* file);
    VAudioFile* getFile() const noexcept { return file.load(); }

    /** Disk thread, before playback starts: sizes every buffer for the device and the document
        and prepares the chain at the document's rate. While recording it also starts the
        document's recording. */
    void prepare (double deviceSampleRate, int blockSize, int numChannels);

    /** Audio thread: the next block from the read buffer through the chain; true when the read
        buffer was used up and the other one taken. Called with the track's lock held. After a
        block that a processor previewed at a pace of its own, the buffers are read on from the
        document frame it had come to: when its preview stops, playback goes on from the frame
        heard. */
    bool pullBlock();
    /** Audio thread: renders into the device's output (added to it); true when a disk buffer was
        used up. */
    bool renderPlayback (juce::AudioBuffer<float>& output);
    /** Audio thread, after renderPlayback: the document frame being heard when a processor of the
        chain previews the document at a pace of its own (it changes the length), or -1 when the
        frames heard are those read from the disk buffers. */
    juce::int64 getPreviewPosition() const noexcept { return previewPosition.load(); }
    /** Audio thread: takes the device's input into the record buffers and the live peaks; true
        when a disk buffer was filled. */
    bool renderRecord (const juce::AudioBuffer<float>& input, bool playing);

    /** Disk thread: refills the idle disk buffer from the read position (advanced, wrapped inside
        the loop range), or while recording writes the full one to the record action. */
    void fillBuffer (juce::int64& readPosition);

    /** Switching on makes the next prepare start a recording into the document at position
        (within [0, length]; at the length the take is appended). Switching off writes the frames
        recorded since the last full buffer, after any running disk write, and ends the
        document's recording. */
    void setRecording (bool shouldRecord, juce::int64 position = 0);
    /** The document frames the last recording filled: from where it started, as many frames as
        reached the document. */
    juce::Range<juce::int64> getLastTake() const noexcept
    {
        return { recordStart.load(), recordStart.load() + recordedFrames.load() };
    }
    /** True when the running recording could not write a block (the disk is full or the cache
        folder gone): the engine then ends it. */
    bool hasRecordingFailed() const;
    bool isRecording() const noexcept { return recording.load(); }

    /** Where a processor joins the chain: previewed processors in the order they were added, then
        the meters, so that a meter measures what is played. */
    enum class Placement
    {
        beforeMeters,
        meter
    };

    /** Message thread: adds a processor (prepared for the document when one is set, while the
        audio thread goes on rendering with the chain as it was); a null one or one already in the
        chain is ignored. */
    void addProcessor (VActionProcessor::Ptr processor, Placement placement = Placement::beforeMeters);
    /** Message thread: returns once the audio thread no longer runs the processor. */
    void removeProcessor (VActionProcessor* processor);
    /** Applies the processor to the document: a generator's output is inserted at the
        play head when nothing is selected, otherwise the selection (or the whole document) is
        processed. */
    void applyProcessor (VActionProcessor::Ptr processor);
    int getNumProcessors() const;
    VActionProcessor::Ptr getProcessor (int index) const;

    /** The play head handed to every processor prepared here (the engine). */
    void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }

    double getDeviceSampleRate() const noexcept { return deviceSampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    /** The document's length when the track was last prepared or filled; read by the audio
        thread instead of asking the document. */
    juce::int64 getPreparedLength() const noexcept { return preparedLength.load(); }
    /** The document's sample rate when the track was last given a document or prepared; read by
        the audio thread instead of asking the document (whose lock a rebuild may hold). */
    int getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }
    /** Disk thread: writes the log lines of the buffer switches made by the audio thread since
        the last call (the audio thread itself writes nothing). */
    void logBufferSwitches();

    /** True from the audio thread's switch to another disk buffer until the disk thread has
        refilled (or written) the buffer left behind. */
    bool hasPendingDiskWork() const noexcept { return fillIndex.load() != readIndex.load(); }

    /** Sizes of the prepared buffers, for checks. */
    int getStagingLength() const noexcept { return staging.getNumSamples(); }
    int getDiskBufferLength() const noexcept { return diskBuffers[0].getNumSamples(); }

private:
    using Chain = juce::ReferenceCountedArray<VActionProcessor>;

    void switchReadBuffer();
    /** Appends frames to the record buffer; true when one was switched. On the audio thread a
        full buffer is switched for the writer; at the end of a recording (writeWhenFull) it is
        written out at once. */
    bool appendRecordedFrames (const juce::AudioBuffer<float>& frames, int numFrames, bool writeWhenFull = false);
    void writeRecordedFrames (const juce::AudioBuffer<float>& buffer, int numFrames);
    /** At the end of a recording: converts and records the input still waiting in staging. */
    void writeStagedFrames();
    /** Audio thread: runs every processor of the published chain over the buffer, in order. */
    void processChain (juce::AudioBuffer<float>& buffer);
    /** Audio thread: what the chain's last processor with a pace of its own says is heard at
        that frame of the block; -1 when none. */
    juce::int64 findPreviewPosition (int frame);
    /** Audio thread: moves the read point of the disk buffers to a document frame they hold, the
        nearest way: ahead (over a loop's wrap, into the next buffer) or back within the read
        buffer. True when the read buffer was used up on the way. */
    bool moveReadPointTo (juce::int64 frame);
    /** Publishes a new chain (chain lock held) and frees the old one once the audio thread has
        left it. */
    void publishChain (Chain newChain);
    Chain getChainCopy() const;

    std::atomic<VAudioFile*> file { nullptr };
    juce::AudioPlayHead* playHead = nullptr;
    double deviceSampleRate = 48000.0;
    int blockSize = 0;
    std::unique_ptr<VSampleTypeConverter> playConverter;
    std::unique_ptr<VSampleTypeConverter> recordConverter;

    // The chain as the message thread sees it, and the copy the audio thread runs: replaced only
    // after the audio thread has finished any pass over it (passes is odd during a pass).
    Chain chain;
    int numMeters = 0;                            // the last processors of chain (chain lock)
    std::unique_ptr<Chain> published;
    std::atomic<Chain*> audioChain { nullptr };
    std::atomic<juce::uint32> passes { 0 };
    juce::CriticalSection chainLock;              // never taken by the audio thread
    juce::CriticalSection prepareLock;            // preparing the chain for a document and device
    juce::CriticalSection trackLock;
    juce::CriticalSection fillLock;   // held by a disk fill or write; joined by setFile and setRecording

    std::atomic<bool> recording { false };
    std::atomic<int> readIndex { 0 };
    std::atomic<int> fillIndex { 0 };
    int diskPosition = 0;
    // The document frames each disk buffer holds: from start on, wrapping inside [loopStart,
    // loopEnd) when that is not empty, as its fill read them; set before the buffer is handed over.
    struct DiskSpan
    {
        std::atomic<juce::int64> start { 0 }, loopStart { 0 }, loopEnd { 0 };
    };
    DiskSpan diskSpans[2];
    juce::int64 previewedTo = -1;   // audio thread: where the last block's preview had come to
    int blockPosition = -1;
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> staging;
    int held = 0;
    juce::AudioBuffer<float> recordStaging;
    juce::AudioBuffer<float> diskBuffers[2];

    std::atomic<juce::int64> recordStart { 0 };   // where the recording starts, then where it started
    std::atomic<juce::int64> recordedFrames { 0 };

    std::atomic<juce::int64> preparedLength { 0 };
    std::atomic<juce::int64> previewPosition { -1 };
    std::atomic<int> preparedSampleRate { 0 };
    std::atomic<int> switchesToLog { 0 };

    JUCE_DECLARE_NON_COPYABLE (VAudioTrack)
};
