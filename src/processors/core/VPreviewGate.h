#pragma once

#include "processors/core/VInternalAudioProcessor.h"

/** Decides, during live preview, which frames of a block a built-in processor may change: those
    whose position lies inside the document's selection (or [0, length - 1) without one). Every
    frame passes in non-realtime mode, while the play head loops, or when no document is attached.
    Built at the start of a block on the audio thread; allocates nothing. */
class VPreviewGate
{
public:
    /** Reads the range, the play position and the loop state for the coming block. */
    VPreviewGate (const juce::AudioProcessor& processor, bool hasRange, juce::int64 rangeStart, juce::int64 rangeEnd);

    /** Whether frame j of the block (0-based, the same for every channel) may be changed. */
    bool passes (int frame) const noexcept
    {
        if (passesAll)
            return true;
        const auto position = blockPosition + frame;
        return start <= position && position < end;
    }

    /** Whether every frame of the block passes (non-realtime, looping, or no range). */
    bool passesEveryFrame() const noexcept { return passesAll; }
    juce::int64 getBlockPosition() const noexcept { return blockPosition; }

private:
    bool passesAll = false;
    juce::int64 start = 0;
    juce::int64 end = 0;
    juce::int64 blockPosition = 0;
};
