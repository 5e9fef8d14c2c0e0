// Shared pieces of the processor window and editor tests: a built-in processor fitted to a channel
// count.
#pragma once

#include "PeerInput.h"

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace klangorn::test
{
/** A parameter's value in its own unit. */
inline float plain (const VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

/** Gives a processor n input and output channels, as the chain does for a document. */
inline void fitChannels (juce::AudioProcessor& processor, int numChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    if (! processor.setBusesLayout (layout))
        processor.setPlayConfigDetails (numChannels, numChannels, 44100.0, 512);
}

} // namespace klangorn::test
