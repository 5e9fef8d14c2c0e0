/*
 * Copies a range of a document, block by block, into a clipboard cache on the document's pool. The
 * shared copy holds the cache and the result, while the Job from createJob() is what the pool
 * runs; it calls copyBlocks() and takes over the outcome. Waiters are released when that Job is
 * destroyed.
 */
#include "document/actions/VCopyAction.h"

#include "document/VAudioFile.h"

/** Runs a copy on the document's pool; owned and deleted by the pool. */
class VCopyAction::Job : public VAction
{
public:
    explicit Job (const Ptr& copyToRun) : VAction (copyToRun->getFile(), NEEDS_TRANS ("Copy")), copy (copyToRun)
    {
        type = actionCopy;
        range = copy->getRange();
        addToHistory = false;
    }

    ~Job() override
    {
        // Signalled here and not at the end of run(), so a job dropped before it ran releases its
        // waiters too. The event is manual-reset and stays set for later calls.
        copy->done.signal();
    }

protected:
    void run() override
    {
        copy->copyBlocks (*this);
        // A finished copy's range counts from zero in its cache: frames 1000 to 5000 become 0 to
        // 4000.
        range = copy->getRange();
        // The failure was recorded on the copy, but runJob() hands this job to the document, so it
        // must carry it too.
        if (copy->hasFailed())
            fail (copy->getFailureMessage());
    }

private:
    Ptr copy;
};

VCopyAction::VCopyAction (VAudioFile* owner, juce::Range<juce::int64> copied)
    : VAction (owner, NEEDS_TRANS ("Copy"))
{
    type = actionCopy;
    addToHistory = false;
    range = copied;
    savedSelection = copied;
    if (owner != nullptr)
        sourceFormat = owner->getInfo();
}

VCopyAction::~VCopyAction() = default;

std::unique_ptr<VAction> VCopyAction::createJob (const Ptr& copy)
{
    return copy != nullptr ? std::make_unique<Job> (copy) : nullptr;
}

bool VCopyAction::waitUntilDone (int timeoutMs) const
{
    return done.wait ((double) timeoutMs);
}

bool VCopyAction::isDone() const
{
    return done.wait (0.0);
}

void VCopyAction::copyBlocks (const juce::ThreadPoolJob& job)
{
    if (file == nullptr)
        return;

    file->setStatus (statusBusy);

    const auto start = range.getStart(), end = range.getEnd();
    const int numChannels = sourceFormat.numChannels;
    const int blockSize = getBlockSize (sourceFormat.sampleRate);
    const int numBlocks = getNumBlocks (end - start, blockSize);

    outputCache.setName ("pasteboard-" + file->makeCacheName());
    outputCache.setFormat (sourceFormat.sampleRate, numChannels);
    outputCache.deleteFiles();

    if (outputCache.openForWriting())
    {
        file->setProgress (0.0f);
        juce::AudioBuffer<float> block (juce::jmax (1, numChannels), blockSize);
        auto position = start;

        for (int i = 0; i < numBlocks && position < end; ++i)
        {
            // The last block is shorter: 300000 frames at 44100 Hz are copied as 132300, 132300
            // and 35400.
            const int wanted = (int) juce::jmin ((juce::int64) blockSize, end - position);
            block.setSize (block.getNumChannels(), wanted, false, false, true);
            block.clear();
            if (! readFromDocument (block, position) || ! writeToOutputCache (block))
                break;
            reportBlockProgress (i, numBlocks);
            // Stopping is no failure: the blocks written so far remain a valid, shorter clipboard.
            if (job.shouldExit())
                break;
            position += wanted;
        }

        closeOutputCache();
    }
    else
    {
        fail (TRANS ("The clipboard cannot be written to PATH.").replace ("PATH", outputCache.getSampleFile().getFullPathName().quoted()));
    }

    // A copy that failed holds nothing to paste: no partial or silent audio.
    range = { 0, hasFailed() ? 0 : outputCache.getNumFrames() };
    file->setStatus (statusReady);
}
