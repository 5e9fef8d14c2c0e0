/*
 * Measures the document in one or two passes and writes the scaled result in a last one. Each pass
 * goes through readPass, which reads a block into the shared buffer and hands it to a visitor. The
 * order matters: offsets from the first pass must be known before peaks are measured, and peaks
 * before gains are set. Nothing is written until the measuring is complete, so stopping earlier
 * leaves no output.
 */
#include "document/actions/VNormalizeAction.h"

#include "document/VAudioFile.h"

#include <cmath>
#include <vector>

VNormalizeAction::VNormalizeAction (VAudioFile* owner, bool independent, bool shouldRemoveDC, float target)
    : VAction (owner, NEEDS_TRANS ("Normalize")), channelsIndependent (independent), removeDC (shouldRemoveDC), targetMaximum (target)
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
    const int blockSize = getBlockSize (rate, passBlockSeconds);
    const int numBlocks = getNumBlocks (length, blockSize);
    const int numPasses = removeDC ? 3 : 2;
    int pass = 0;
    juce::AudioBuffer<float> block (juce::jmax (1, numChannels), blockSize);
    std::vector<float> offsets ((size_t) numChannels, 0.0f);

    // Every pass reads the document again rather than a copy of it: reading back is far cheaper
    // than writing a temporary cache, and the blocks come out the same either way. The visitor
    // sees each block with its DC offset removed; false from it or a failed read ends the pass.
    auto readPass = [&] (auto&& visit)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            const auto position = (juce::int64) i * blockSize;
            // The last block is cut to what remains: 100 frames in blocks of 40 give 40, 40 and
            // 20.
            const int k = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, length - position);
            if (k <= 0)
                break;
            block.setSize (numChannels, k, false, false, true);
            block.clear();
            if (! readFromDocument (block, position))
                return false;
            // The first pass sums the untouched samples; later ones see them with the offset
            // removed, so peaks and output agree.
            if (removeDC && pass > 0)
                for (int c = 0; c < numChannels; ++c)
                    juce::FloatVectorOperations::add (block.getWritePointer (c), offsets[(size_t) c], k);
            if (! visit (k))
                return false;
            // With 3 passes of 4 blocks, the first block of the second pass reports 5/12.
            file->setProgress ((float) (pass * numBlocks + i + 1) / (float) (numPasses * numBlocks));
            if (shouldExit())
                return false;
        }
        ++pass;
        return true;
    };

    if (removeDC)
    {
        // Summed in double: a long float sum would lose small samples against a large total.
        std::vector<double> sums ((size_t) numChannels, 0.0);
        const bool summed = readPass ([&] (int k) {
            for (int c = 0; c < numChannels; ++c)
            {
                const float* samples = block.getReadPointer (c);
                for (int i = 0; i < k; ++i)
                    sums[(size_t) c] += samples[i];
            }
            return true;
        });
        if (! summed)
        {
            file->setStatus (statusReady);
            return;
        }
        // The negated mean, so that adding it centres the channel: a sum of 480 over 48000 frames
        // gives -0.01.
        for (int c = 0; c < numChannels && length > 0; ++c)
            offsets[(size_t) c] = (float) -(sums[(size_t) c] / (double) length);
    }

    // The peak is the largest magnitude: a channel reaching -0.9 must not be scaled as if 0.3 were its peak.
    std::vector<float> peaks ((size_t) numChannels, 0.0f);
    const bool measured = readPass ([&] (int k) {
        for (int c = 0; c < numChannels; ++c)
            peaks[(size_t) c] = juce::jmax (peaks[(size_t) c], block.getMagnitude (c, 0, k));
        return true;
    });
    if (! measured)
    {
        file->setStatus (statusReady);
        return;
    }

    // One shared peak means one shared gain, which keeps the balance between channels: peaks of
    // 0.5 and 0.25 both count as 0.5.
    if (! channelsIndependent)
    {
        float largest = 0.0f;
        for (auto peak : peaks)
            largest = juce::jmax (largest, peak);
        std::fill (peaks.begin(), peaks.end(), largest);
    }

    // A silent channel keeps gain 1, as dividing by its zero peak would give infinity. Otherwise a
    // target of 1 and a peak of 0.5 give 2; abs() keeps the polarity even for a negative target.
    std::vector<float> gains ((size_t) numChannels, 1.0f);
    for (int c = 0; c < numChannels; ++c)
        if (peaks[(size_t) c] != 0.0f)
            gains[(size_t) c] = std::abs (targetMaximum / peaks[(size_t) c]);

    if (openOutputCache (numChannels, rate))
    {
        // A failed write ends the pass through the visitor's false, and the cache is closed either
        // way.
        readPass ([&] (int k) {
            for (int c = 0; c < numChannels; ++c)
                block.applyGain (c, 0, k, gains[(size_t) c]);
            return writeToOutputCache (block);
        });
        closeOutputCache();
    }

    file->setProgress (1.0f);
    file->setStatus (statusReady);
}
