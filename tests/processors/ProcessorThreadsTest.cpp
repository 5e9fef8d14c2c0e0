// Parameter changes arrive on the message thread while the audio side prepares and processes.
// Run under ThreadSanitizer (scripts/sanitize.sh tsan) this shows unguarded state; in the plain
// build it checks that the output stays finite throughout.

#include "TestProcessorFactory.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (ProcessorThreads, ParametersSetWhileAnotherThreadPreparesAtChangingRatesAndProcesses)
{
    // Walks the full identifier list, the processors that are not offered in the menu included, so
    // a new entry is covered without touching this test.
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        if (! VAudioProcessorFactory::canCreate (identifier))
            continue;
        SCOPED_TRACE (identifier);
        VAudioProcessor::Ptr element (klangorn::test::processorFactory().createProcessor (identifier));
        auto* processor = element->getInternalProcessor();
        ASSERT_NE (processor, nullptr);
        // Gives the element its stereo work buffer of 256 samples before the thread starts; the
        // thread then processes blocks of just that size.
        element->prepare (44100.0, 256, juce::AudioChannelSet::stereo(), nullptr);

        std::atomic<bool> done { false };
        // Starts true and is only lowered, so one bad sample in any round stays recorded until the
        // check after the join.
        std::atomic<bool> finite { true };
        std::thread audio ([&]
        {
            const double rates[] = { 8000.0, 44100.0, 96000.0, 22050.0, 48000.0 };
            juce::AudioBuffer<float> block (2, 256);
            juce::Random random (1);
            for (int round = 0; round < 20; ++round)
            {
                // Goes to the inner processor directly, so its state is rebuilt for the new rate
                // while the element keeps the layout prepared above. Round 4 runs at 48000 Hz and
                // round 5 starts over at 8000 Hz.
                processor->prepareToPlay (rates[round % 5], 256);
                for (int i = 0; i < 4; ++i)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < 256; ++j)
                            block.setSample (c, j, random.nextFloat() - 0.5f);
                    element->process (block);
                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < 256; ++j)
                            if (! std::isfinite (block.getSample (c, j)))
                                finite = false;
                }
            }
            done = true;
        });

        juce::Random random (2);
        const int numParameters = processor->getParameters().size();
        // Writes keep landing at arbitrary points of prepare and process until the audio side is
        // done. Without parameters the loop is skipped, as nextInt needs a range above zero.
        while (! done && numParameters > 0)
            processor->setParameter (random.nextInt (numParameters), random.nextFloat());
        // The lambda holds references to locals of this iteration, so the thread must end before
        // they do.
        audio.join();
        EXPECT_TRUE (finite.load());
    }
}
