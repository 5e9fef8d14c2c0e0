// Time and Pitch and Doppler listen to their document's change messages; a closing document must
// take both the binding and the listener back.

#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VPhaseVocoder.h"

using namespace klangorn::test;

TEST (SpectralProcessorBinding, AClosingDocumentUnbindsTimeAndPitchAndDoppler)
{
    // A factory rather than an instance, so that a processor is created only when its case runs.
    struct Case { const char* identifier; juce::AudioProcessor* (*make)(); };
    const Case cases[] = {
        { "com.quellmooraudio.processor.PhaseVocoder", [] () -> juce::AudioProcessor* { return new VPhaseVocoder(); } },
        { "com.quellmooraudio.processor.Doppler", [] () -> juce::AudioProcessor* {
              auto* doppler = new VDoppler();
              doppler->getPathData().addPoint ({ 0.0f, 0.2f });
              doppler->getPathData().addPoint ({ 1.0f, 0.2f });
              return doppler; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        auto doc = std::make_unique<LoadedDocument> (2, 44100.0, 20000, testSignal);
        VAudioProcessor::Ptr element (new VAudioProcessor (c.make(), c.identifier));
        FixedPlayHead playHead;
        // Passing the document's file here is what binds the processor to it; the checks after the
        // close depend on this step.
        element->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), doc->file.get(), &playHead);
        (*doc)->setSelection ({ 100, 900 });

        // The element deliberately outlives the document, so the closing document has to clear the
        // pointer the processor holds.
        doc.reset();
        // Change messages are delivered asynchronously. Running the loop after the close lets one
        // still pending from the selection change come up, which would reach a listener left
        // behind.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (element->getInternalProcessor()->getAudioFile(), nullptr);

        // Still usable without a document.
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        element->process (block);
        // A null file is a valid argument: the processor must prepare and run unbound.
        element->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr, &playHead);
        element->process (block);
    }
}
