/*
 * Runs a processor over a range of the document and collects the result in the output cache. There
 * are two routes: an in-place processor changes the input buffer and has its latency made up for
 * by reading ahead, while an offline one fills a separate buffer, may return another number of
 * frames than it was given, and is asked for its remainder after the last block. Both routes meet
 * at one result pointer, which is crossfaded with the unprocessed audio at the range's edges and
 * written.
 */
#include "document/actions/VProcessAction.h"

#include "document/actions/VActionBlocks.h"
#include "document/VAudioFile.h"
#include "document/storage/VCrossfadeCurve.h"

VProcessAction::VProcessAction (VAudioFile* owner, VActionProcessor* processorToRun, juce::Range<juce::int64> processed)
    : VAction (owner, processorToRun != nullptr ? processorToRun->getName() : juce::String()),
      processor (processorToRun)
{
    type = actionProcess;
    // Both start equal, but run() later sets range to the extent of the new audio, while
    // replacedRange keeps the frames it stands in for.
    range = processed;
    replacedRange = processed;
}

namespace
{
/** Runs a buffer through an in-place processor in pieces no longer than it was prepared for. */
void processInPieces (VActionProcessor& processor, juce::AudioBuffer<float>& buffer, int pieceLength,
                      juce::AudioBuffer<float>& unused)
{
    // 2500 frames in pieces of 1000 run as 1000, 1000 and 500. Each piece is a view into the
    // buffer, so the result lands in place and order is kept.
    for (int from = 0; from < buffer.getNumSamples(); from += pieceLength)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), from,
                                        juce::jmin (pieceLength, buffer.getNumSamples() - from));
        processor.processOffline (piece, unused);
    }
}
} // namespace

// Fills the buffer from the document and leaves silence where it reaches outside the file. For
// position -100 and 300 frames of a long file, frames 0 to 199 land at offset 100 and the first
// 100 stay silent. A buffer wholly outside the file is silent and still a success; false means a
// failed read.
bool VProcessAction::readPadded (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64 fileLength)
{
    buffer.clear();
    const auto first = juce::jmax (position, (juce::int64) 0);
    const auto last = juce::jmin (position + buffer.getNumSamples(), fileLength);
    if (last <= first)
        return true;

    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                   (int) (first - position), (int) (last - first));
    return readFromDocument (part, first);
}

void VProcessAction::run()
{
    if (file == nullptr || processor == nullptr)
    {
        fail (TRANS ("There is no processor to apply. The file is unchanged."));
        return;
    }

    file->setStatus (statusBusy);

    const int rate = file->getSampleRate();
    const int numChannels = file->getNumChannels();
    const auto start = replacedRange.getStart(), end = replacedRange.getEnd();
    const auto length = end - start;
    const auto mapLength = file->getLength();
    const int crossfade = VCrossfadeCurve::getEditCrossfadeLength ((int) length, (int) length, (double) rate);
    const VCrossfadeCurve curve;
    const VActionBlocks blocks (length, getBlockSize (rate));
    const bool offline = processor->needsOfflineProcessing();

    juce::AudioBuffer<float> input (numChannels, blocks.getLongest()), unprocessed, output (numChannels, 0);
    juce::AudioBuffer<float> tail (numChannels, 0);
    input.clear();

    processor->setNonRealtime (true);
    // The longest block is the limit promised to the processor, which is why longer buffers go
    // through processInPieces.
    processor->prepare ((double) rate, blocks.getLongest(), file, file->getHostPlayHead());

    // An in-place processor whose output lags by `latency` frames reads that far ahead: it is
    // pre-rolled over the latency's frames before the range and the range's first ones, and each
    // block then yields exactly the processed frames of its own range; reading past the range
    // end flushes the last ones. Silence stands in beyond the file's ends.
    const int latency = offline ? 0 : processor->getLatencySamples();
    bool preRolled = true;
    if (latency > 0)
    {
        // With a latency of 100 and start 1000 this feeds frames 900 to 1099, whose output ends
        // with processed frame 999. The first block then reads from 1100 and comes out as frame
        // 1000 onwards.
        juce::AudioBuffer<float> preRoll (numChannels, 2 * latency);
        preRolled = readPadded (preRoll, start - latency, mapLength);
        if (preRolled)
            processInPieces (*processor, preRoll, blocks.getLongest(), output);
    }

    // A failed pre-roll skips the processing but still reaches the clean-up at the end.
    if (preRolled && openOutputCache (numChannels, rate))
    {
        file->setProgress (0.0f);
        auto position = start;

        for (int i = 0; i < blocks.numBlocks; ++i)
        {
            const int blockLength = blocks.getLength (i);
            const bool lastBlock = i == blocks.numBlocks - 1;
            input.setSize (numChannels, blockLength, false, false, true);
            unprocessed.setSize (numChannels, blockLength, false, false, true);
            // Read at the block's true position even when latency shifts the input, because the
            // edge fades need the original audio of the same frames.
            if (! readPadded (unprocessed, position, mapLength))
                break;

            if (latency > 0)
            {
                if (! readPadded (input, position + latency, mapLength))
                    break;
                processInPieces (*processor, input, blocks.getLongest(), output);
            }
            else
            {
                input.makeCopyOf (unprocessed, true);
                processor->processOffline (input, output);
            }

            auto* result = offline ? &output : &input;

            // An offline processor hands over what it still holds once the range has ended.
            juce::AudioBuffer<float> joined;
            if (offline && lastBlock)
            {
                // Called after the last block's processOffline(), so the remainder follows that
                // block's output and is faded and written with it.
                processor->finishOffline (tail);
                if (tail.getNumSamples() > 0)
                {
                    joined.setSize (numChannels, output.getNumSamples() + tail.getNumSamples());
                    for (int c = 0; c < numChannels; ++c)
                    {
                        joined.copyFrom (c, 0, output, c, 0, output.getNumSamples());
                        joined.copyFrom (c, output.getNumSamples(), tail, c, 0, tail.getNumSamples());
                    }
                    result = &joined;
                }
            }

            if (result->getNumSamples() > 0)
            {
                const int resultLength = result->getNumSamples();

                // At the start of the file nothing comes before the range, so there is no join to
                // smooth.
                if (i == 0 && start > 0 && crossfade > 0 && resultLength >= crossfade)
                    curve.applyFade (*result, unprocessed, crossfade, true);

                // Each tail is measured from its own buffer's end, since an offline result can
                // differ in length: with a fade of 480, a result of 5000 frames fades from 4520
                // and an unprocessed block of 4800 from 4320.
                if (lastBlock && crossfade > 0 && resultLength >= crossfade
                    && unprocessed.getNumSamples() >= crossfade && end < mapLength - 1)
                {
                    juce::AudioBuffer<float> resultTail (result->getArrayOfWritePointers(), numChannels, resultLength - crossfade, crossfade);
                    const juce::AudioBuffer<float> unprocessedTail (unprocessed.getArrayOfWritePointers(), numChannels,
                                                                    unprocessed.getNumSamples() - crossfade, crossfade);
                    curve.applyFade (resultTail, unprocessedTail, crossfade, false);
                }

                if (! writeToOutputCache (*result))
                    break;
            }

            // The next block reads on, whatever this one returned: reading the same frames again
            // would feed them twice.
            position += blockLength;

            reportBlockProgress (i, blocks.numBlocks);
            if (shouldExit())
                break;
        }

        // The new audio may be shorter or longer than what it replaces: 1500 frames written for
        // [1000, 3000) give [1000, 2500).
        range = { start, start + outputCache.getNumFrames() };
        closeOutputCache();

        // A processor that returned nothing would delete the range: leave the file as it was.
        if (outputCache.getNumFrames() == 0 && ! hasFailed())
            fail (TRANS ("NAME produced no audio. The file is unchanged.").replace ("NAME", TRANS (getJobName())));
    }

    processor->setNonRealtime (false);
    // The action gives up its processor here, so running it again would end in the "no processor"
    // failure.
    processor = nullptr;
    file->setStatus (statusReady);
}
