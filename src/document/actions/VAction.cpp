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
    run();
    if (file != nullptr)
        file->actionFinished (this);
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

    fail ("The cache file " + outputCache.getSampleFile().getFullPathName().quoted()
          + " cannot be written. Check that the disk is not full and the folder is writable.");
    return false;
}

void VAction::reportBlockProgress (int blockIndex, int numBlocks)
{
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
    return (int) juce::jmax ((juce::int64) 1, (length + blockSize - 1) / blockSize);
}
