#pragma once

#include <juce_core/juce_core.h>

/** Block layout of the process, insert and generate passes: one block for a length below the
    block size, otherwise floor(length / block) blocks, the last one taking the remainder too.
    Load, copy, normalise and save stream with VAction::getNumBlocks (full blocks, a short last one). */
struct VActionBlocks
{
    VActionBlocks (juce::int64 length, int blockSizeToUse) : blockSize (blockSizeToUse)
    {
        if (length < blockSize)
        {
            numBlocks = 1;
            lastLength = (int) juce::jmax ((juce::int64) 0, length);
        }
        else
        {
            numBlocks = (int) (length / blockSize);
            lastLength = blockSize + (int) (length % blockSize);
        }
    }

    int getLength (int index) const noexcept { return index == numBlocks - 1 ? lastLength : blockSize; }
    /** The longest block, which processors are prepared for. */
    int getLongest() const noexcept { return juce::jmax (numBlocks > 1 ? blockSize : 0, lastLength, 1); }

    int blockSize = 0;
    int numBlocks = 1;
    int lastLength = 0;
};
