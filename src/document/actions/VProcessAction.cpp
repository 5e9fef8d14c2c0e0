#include "document/actions/VProcessAction.h"

#include "document/actions/VActionBlocks.h"
#include "document/VAudioFile.h"
#include "document/storage/VCrossfadeCurve.h"

VProcessAction::VProcessAction (VAudioFile* owner, VActionProcessor* processorToRun, juce::Range<juce::int64> processed)
    : VAction (owner, processorToRun != nullptr ? processorToRun->getName() : juce::String()),
      processor (processorToRun)
{
    type = actionProcess;
    range = processed;
    replacedRange = processed;
}

void VProcessAction::run()
{
    if (file == nullptr || processor == nullptr)
    {
        fail ("There is no processor to apply. The file is unchanged.");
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
    input.clear();

    processor->setNonRealtime (true);
    processor->prepare ((double) rate, blocks.getLongest(), file, file->getHostPlayHead());

    if (openOutputCache (numChannels, rate))
    {
        file->setProgress (0.0f);
        auto position = start;

        for (int i = 0; i < blocks.numBlocks; ++i)
        {
            const int blockLength = blocks.getLength (i);
            input.setSize (numChannels, blockLength, false, false, true);
            input.clear();
            if (! readFromDocument (input, position))
                break;
            unprocessed.makeCopyOf (input);

            processor->processOffline (input, output);
            auto& result = offline ? output : input;

            if (result.getNumSamples() > 0)
            {
                const int resultLength = result.getNumSamples();

                if (position == start && start > 0 && crossfade > 0 && resultLength >= crossfade)
                    curve.applyFade (result, unprocessed, crossfade, true);

                if (i == blocks.numBlocks - 1 && crossfade > 0 && resultLength >= crossfade
                    && unprocessed.getNumSamples() >= crossfade && end < mapLength - 1)
                {
                    juce::AudioBuffer<float> tail (result.getArrayOfWritePointers(), numChannels, resultLength - crossfade, crossfade);
                    const juce::AudioBuffer<float> unprocessedTail (unprocessed.getArrayOfWritePointers(), numChannels,
                                                                    unprocessed.getNumSamples() - crossfade, crossfade);
                    curve.applyFade (tail, unprocessedTail, crossfade, false);
                }

                if (! writeToOutputCache (result))
                    break;
                position += blockLength;
            }

            reportBlockProgress (i, blocks.numBlocks);
            if (shouldExit())
                break;
        }

        range = { start, start + outputCache.getNumFrames() };
        closeOutputCache();

        // A processor that returned nothing would delete the range: leave the file as it was.
        if (outputCache.getNumFrames() == 0 && ! hasFailed())
            fail (getJobName() + " produced no audio. The file is unchanged.");
    }

    processor->setNonRealtime (false);
    processor = nullptr;
    file->setStatus (statusReady);
}
