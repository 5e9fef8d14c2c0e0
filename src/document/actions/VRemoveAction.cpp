/*
 * Deletes a range by preparing the short join that closes the gap. run() asks for a crossfade
 * length d, reads d frames on either side of both cut points and writes their crossfade to the
 * output cache. When d is 0, no cache is opened and the range stays as given.
 */
#include "document/actions/VRemoveAction.h"

#include "document/VAudioFile.h"
#include "document/storage/VCrossfadeCurve.h"

VRemoveAction::VRemoveAction (VAudioFile* owner, juce::Range<juce::int64> removed)
    : VAction (owner, NEEDS_TRANS ("Remove"))
{
    type = actionRemove;
    range = removed;
}

void VRemoveAction::run()
{
    if (file == nullptr)
        return;

    const auto start = range.getStart(), end = range.getEnd();
    const auto length = file->getLength();
    const int numChannels = file->getNumChannels();
    const int d = VCrossfadeCurve::getDeleteCrossfadeLength ((int) start, (int) (length - end), (int) (end - start),
                                                             (double) file->getSampleRate());

    if (d > 0)
    {
        // Removing 1000 to 5000 with d = 100 makes the range 900 to 5100.
        range = { start - d, juce::jmax (start - d, end + d) };

        if (! openOutputCache (numChannels, file->getSampleRate()))
            return;

        bool readable = true;
        // After one failed read the later ones are skipped and return silence; the join is written
        // only if all four succeeded.
        auto readBlock = [this, numChannels, d, &readable] (juce::int64 position)
        {
            juce::AudioBuffer<float> block (numChannels, d);
            block.clear();
            readable = readable && readFromDocument (block, position);
            return block;
        };

        const auto leftInner = readBlock (start);
        const auto rightInner = readBlock (end - d);
        const auto leftOuter = readBlock (start - d);
        const auto rightOuter = readBlock (end);

        if (readable)
        {
            juce::AudioBuffer<float> join;
            VCrossfadeCurve().crossfadeJoin (join, leftInner, rightInner, leftOuter, rightOuter, d);
            writeToOutputCache (join);
        }
        closeOutputCache();
    }

    file->setStatus (statusReady);
}
