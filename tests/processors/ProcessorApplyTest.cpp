#include "TestProcessorFactory.h"
#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/effects/VAmplification.h"

using namespace klangorn::test;

TEST (ProcessorApply, AmplificationAppliedToASelectionThroughTheChainElement)
{
    LoadedDocument doc (2, 44100.0, 10000, [] (int, int) { return 0.25f; });
    VAudioProcessor::Ptr amp (processorFactory().createProcessor ("com.quellmooraudio.processor.Amplification"));
    ASSERT_NE (amp, nullptr);
    amp->getInternalProcessor()->setParameterValue (0, 6.0206f, false);
    amp->getInternalProcessor()->setParameterValue (1, -60.0f, false);

    doc->process (amp.get(), { 2000, 4000 });
    waitForActions (*doc);
    EXPECT_EQ (doc->getCurrentAction()->getJobName(), "Amplification");
    EXPECT_FALSE (amp->isNonRealtime());
    const auto after = readAll (*doc);
    EXPECT_NEAR (after.getSample (0, 3000), 0.5f, 1e-4f);
    EXPECT_NEAR (after.getSample (1, 3000), 0.00025f, 1e-7f);
    EXPECT_EQ (after.getSample (0, 1999), 0.25f);
    EXPECT_EQ (after.getSample (1, 4000), 0.25f);
}

TEST (ProcessorApply, PreviewGateFollowsTheDocumentSelection)
{
    LoadedDocument doc (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr amp (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    FixedPlayHead playHead;
    amp->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get(), &playHead);
    amp->getInternalProcessor()->setParameterValue (0, -60.0f, false);

    struct Case { juce::Range<juce::int64> selection; juce::int64 playPosition; int firstChanged; int lastChanged; };
    const Case cases[] = {
        { { 150, 180 }, 100, 50, 79 },
        { { 500, 600 }, 100, -1, -1 },
        { { 0, 0 }, 950, 0, 48 }, // no selection: the last frame of the file stays
    };
    for (const auto& c : cases)
    {
        doc->setSelection (c.selection);
        playHead.position = c.playPosition;
        juce::AudioBuffer<float> block (1, 100);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 100);
        amp->process (block);
        for (int j = 0; j < 100; ++j)
        {
            const bool changed = j >= c.firstChanged && j <= c.lastChanged;
            ASSERT_EQ (block.getSample (0, j) != 0.5f, changed) << c.playPosition << " frame " << j;
        }
    }
}

TEST (ProcessorApply, PreviewDoesNotWaitForARebuildingDocument)
{
    // The gate runs on the audio thread: it must not wait while the pool thread holds the
    // document's clip map (as during a history rebuild).
    LoadedDocument doc (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr amp (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    FixedPlayHead playHead;
    amp->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get(), &playHead);
    amp->getInternalProcessor()->setParameterValue (0, -60.0f, false);
    doc->setSelection ({ 0, 0 });
    playHead.position = 950;

    LockHeldElsewhere rebuilding (doc->getCacheMap().getLock());
    ASSERT_TRUE (rebuilding.waitUntilHeld());

    juce::WaitableEvent processed;
    juce::AudioBuffer<float> block (1, 100);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 100);
    std::thread audio ([&] { amp->process (block); processed.signal(); });
    const bool finished = processed.wait (5000);
    rebuilding.release();
    audio.join();

    ASSERT_TRUE (finished);
    EXPECT_NE (block.getSample (0, 48), 0.5f);
    EXPECT_EQ (block.getSample (0, 49), 0.5f);   // the file's last frame stays outside
}
