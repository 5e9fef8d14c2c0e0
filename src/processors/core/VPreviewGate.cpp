/*
 * Settles once per block whether every frame passes, so that each later frame test needs at most
 * one range comparison.
 */
#include "processors/core/VPreviewGate.h"

VPreviewGate::VPreviewGate (const juce::AudioProcessor& processor, bool hasRange, juce::int64 rangeStart, juce::int64 rangeEnd)
    : start (rangeStart), end (rangeEnd)
{
    bool looping = false;

    if (auto* playHead = processor.getPlayHead())
    {
        if (auto position = playHead->getPosition())
        {
            // Without a reported sample time the block counts as starting at 0.
            blockPosition = position->getTimeInSamples().orFallback (0);
            looping = position->getIsLooping();
        }
    }

    passesAll = processor.isNonRealtime() || looping || ! hasRange;
}
