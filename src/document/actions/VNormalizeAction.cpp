#include "document/actions/VNormalizeAction.h"

#include "document/VAudioFile.h"

#include <cmath>
#include <vector>

VNormalizeAction::VNormalizeAction (VAudioFile* owner, bool independent, bool shouldRemoveDC, float target)
    : VAction (owner, "Normalize"), channelsIndependent (independent), removeDC (shouldRemoveDC), targetMaximum (target)
{
    type = actionProcess;
    wholeFile = true;
    range = {};
}

void VNormalizeAction::run()
{
    if (file == nullptr)
        return;

    file->setStatus (statusBusy);
    file->setProgress (0.0f);

    const int rate = file->getSampleRate();
    const int numChannels = file->getNumChannels();
    const auto length = file->getLength();
    const int blockSize = getBlockSize (rate);
    juce::AudioBuffer<float> block (juce::jmax (1, numChannels), blockSize);
    std::vector<double> means ((size_t) numChannels, 0.0);

    if (removeDC && length > 0)
    {
        std::vector<double> sums ((size_t) numChannels, 0.0);
        for (juce::int64 p = 0; p < length;)
        {
            const int k = (int) juce::jmin ((juce::int64) blockSize, length - p);
            block.setSize (numChannels, k, false, false, true);
            block.clear();
            if (! readFromDocument (block, p))
            {
                file->setStatus (statusReady);
                return;
            }
            for (int c = 0; c < numChannels; ++c)
            {
                const float* samples = block.getReadPointer (c);
                for (int i = 0; i < k; ++i)
                    sums[(size_t) c] += samples[i];
            }
            p += k;
            if (shouldExit())
            {
                file->setStatus (statusReady);
                return;
            }
        }
        for (int c = 0; c < numChannels; ++c)
            means[(size_t) c] = sums[(size_t) c] / (double) length;
    }

    // The first pass writes the (DC-free) audio to a temporary pair, which the second pass scales.
    VAudioCache temporary;
    temporary.setName (file->makeCacheName() + "-RemoveDC");
    temporary.setFormat (rate, numChannels);
    if (! temporary.openForWriting())
    {
        failCacheWrite (temporary);
        file->setStatus (statusReady);
        return;
    }

    for (juce::int64 p = 0; p < length;)
    {
        const int k = (int) juce::jmin ((juce::int64) blockSize, length - p);
        block.setSize (numChannels, k, false, false, true);
        block.clear();
        if (! readFromDocument (block, p))
            break;
        if (removeDC)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::add (block.getWritePointer (c), (float) -means[(size_t) c], k);
        if (! temporary.writeSamples (block))
        {
            failCacheWrite (temporary);
            break;
        }
        p += k;
        if (shouldExit())
            break;
    }
    if (! temporary.close() && ! hasFailed())
        failCacheWrite (temporary);
    if (hasFailed())
    {
        file->setStatus (statusReady);
        return;
    }

    const int secondBlockSize = getBlockSize (rate, secondPassBlockSeconds);
    const auto temporaryLength = temporary.getNumFrames();
    const int numSecondBlocks = getNumBlocks (temporaryLength, secondBlockSize);
    juce::MemoryBlock scratch;

    auto readSecondPassBlock = [&] (int index)
    {
        const auto position = (juce::int64) index * secondBlockSize;
        const int k = (int) juce::jlimit ((juce::int64) 0, (juce::int64) secondBlockSize, temporaryLength - position);
        block.setSize (numChannels, k, false, false, true);
        block.clear();
        if (k > 0 && temporary.readSamples (block, scratch, position, 0, k) < k && ! hasFailed())
            fail (file->getMissingAudioMessage());
        return k;
    };

    // The peak is the largest magnitude: a channel reaching -0.9 must not be scaled as if 0.3 were its peak.
    std::vector<float> peaks ((size_t) numChannels, 0.0f);
    for (int i = 0; i < numSecondBlocks && ! shouldExit() && ! hasFailed(); ++i)
    {
        const int k = readSecondPassBlock (i);
        for (int c = 0; c < numChannels && k > 0; ++c)
            peaks[(size_t) c] = juce::jmax (peaks[(size_t) c], block.getMagnitude (c, 0, k));
    }
    file->setProgress (0.25f);

    if (! channelsIndependent)
    {
        float largest = 0.0f;
        for (auto peak : peaks)
            largest = juce::jmax (largest, peak);
        std::fill (peaks.begin(), peaks.end(), largest);
    }

    std::vector<float> gains ((size_t) numChannels, 1.0f);
    for (int c = 0; c < numChannels; ++c)
        if (peaks[(size_t) c] != 0.0f)
            gains[(size_t) c] = std::abs (targetMaximum / peaks[(size_t) c]);

    file->setProgress (0.5f);

    if (! hasFailed() && openOutputCache (numChannels, rate))
    {
        for (int i = 0; i < numSecondBlocks; ++i)
        {
            const int k = readSecondPassBlock (i);
            if (hasFailed())
                break;
            if (k > 0)
            {
                for (int c = 0; c < numChannels; ++c)
                    block.applyGain (c, 0, k, gains[(size_t) c]);
                if (! writeToOutputCache (block))
                    break;
            }
            if (shouldExit())
                break;
        }
        closeOutputCache();
    }
    temporary.close();

    file->setProgress (1.0f);
    file->setStatus (statusReady);
}
