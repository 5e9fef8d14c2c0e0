#include "TestProcessorFactory.h"
#include "DynamicsTestHelpers.h"
#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/dynamics/VDeEsser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace klangorn::test;

namespace
{
/** A quiet low tone with bursts of a loud high one: the sibilants. */
float sibilantSignal (int channel, int frame)
{
    const double t = frame / 44100.0;
    const bool burst = (frame / 4410) % 3 == 1;
    return (float) (0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * t + channel)
                    + (burst ? 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * t) : 0.0) + 0.01);
}
} // namespace

TEST (VDeEsser, ParametersAsStored)
{
    VDeEsser deEsser;
    const char* names[] = { "Treshold", "Reduction", "LookAhead", "Low_Cutoff", "High_Cutoff",
                            "WideBand_Toggle_State", "SplitBand_Toggle_State" };
    ASSERT_EQ (deEsser.getParameters().size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (deEsser.getParameterAt (i)->getParameterName(), names[i]);
    EXPECT_TRUE (deEsser.isWideBand());
}

TEST (VDeEsser, NoReductionLeavesTheSignal)
{
    for (const bool wide : { true, false })
    {
        VDeEsser deEsser;
        setPlain (deEsser, "Reduction", 0.0f);
        setPlain (deEsser, "Treshold", -50.0f);
        prepare (deEsser, 44100.0);
        if (! wide)
            deEsser.setWideBand (false);
        const auto out = run (deEsser, 2, 44100, sibilantSignal);
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = std::max (worst, (double) std::abs (out.getSample (c, i) - sibilantSignal (c, i)));
        if (wide)
            EXPECT_EQ (worst, 0.0);   // ratio 1: the gain is exactly 1
        else
            EXPECT_GT (worst, 0.0);   // split band: an all-pass copy, checked flat in the engine test
    }
}

TEST (VDeEsser, LookAheadMovesTheGainCurveEarlierByItsLength)
{
    const double rate = 44100.0;
    const int frames = 44100;
    juce::AudioBuffer<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        VDeEsser deEsser;
        setPlain (deEsser, "LookAhead", k == 0 ? 0.0f : 10.0f);
        prepare (deEsser, rate);
        outputs[k] = run (deEsser, 1, frames, sibilantSignal);
        EXPECT_EQ (deEsser.getLookAheadSamples(), k == 0 ? 0 : 441);
        EXPECT_EQ (deEsser.getLatencySamples(), k == 0 ? 0 : 441);
    }

    // With look-ahead the output is the delayed input times the same gain as without: the gain
    // reaches each frame of the signal 441 frames earlier.
    int compared = 0;
    for (int i = 441; i < frames; ++i)
    {
        const float delayedInput = sibilantSignal (0, i - 441), input = sibilantSignal (0, i);
        if (std::abs (delayedInput) < 0.02f || std::abs (input) < 0.02f)
            continue;
        ASSERT_NEAR (outputs[1].getSample (0, i) / delayedInput, outputs[0].getSample (0, i) / input, 1.0e-4) << i;
        ++compared;
    }
    EXPECT_GT (compared, frames / 2);

    // The sibilants are reduced.
    EXPECT_LT (std::abs (outputs[0].getSample (0, 4410 + 2205)), 0.3f);
}

TEST (VDeEsser, CutoffsAboveTheRateLimitAreIgnored)
{
    VDeEsser deEsser;
    prepare (deEsser, 44100.0);
    setPlain (deEsser, "Low_Cutoff", 25000.0f);   // the parameter stops at 20000, below 0.48 x 44100
    EXPECT_LE (deEsser.getEngine (0)->getSplitFrequency(), 0.48 * 44100.0);
    setPlain (deEsser, "Low_Cutoff", 5000.0f);
    EXPECT_EQ (deEsser.getEngine (0)->getSplitFrequency(), 5000.0);

    prepare (deEsser, 32000.0);   // 0.48 x 32000 = 15360
    setPlain (deEsser, "High_Cutoff", 18000.0f);
    EXPECT_EQ (deEsser.getEngine (0)->getDetectorCutoff(), 14000.0);
    setPlain (deEsser, "High_Cutoff", 12000.0f);
    EXPECT_EQ (deEsser.getEngine (0)->getDetectorCutoff(), 12000.0);
}

TEST (VDeEsser, DetectorPowerOfSilence)
{
    VDeEsser deEsser;
    prepare (deEsser, 44100.0);
    EXPECT_EQ (deEsser.getDetectorPowerDb(), -300.0);   // mean square exactly 0

    run (deEsser, 2, 22050, sibilantSignal);
    EXPECT_GT (deEsser.getDetectorPowerDb(), -50.0);
    run (deEsser, 2, 44100, [] (int, int) { return 0.0f; });
    EXPECT_EQ (deEsser.getDetectorPowerDb(), -50.0);
    EXPECT_LE (deEsser.getDetectorLevelDb(), 0.0);
}

TEST (VDeEsser, StoredSplitBandModeIsUsed)
{
    VDeEsser source;
    source.setWideBand (false);
    VAudioProcessor::Ptr element (processorFactory().createProcessor ("com.quellmooraudio.processor.DeEsser"));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    element->setState (state);
    auto* restored = dynamic_cast<VDeEsser*> (element->getProcessor());
    EXPECT_FALSE (restored->isWideBand());
    element->prepare (48000.0, 512, juce::AudioChannelSet::stereo(), nullptr);   // rebuilt engines keep it
    EXPECT_FALSE (restored->getEngine (1)->isWideBand());
}

TEST (VDeEsser, ApplyDoesNotDependOnThePlayHead)
{
    // The side chain is the range's own audio: wherever the play head stands, and for ranges
    // longer than any block, the applied result is the same.
    const double rate = 44100.0;
    const int frames = (int) (rate * 8);
    const juce::Range<juce::int64> ranges[] = { { 30000, 90000 }, { 1000, 1000 + (juce::int64) (rate * 6.5) } };
    for (const auto& range : ranges)
    {
        juce::AudioBuffer<float> results[3];
        const juce::int64 playHeads[] = { 0, range.getStart() + 5000, range.getEnd() + 1000 };
        for (int k = 0; k < 3; ++k)
        {
            LoadedDocument doc (2, rate, frames, sibilantSignal);
            VAudioProcessor::Ptr element (processorFactory().createProcessor ("com.quellmooraudio.processor.DeEsser"));
            auto& p = *element->getInternalProcessor();
            setPlain (p, "LookAhead", 15.0f);
            setPlain (p, "Treshold", -45.0f);
            doc->setPlayHead (playHeads[k], false);
            doc->process (element.get(), range);
            ASSERT_TRUE (waitForActions (*doc));
            results[k] = readAll (*doc);
        }
        EXPECT_TRUE (sameSamples (results[1], results[0]));
        EXPECT_TRUE (sameSamples (results[2], results[0]));

        // And the sibilants inside the range were reduced.
        const int period = 3 * 4410;   // a burst in the middle of the range's first whole period
        const int burst = (int) range.getStart() + period - (int) (range.getStart() % period) + 4410 + 2205;
        EXPECT_LT (std::abs (results[0].getSample (0, burst)), 0.3f);
    }
}

TEST (VDeEsser, DetectorLevelIsTheMeanOfTheEnginesGainsInDb)
{
    VDeEsser deEsser;
    setPlain (deEsser, "Treshold", -45.0f);
    setPlain (deEsser, "Reduction", 30.0f);
    prepare (deEsser, 44100.0);
    EXPECT_EQ (deEsser.getDetectorLevelDb(), 0.0);

    // Channel 0 hears the sibilants, channel 1 only the quiet tone: the engines' gains differ and
    // the reading is their average in dB, as the last block left them.
    run (deEsser, 2, 4410 + 2205, [] (int c, int i) { return c == 0 ? sibilantSignal (0, i) : 0.01f; });
    const double g0 = deEsser.getEngine (0)->getGainDb(), g1 = deEsser.getEngine (1)->getGainDb();
    ASSERT_LT (g0, -3.0);
    ASSERT_GT (g1, -0.5);
    EXPECT_NEAR (deEsser.getDetectorLevelDb(), (g0 + g1) / 2.0, 1.0e-9);
}

TEST (VDeEsser, MetersAreReadWithoutTheProcessorLock)
{
    // A block that holds the processor lock for long (or a layout change) must not hold up the
    // editor's meter timer, nor the meter timer the audio thread.
    VDeEsser deEsser;
    prepare (deEsser, 44100.0);
    run (deEsser, 2, 4410 + 2205, sibilantSignal);
    const double power = deEsser.getDetectorPowerDb(), level = deEsser.getDetectorLevelDb();

    juce::WaitableEvent held, release;
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (deEsser.getProcessorLock());
        held.signal();
        release.wait (10000);
    });
    held.wait();

    std::atomic<bool> read { false };
    double readPower = 0.0, readLevel = 0.0;
    std::thread reader ([&]
    {
        readPower = deEsser.getDetectorPowerDb();
        readLevel = deEsser.getDetectorLevelDb();
        read = true;
    });
    for (int i = 0; i < 200 && ! read; ++i)
        juce::Thread::sleep (5);
    const bool readWhileHeld = read;
    release.signal();
    holder.join();
    reader.join();

    EXPECT_TRUE (readWhileHeld);
    EXPECT_EQ (readPower, power);
    EXPECT_EQ (readLevel, level);
}

TEST (VDeEsser, SetWideBandAnnouncesWithoutHoldingTheLock)
{
    // A listener of the processor may take a lock of its own that another thread holds while it
    // waits for the processor lock: the mode switch must not call out while holding it.
    struct LockProbe : juce::AudioProcessorListener
    {
        explicit LockProbe (VDeEsser& d) : deEsser (d) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            bool free = false;
            std::thread other ([&]
            {
                free = deEsser.getProcessorLock().tryEnter();
                if (free)
                    deEsser.getProcessorLock().exit();
            });
            other.join();
            announcements.push_back ({ index, free });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        VDeEsser& deEsser;
        std::vector<std::pair<int, bool>> announcements;
    };

    VDeEsser deEsser;
    prepare (deEsser, 44100.0);
    LockProbe probe (deEsser);
    deEsser.addListener (&probe);

    for (const bool wide : { false, true })
    {
        probe.announcements.clear();
        deEsser.setWideBand (wide);
        EXPECT_EQ (deEsser.isWideBand(), wide);
        for (int c = 0; c < deEsser.getNumEngines(); ++c)
            EXPECT_EQ (deEsser.getEngine (c)->isWideBand(), wide);
        EXPECT_EQ (deEsser.getParameterAt (VDeEsser::wideBandIndex)->getPlainValue(), wide ? 1.0f : 0.0f);
        EXPECT_EQ (deEsser.getParameterAt (VDeEsser::splitBandIndex)->getPlainValue(), wide ? 0.0f : 1.0f);
        const std::vector<std::pair<int, bool>> expected { { VDeEsser::wideBandIndex, true }, { VDeEsser::splitBandIndex, true } };
        EXPECT_EQ (probe.announcements, expected);
    }
    deEsser.removeListener (&probe);
}
