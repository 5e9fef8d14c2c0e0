#pragma once

#include "document/actions/VAction.h"
#include "document/storage/VAudioPeakBuffer.h"

#include <atomic>

/** The history entry of a recording. It enters the history the moment recording starts and its
    cache grows block by block while the playback track records; after every block the document
    rebuilds its audio, so the recording shows while it is made. Peaks of the input not yet
    written ("live peaks") bridge the gap in the display. Undo removes the recorded frames like
    any insert. The action is never queued: its job does nothing. */
class VRecordAction : public VAction
{
public:
    /** A recording inserted at position of the document. */
    VRecordAction (VAudioFile* file, juce::int64 position);
    ~VRecordAction() override;

    /** Appends one block (one write run of the cache: samples and peaks). A block the disk
        refuses (full, or the folder gone) fails the recording: the frames that reached the file
        stay, nothing is appended after them, the user is told once and the call returns false,
        as does every later one. Disk thread, and the message thread for the last, shorter block. */
    bool writeBlock (const juce::AudioBuffer<float>& block);
    int getNumBlocksWritten() const noexcept { return blocksWritten.load(); }

    /** Peaks of the recorded input not yet in the cache; fed by the audio thread under their lock. */
    VAudioPeakBuffer& getLivePeaks() noexcept { return *livePeaks; }
    /** Position in the document where the live peaks begin. */
    juce::int64 getLivePeakStart() const noexcept { return livePeakStart.load(); }
    /** After a rebuild that took in a written block: drops the live entries of frames that now
        come from the cache. */
    void advanceLivePeaks (int numFrames);

    /** Seconds of input in each block a take writes: VAction::blockSeconds, unless the test hook
        KLANGORN_TEST_RECORD_BLOCK_SECONDS sets more, so that a test sees a take before its first
        block on a machine of any speed. */
    static double getBlockSeconds();

protected:
    void run() override {}

private:
    std::unique_ptr<VAudioPeakBuffer> livePeaks;
    std::atomic<juce::int64> livePeakStart;
    std::atomic<int> blocksWritten { 0 };

    JUCE_DECLARE_NON_COPYABLE (VRecordAction)
};
