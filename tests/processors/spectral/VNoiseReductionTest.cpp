/*
 * Checks a processor that learns a noise profile and then takes that noise out of the sound.
 * Without a profile it passes blocks unchanged at latency 0; once one is learnt, from a buffer or
 * from the document's selection, the latency is 4095 frames. The order of calls matters, since
 * preparing at a new rate drops the profile. Removal is measured on seeded noise, and alignment
 * with a profile learnt on silence.
 */
#include "EditTestHelpers.h"
#include "EngineTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "SignalMeasures.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/VNoiseReduction.h"

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;

// Uniform noise between -level and level: a random 0.75 at level 0.2 becomes 0.1. The generator
// runs on from channel to channel, so they differ, while the same seed repeats the same buffer.
juce::AudioBuffer<float> noiseBuffer (int numChannels, int frames, float level, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, frames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// The processor writes one value per bin through the pointer, so the vector must have its full
// size beforehand.
std::vector<float> profileDb (const VNoiseReduction& processor, int channel, float quantile)
{
    std::vector<float> values ((size_t) processor.getNumProfileBins());
    processor.getNoiseProfileDb (channel, quantile, values.data());
    return values;
}
} // namespace

TEST (VNoiseReduction, WithoutAProfileEverythingPassesUnchanged)
{
    VNoiseReduction processor;
    EXPECT_FALSE (processor.supportsBatchProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumProfileBins(), 2049);
    // -150 dB is the floor reported for a bin when nothing has been learnt.
    for (int channel : { 0, 1 })
        EXPECT_EQ (profileDb (processor, channel, 0.0f), std::vector<float> (2049, -150.0f));

    processor.prepareToPlay (rate, 512);
    auto block = noiseBuffer (2, 512, 0.5f, 1);
    const auto before = block;
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_TRUE (sameSamples (block, before));
}

TEST (VNoiseReduction, LearnsAtMostThirtySecondsOfTheSelection)
{
    MessageRecorder messages;
    TempFolder folder;
    // 30 s at 44100 are 1323000 frames. The document is 1000 frames longer, which leaves room for
    // a selection one frame too long and for one of exactly 30 s that starts at 500.
    const int capacity = 30 * (int) rate;
    auto* file = openTestDocument (folder, rate, capacity + 1000);
    ASSERT_NE (file, nullptr);
    VAudioEngine::getInstance()->setCurrentFile (file);

    // Bound to the document as the playback chain binds the processors it prepares.
    VNoiseReduction processor;
    processor.setAudioFile (file);
    file->setSelection ({ 0, capacity + 1 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    processor.learnNoiseProfile();
    EXPECT_FALSE (processor.isProfileReady());
    // The refusal reaches the recorder through the message loop, so the test has to pump messages
    // before reading it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return messages.count() == 1; }));
    EXPECT_EQ (messages.texts[0], "Please select audio between 0 and 30 seconds.");

    file->setSelection ({ 500, 500 + capacity });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    processor.learnNoiseProfile();
    // Exactly 30 s is still accepted, and the profile is ready as soon as the call returns.
    EXPECT_TRUE (processor.isProfileReady());
    EXPECT_EQ (processor.getLatencySamples(), 4095);
    EXPECT_GT (profileDb (processor, 0, 0.5f)[100], -150.0f);
    // Gives a second message time to arrive, so that the unchanged count means something.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (messages.count(), 1);

    VAudioEngine::getInstance()->closeFile (file, VAudioEngineObserver::noAnswer);
}

TEST (VNoiseReduction, ChannelSettingsReachOnlyTheirChannel)
{
    VNoiseReduction processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (4));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (4));
    ASSERT_TRUE (processor.setBusesLayout (layout));
    ASSERT_EQ (processor.getNumChannels(), 4);

    auto noise = noiseBuffer (1, 30000, 0.2f, 2);
    juce::AudioBuffer<float> same (4, noise.getNumSamples());
    // With the same noise on the four channels their profiles start out equal, and a later
    // difference can come just from the settings.
    for (int c = 0; c < 4; ++c)
        same.copyFrom (c, 0, noise, 0, 0, noise.getNumSamples());
    processor.learnNoiseProfileFrom (same);
    const auto channel2 = profileDb (processor, 2, 0.5f);
    EXPECT_EQ (profileDb (processor, 3, 0.5f), channel2);

    // Parameters lie in one group per channel, so channel 3 starts at 3 * parametersPerChannel.
    processor.setParameterValue (3 * VNoiseReduction::parametersPerChannel + 1, 1.0f, false); // Smooth_3
    // Apply-to-all must be off before updateNoiseProfile, or the other channels would not be
    // expected to keep their profile.
    processor.setParameterValue (VNoiseReduction::applyToAllParameterIndex, 0.0f, false);
    processor.updateNoiseProfile();
    EXPECT_EQ (profileDb (processor, 2, 0.5f), channel2);
    EXPECT_NE (profileDb (processor, 3, 0.5f), channel2);
}

TEST (VNoiseReduction, LearntNoiseIsRemoved)
{
    VNoiseReduction processor;
    // Preparing comes before learning, because a change of rate in prepareToPlay would discard the
    // profile.
    processor.prepareToPlay (rate, 512);
    processor.learnNoiseProfileFrom (noiseBuffer (2, 2 * (int) rate, 0.1f, 3));
    // Same level but another seed: the noise has to be recognised by its spectrum, not by samples
    // already seen.
    auto noise = noiseBuffer (2, 2 * (int) rate, 0.1f, 4);
    const auto before = noise;
    juce::MidiBuffer midi;
    for (int start = 0; start < noise.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (noise.getArrayOfWritePointers(), 2, start, juce::jmin (512, noise.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    // The first 8192 frames are skipped because they hold the 4095 frames of latency, whose
    // silence would flatter the result. Below -20 dB means that less than a tenth of the RMS level
    // remains.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (20.0 * std::log10 (rmsOf (noise, c, 8192, noise.getNumSamples()) / rmsOf (before, c, 8192, before.getNumSamples())), -20.0);
}

TEST (VNoiseReduction, ApplyStaysAlignedWithTheRangeToItsLastFrames)
{
    // A profile learnt on silence removes nothing: the applied range must equal its input.
    const int frames = 40000;
    struct Case { juce::int64 start, end; };
    for (const auto c : { Case { 0, 12000 }, Case { 10000, 30000 }, Case { 25000, frames } })
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.end));
        LoadedDocument doc (2, rate, frames, testSignal);
        const auto before = readAll (*doc);
        auto* processor = new VNoiseReduction();
        juce::AudioBuffer<float> silence (2, 8192);
        // A new AudioBuffer has undefined contents, so the silence must be written.
        silence.clear();
        processor->learnNoiseProfileFrom (silence);
        const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.NoiseReduction"));
        doc->process (element.get(), { c.start, c.end });
        ASSERT_TRUE (waitForActions (*doc));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), frames);
        for (int channel = 0; channel < 2; ++channel)
        {
            // The lag tells a shift apart from other errors; the loop below then compares the full
            // range, including the last frames, which the latency holds back until the end.
            EXPECT_LE (std::abs (bestLag (before, after, channel, (int) c.start + 100, (int) c.end - 100, 10)), 1);
            float worst = 0.0f;
            juce::int64 where = -1;
            for (auto i = c.start; i < c.end; ++i)
            {
                const float e = std::abs (after.getSample (channel, (int) i) - before.getSample (channel, (int) i));
                // Keeps the frame of the largest error for the failure message; it stays -1 when
                // the samples are identical.
                if (e > worst) { worst = e; where = i; }
            }
            EXPECT_LT (worst, 1e-4f) << where;
        }
    }
}

TEST (VNoiseReduction, ARebuildThatDropsTheProfileSaysSo)
{
    VNoiseReduction processor;
    processor.prepareToPlay (rate, 512);
    processor.learnNoiseProfileFrom (noiseBuffer (2, 20000, 0.1f, 5));
    // Without a profile at this point the checks after the new rate would pass for the wrong
    // reason.
    ASSERT_TRUE (processor.isProfileReady());

    // A new rate rebuilds the engines without a profile: blocks pass unchanged and undelayed.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.isProfileReady());
    // The reported latency must drop together with the profile: a remaining 4095 would not fit
    // blocks that pass undelayed.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    auto block = noiseBuffer (2, 512, 0.5f, 6);
    const auto before = block;
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_TRUE (sameSamples (block, before));
}
