/*
 * Keeps a take's audio on disk and the peaks of its unwritten input in memory. writeBlock()
 * appends a block to the output cache and counts it; once the document has taken that block in,
 * advanceLivePeaks() drops the peaks it covers and moves their start forward by its frames. After
 * a failed write, later calls return false before they touch the cache.
 */
#include "document/actions/VRecordAction.h"

#include "document/VAudioFile.h"

namespace
{
/** Room for the live peaks of this many seconds, so that the audio thread does not allocate. */
constexpr double livePeakReserveSeconds = 30.0;
} // namespace

VRecordAction::VRecordAction (VAudioFile* owner, juce::int64 position)
    : VAction (owner, NEEDS_TRANS ("Record")),
      livePeaks (std::make_unique<VAudioPeakBuffer> (owner != nullptr ? owner->getNumChannels() : 0)),
      livePeakStart (position)
{
    type = actionRecord;
    range = { position, position + 1 };
    if (owner != nullptr)
    {
        outputCache.setName (owner->makeCacheName());
        outputCache.setFormat (owner->getSampleRate(), owner->getNumChannels());
        // Room for at least two blocks: blocks of 20 seconds reserve 40, while those of up to 15
        // seconds keep the 30.
        const auto reserveSeconds = juce::jmax (livePeakReserveSeconds, 2.0 * getBlockSeconds());
        livePeaks->reserve ((int) (reserveSeconds * owner->getSampleRate()) / VAudioPeakBuffer::framesPerPeak);
    }
}

double VRecordAction::getBlockSeconds()
{
    static const double seconds = juce::jmax (
        blockSeconds, juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_RECORD_BLOCK_SECONDS", {}).getDoubleValue());
    return seconds;
}

VRecordAction::~VRecordAction()
{
    livePeaks.reset();
    outputCache.close();
}

bool VRecordAction::writeBlock (const juce::AudioBuffer<float>& block)
{
    if (hasFailed())
        return false;

    const bool written = outputCache.writeSamples (block) && outputCache.addPeaks (block);
    // close() stands first in the condition so that the cache is closed even when the write
    // failed.
    if (outputCache.close() && written)
    {
        ++blocksWritten;
        return true;
    }

    failCacheWrite (outputCache);
    if (file != nullptr)
        file->reportError (TRANS (VAudioFile::errorTitle), getFailureMessage());
    return false;
}

void VRecordAction::advanceLivePeaks (int numFrames)
{
    livePeaks->removeFirstPeaks (numFrames / VAudioPeakBuffer::framesPerPeak);   // bounded by the entries held
    livePeakStart += numFrames;
}
