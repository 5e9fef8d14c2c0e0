// Processors keep a pointer to the document they are prepared for; a closing document must take
// it back, whichever of the two goes first.

#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/effects/VAmplification.h"

using namespace klangorn::test;

TEST (ProcessorDocumentBinding, AClosingDocumentUnbindsItsProcessorsWhichKeepWorking)
{
    auto doc = std::make_unique<LoadedDocument> (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr kept (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    VAudioProcessor::Ptr rebound (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    FixedPlayHead playHead;
    playHead.position = 5000;   // beyond the document: the preview gate leaves the block alone
    kept->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc->file.get(), &playHead);
    kept->getInternalProcessor()->setParameterValue (0, -60.0f, false);
    rebound->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc->file.get(), &playHead);

    LoadedDocument other (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    rebound->prepare (44100.0, 100, juce::AudioChannelSet::mono(), other.file.get(), &playHead);

    juce::AudioBuffer<float> block (1, 100);
    block.clear();
    block.setSample (0, 0, 0.5f);
    kept->process (block);
    EXPECT_EQ (block.getSample (0, 0), 0.5f);

    doc.reset();
    EXPECT_EQ (kept->getInternalProcessor()->getAudioFile(), nullptr);
    EXPECT_EQ (rebound->getInternalProcessor()->getAudioFile(), other.file.get());

    // Without a document every frame passes the gate.
    kept->process (block);
    EXPECT_NEAR (block.getSample (0, 0), 0.0005f, 1e-7f);
}

TEST (ProcessorDocumentBinding, AProcessorGoneBeforeItsDocumentIsNotToldOfTheClose)
{
    // Under AddressSanitizer a listener left behind would be a use after free here.
    LoadedDocument doc (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr survivor (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    for (int i = 0; i < 3; ++i)
    {
        VAudioProcessor::Ptr element (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
        element->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get());
        if (i == 1)
            survivor->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get());
    }
    doc.file.reset();
    EXPECT_EQ (survivor->getInternalProcessor()->getAudioFile(), nullptr);
}
