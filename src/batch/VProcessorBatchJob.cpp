/*
 * Builds the processor job and its list text from two separately translated names.
 */
#include "batch/VProcessorBatchJob.h"

VProcessorBatchJob::VProcessorBatchJob()
    : VBatchJob (processorKind)
{
}

juce::String VProcessorBatchJob::getDisplayText() const
{
    auto text = VBatchJob::getDisplayText();
    // With "Gain" the untranslated result is "Processor: Gain"; an empty name adds no colon.
    if (processorName.isNotEmpty())
        text << ": " << TRANS (processorName);
    return text;
}
