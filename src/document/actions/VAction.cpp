/*
 * Gives each edit job its common frame: the pool calls runJob(), which refreshes the format, runs
 * the subclass's work and hands the action back to the document. The cache and read helpers turn a
 * refused read or write into fail() and return false, so a subclass's loop only has to stop.
 */
#include "document/actions/VAction.h"

#include "document/VAudioFile.h"

VAction::VAction (VAudioFile* owner, const juce::String& jobName)
    : juce::ThreadPoolJob (jobName), file (owner)
{
    if (file != nullptr)
        formatAfter = file->getInfo();
}

VAction::~VAction() = default;

juce::ThreadPoolJob::JobStatus VAction::runJob()
{
    // The document's format as the action starts, not as it was queued: a save or conversion
    // queued before it has finished by now. A save or export carries the format it writes.
    if (file != nullptr && type != actionSave && type != actionExport)
        formatAfter = file->getInfo();
    run();
    if (file != nullptr)
        file->actionFinished (this);
    // Returned after a failure too, so the pool drops the job instead of running it again.
    return jobHasFinished;
}

void VAction::fail (const juce::String& message)
{
    failed = true;
    failureMessage = message;
}

bool VAction::openOutputCache (int numChannels, int sampleRate)
{
    outputCache.setName (file->makeCacheName());
    outputCache.setFormat (sampleRate, numChannels);
    if (outputCache.openForWriting())
        return true;

    failCacheWrite (outputCache);
    return false;
}

void VAction::failCacheWrite (const VAudioCache& cache)
{
    fail (TRANS ("The cache file PATH cannot be written. Check that the disk is not full and the folder is writable.")
              .replace ("PATH", cache.getSampleFile().getFullPathName().quoted()));
}

bool VAction::writeToOutputCache (const juce::AudioBuffer<float>& block)
{
    if (outputCache.writeSamples (block) && outputCache.addPeaks (block))
        return true;
    failCacheWrite (outputCache);
    return false;
}

bool VAction::closeOutputCache()
{
    if (outputCache.close())
        return true;
    // Closing also fails after an earlier refused write or read; the first message, which names
    // the real cause, is kept.
    if (! hasFailed())
        failCacheWrite (outputCache);
    return false;
}

bool VAction::readFromDocument (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64* framesRead)
{
    if (file->readSamplesForEdit (buffer, position, framesRead))
        return true;
    fail (file->getMissingAudioMessage());
    return false;
}

void VAction::reportBlockProgress (int blockIndex, int numBlocks)
{
    // The index counts from zero: block 0 of 4 reports 0.25 and block 3 reports 1.
    if (file != nullptr)
        file->setProgress ((float) (blockIndex + 1) / (float) juce::jmax (1, numBlocks));
}

int VAction::getBlockSize (double sampleRate, double seconds)
{
    return juce::jmax (1, (int) (sampleRate * seconds));
}

int VAction::getNumBlocks (juce::int64 length, int blockSize)
{
    if (length <= 0 || blockSize <= 0)
        return 1;
    // Rounds up: 300000 frames in blocks of 132300 (3 s at 44100 Hz) give 3 blocks.
    return (int) juce::jmax ((juce::int64) 1, (length + blockSize - 1) / blockSize);
}
