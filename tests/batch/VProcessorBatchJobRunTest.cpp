/*
 * Runs processor jobs through the batch engine and checks the samples and history of the opened
 * documents. A test picks a processor by identifier, may give the job a state, starts the batch
 * and waits for its end before it reads results. An unprocessed document has one history entry and
 * an applied processor adds another, so 2 means the job ran and 1 that it did not. The equalizer
 * and stereo enhancer tests first apply a configured processor directly and use that audio as the
 * reference for the batch.
 */
#include "TestProcessorFactory.h"
#include "BatchTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VStereoEnhancer.h"

using namespace klangorn::test;

namespace
{
const juce::String amplificationId = juce::String (VAudioProcessorFactory::identifierPrefix) + "Amplification";

// Parameters 0 and 1 hold the gain of the two channels, so both get the same value. The result is
// null if the factory makes no processor.
VAudioProcessor::Ptr makeAmplification (float gainDb)
{
    auto processor = processorFactory().createProcessor (amplificationId);
    if (auto* internal = processor != nullptr ? processor->getInternalProcessor() : nullptr)
        for (int channel = 0; channel < 2; ++channel)
            internal->setParameterValue (channel, gainDb, false);
    return processor;
}

// Leaves settings empty, so the run falls back to the last used preset, or to the defaults where
// none was saved. A test that needs a fixed state assigns settings afterwards.
std::shared_ptr<VProcessorBatchJob> makeJob (const juce::String& identifier)
{
    auto job = std::make_shared<VProcessorBatchJob>();
    job->processorIdentifier = identifier;
    job->processorName = VAudioProcessorFactory::getLongNameFor (identifier);
    return job;
}
} // namespace

TEST_F (BatchTest, ProcessorJobWithoutStateRunsWithDefaults)
{
    auto& engineUnderTest = makeBatch();
    auto* file = openDocument ("defaults.wav");
    ASSERT_NE (file, nullptr);
    const auto before = readAll (*file);
    engineUnderTest.addJob (makeJob (amplificationId));

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    // The history count proves that the job ran: at 0 dB the samples stay as they were, so
    // comparing them alone would also pass for a job that was skipped.
    ASSERT_EQ (file->getNumHistoryEntries(), 2);
    EXPECT_TRUE (sameSamples (readAll (*file), before));   // 0 dB
}

// "Last used" is read by the first file and then belongs to the job: a later edit of the preset
// changes nothing for it.
TEST_F (BatchTest, ProcessorJobKeepsTheLastUsedPresetItReadFirst)
{
    // Has to be saved before the batch starts, because the job's empty settings are filled from it
    // during the first run.
    makeAmplification (-6.0f)->saveLastUsedPreset();
    auto& engineUnderTest = makeBatch();
    auto* first = openDocument ("first.wav");
    ASSERT_NE (first, nullptr);
    auto job = makeJob (amplificationId);
    engineUnderTest.addJob (job);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    const auto minus6 = makeAmplification (-6.0f)->getState();
    EXPECT_TRUE (job->settings == minus6);
    // The test signal peaks at 0.5 and -6 dB is a factor of about 0.501, so the expected peak is
    // about 0.251.
    EXPECT_NEAR (peakOf (readAll (*first)), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-3f);

    // If the second run read the preset again, its file would peak at 0.5 * 0.1 = 0.05 instead of
    // about 0.251, far outside the tolerance.
    makeAmplification (-20.0f)->saveLastUsedPreset();
    engine->closeFile (first, VAudioEngineObserver::closeWithoutSaving);
    auto* second = openDocument ("second.wav");
    ASSERT_NE (second, nullptr);
    // The job is still in the engine's list after the first run, so a second start needs no
    // addJob().
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (job->settings == minus6);
    EXPECT_NEAR (peakOf (readAll (*second)), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-3f);
}

TEST_F (BatchTest, ProcessorWithoutBatchSupportIsSkippedWithANote)
{
    auto& engineUnderTest = makeBatch();
    auto* a = openDocument ("da.wav");
    auto* b = openDocument ("db.wav");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    engineUnderTest.addJob (makeJob (juce::String (VAudioProcessorFactory::identifierPrefix) + "Doppler"));

    // The start is not refused for such a job: the run begins, passes over it and ends normally.
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd (5000));
    EXPECT_EQ (a->getNumHistoryEntries(), 1);
    EXPECT_EQ (b->getNumHistoryEntries(), 1);
    // Two files meet the same job, yet one note is expected for the whole run, not one per file.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (engineUnderTest.getProblems().size(), 1);
    EXPECT_TRUE (reports[0].contains ("Doppler")) << reports[0];
}

// A job stores only the processor's state: what it applies must equal what the processor applies
// from its window, also for a state the processor derives from its parameters (bands switched off).
TEST_F (BatchTest, EqualizerJobEqualsTheEqualizerAppliedDirectly)
{
    const auto identifier = juce::String (VAudioProcessorFactory::identifierPrefix) + "Equalizer";
    auto configured = processorFactory().createProcessor (identifier);
    ASSERT_NE (configured, nullptr);
    auto* internal = configured->getInternalProcessor();
    ASSERT_NE (internal, nullptr);
    // Band 3 is boosted and then switched off, while band 4 is cut and stays on. If the stored
    // state lost the switches, the boost would return and the batch result would differ from the
    // reference.
    internal->setParameterValue (11, 9.0f, false);                                  // band 3 gain
    internal->setParameterValue (14, -9.0f, false);                                 // band 4 gain
    internal->setParameterValue (VEqualizer::firstSwitchParameter + 3, 0.0f, true);  // band 3 off
    internal->setParameterValue (VEqualizer::firstSwitchParameter + 8, 0.0f, true);  // high cut off

    auto& engineUnderTest = makeBatch();
    auto* direct = openDocument ("direct.wav");
    ASSERT_NE (direct, nullptr);
    direct->process (configured.get(), {});
    // process() returns before the work is done; samples read without this wait could still be the
    // unprocessed ones.
    ASSERT_TRUE (waitForActions (*direct));
    ASSERT_EQ (direct->getNumHistoryEntries(), 2);
    const auto expected = readAll (*direct);
    engine->closeFile (direct, VAudioEngineObserver::closeWithoutSaving);

    // The comparison relies on openDocument() giving both documents the same signal under
    // different names.
    auto* batched = openDocument ("batched.wav");
    ASSERT_NE (batched, nullptr);
    auto job = makeJob (identifier);
    job->settings = configured->getState();
    engineUnderTest.addJob (job);
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (sameSamples (readAll (*batched), expected));
}

// The stereo enhancer's "Independent Pan" lives in its state: a batch job applies the level knobs
// the user chose, not the balance knob that was switched off.
TEST_F (BatchTest, StereoEnhancerJobKeepsIndependentPan)
{
    const auto identifier = juce::String (VAudioProcessorFactory::identifierPrefix) + "StereoEnhancer";
    auto configured = processorFactory().createProcessor (identifier);
    ASSERT_NE (configured, nullptr);
    // The cast is needed because the pan mode is set through the concrete type.
    auto* enhancer = dynamic_cast<VStereoEnhancer*> (configured->getInternalProcessor());
    ASSERT_NE (enhancer, nullptr);
    // The two knobs get clearly different values, so running with the wrong pan mode changes the
    // audio.
    enhancer->setParameterValue (VStereoEnhancer::panParameter, 100.0f, false);
    enhancer->setParameterValue (VStereoEnhancer::panRightParameter, 20.0f, false);
    enhancer->setIndependentPan (true);

    auto& engineUnderTest = makeBatch();
    auto* direct = openDocument ("direct.wav");
    ASSERT_NE (direct, nullptr);
    const auto original = readAll (*direct);
    direct->process (configured.get(), {});
    ASSERT_TRUE (waitForActions (*direct));
    const auto expected = readAll (*direct);
    engine->closeFile (direct, VAudioEngineObserver::closeWithoutSaving);
    // Without this check, a reference that left the audio unchanged would also match a batch that
    // did nothing.
    ASSERT_FALSE (sameSamples (expected, original));

    auto* batched = openDocument ("batched.wav");
    ASSERT_NE (batched, nullptr);
    auto job = makeJob (identifier);
    // Has to be taken while independent pan is still on; after the next line the state would hold
    // the other mode.
    job->settings = configured->getState();
    enhancer->setIndependentPan (false);   // what the job runs comes from its stored state alone
    engineUnderTest.addJob (job);
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (sameSamples (readAll (*batched), expected));
}
