/*
 * Writes a private copy of the drawn samples to the output cache, to replace the range that starts
 * at the given position. The constructor takes the copy, so run() does not depend on the caller's
 * buffer, and it passes no processor because run() does the whole work itself.
 */
#include "document/actions/VSampleEditAction.h"

#include "document/VAudioFile.h"

VSampleEditAction::VSampleEditAction (VAudioFile* owner, juce::int64 position, const juce::AudioBuffer<float>& newSamples)
    : VProcessAction (owner, nullptr, { position, position + juce::jmax (0, newSamples.getNumSamples()) })
{
    setJobName (NEEDS_TRANS ("Sample Edit"));
    samples.makeCopyOf (newSamples);
}

void VSampleEditAction::run()
{
    if (file == nullptr)
        return;

    if (samples.getNumSamples() == 0)
    {
        fail (TRANS ("There are no samples to write. The file is unchanged."));
        return;
    }

    // The document's channel count decides; missing channels are written as silence.
    juce::AudioBuffer<float> block (file->getNumChannels(), samples.getNumSamples());
    block.clear();
    for (int c = 0; c < juce::jmin (block.getNumChannels(), samples.getNumChannels()); ++c)
        block.copyFrom (c, 0, samples, c, 0, samples.getNumSamples());

    if (openOutputCache (file->getNumChannels(), file->getSampleRate()))
    {
        file->setProgress (0.0f);
        writeToOutputCache (block);
        // The length comes from the cache: 300 frames in it from position 1000 give 1000 to 1300.
        range = { range.getStart(), range.getStart() + outputCache.getNumFrames() };
        file->setProgress (1.0f);
        closeOutputCache();
    }

    file->setStatus (statusReady);
}
