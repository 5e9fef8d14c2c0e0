/*
 * Drives the limiter and the single-band and multi-band compressors with generated signals and
 * checks their samples, display traces, spectrum frames and rebuilt state. A typical test sets
 * parameters in plain units, prepares the processor for a rate and block length, runs a DC level
 * or a sine through it, then compares the settled end of the output with a level worked out by
 * hand. Other tests prepare the same object again, for a new rate, a new layout or from a second
 * thread, because settings must survive that while signal history must not.
 */
#include "TestProcessorFactory.h"
#include "DynamicsTestHelpers.h"
#include "EditTestHelpers.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/dynamics/VDeEsser.h"
#include "processors/dynamics/VLimiter.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace klangorn::test;

namespace
{
// The phase comes from the frame index and is not accumulated, so a signal is the same however it
// is cut into blocks. The tests that compare different block lengths sample by sample depend on
// this.
double sineAt (double frequency, double rate, int frame, double amplitude = 0.5)
{
    return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * frame / rate);
}

// Takes 10 log10 of the mean square, which equals 20 log10 of the RMS, over the frames from the
// given one to the end. The start frame skips the part where filters still settle; it must lie
// below the buffer's length, as the mean divides by the number of frames left.
double rmsDb (const juce::AudioBuffer<float>& b, int channel, int from)
{
    double sum = 0.0;
    for (int i = from; i < b.getNumSamples(); ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return 10.0 * std::log10 (sum / (b.getNumSamples() - from));
}

// Reads the final point of one trace, which after a run holds the most recent gain reduction in
// dB. Zero means the gain was left alone.
float lastTraceValue (VScrollscopeProcessor& p, int channel, int trace)
{
    const auto traces = p.copyScrollscopeHistory (channel);
    return traces[(size_t) trace][(size_t) p.getScrollscopeNumPoints() - 1];
}
} // namespace

TEST (VLimiter, LimitsDcAndTracesTheReduction)
{
    VLimiter limiter;
    prepare (limiter, 44100.0);
    const auto out = run (limiter, 2, 44100, [] (int, int) { return 1.0f; });
    // The input sits at 0 dB, so the settled output level is itself the reduction: 20 log10
    // (0.5129) is -5.80 dB, the value the trace must show below.
    EXPECT_NEAR (out.getSample (0, 44099), 0.5129f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 44099), 0.5129f, 1.0e-4f);
    EXPECT_NEAR (lastTraceValue (limiter, 0, 0), -5.80f, 0.01f);
    EXPECT_EQ (limiter.getScrollscopeNumTraces(), 1);
    EXPECT_EQ (limiter.getFftSize(), 1024);
}

TEST (VLimiter, InputGainRangeAndRateChangesKeepSettings)
{
    VLimiter limiter;
    // The parameter is in dB but the getter returns a linear factor: -20 dB gives 10^(-20/20) =
    // 0.1 and +20 dB gives 10. Both hold before the first prepare.
    setPlain (limiter, "InputGain", -20.0f);
    EXPECT_NEAR (limiter.getInputGain(), 0.1f, 1.0e-6f);
    setPlain (limiter, "InputGain", 20.0f);
    EXPECT_NEAR (limiter.getInputGain(), 10.0f, 1.0e-5f);

    setPlain (limiter, "ThreshDB", -20.0f);
    setPlain (limiter, "TAttack", 50.0f);
    // Threshold and attack were set before this call, so the cores have to take them from the
    // parameters. The attack changes unit on the way: 50 ms becomes 0.05 s.
    prepare (limiter, 96000.0);
    ASSERT_NE (limiter.getCore (0), nullptr);
    EXPECT_EQ (limiter.getCore (0)->getSampleRate(), 96000.0);
    EXPECT_EQ (limiter.getCore (0)->getThresholdDb(), -20.0);
    EXPECT_NEAR (limiter.getCore (0)->getAttackTime(), 0.05, 1.0e-6);
    EXPECT_NEAR (limiter.getInputGain(), 10.0f, 1.0e-5f);
    EXPECT_EQ (limiter.getSpectrumSampleRate(), 96000.0);
}

TEST (DynamicsProcessors, MonoLayoutGivesOneOfEverything)
{
    for (const char* suffix : { "Limiter", "SingleBandCompressor", "MultiBandCompressor" })
    {
        VAudioProcessor::Ptr element (processorFactory().createProcessor (
            juce::String (VAudioProcessorFactory::identifierPrefix) + suffix));
        ASSERT_NE (element, nullptr);
        element->prepare (44100.0, 512, juce::AudioChannelSet::mono(), nullptr);
        auto* p = dynamic_cast<VDynamicsProcessor*> (element->getProcessor());
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getNumChannels(), 1) << suffix;
        EXPECT_EQ (p->getNumSpectrumChannels(), 1) << suffix;
        // A channel beyond the layout is answered with a null pointer and not with a stale array,
        // so a caller can tell that channel 1 does not exist in mono.
        EXPECT_NE (p->getScrollscopeData (0), nullptr);
        EXPECT_EQ (p->getScrollscopeData (1), nullptr);
        EXPECT_EQ (p->getSpectrumData (1), nullptr);
    }
}

TEST (DynamicsProcessors, SpectrumFollowsTheFlagAndKeepsItsLastContent)
{
    VSingleBandCompressor compressor;
    prepare (compressor, 44100.0, 1024);
    const auto tone = [] (int, int i) { return (float) sineAt (1000.0, 44100.0, i); };
    // With the spectrum flag still off, 4096 frames of tone must leave the frame at its silence
    // value, so the analysis is not fed at all.
    run (compressor, 2, 4096, tone, 1024);
    EXPECT_EQ (compressor.getSpectrumData (0)[23], VSpectrumFrame::silenceDb);

    compressor.setSpectrumMode (true);
    run (compressor, 2, 4096, tone, 1024);
    const double shown = compressor.getSpectrumData (0)[23];   // 1 kHz lies near bin 23
    EXPECT_GT (shown, -20.0);

    // Silence follows the tone with the flag off again. Were frames still analysed, bin 23 would
    // fall; exact equality shows that the last picture stays untouched.
    compressor.setSpectrumMode (false);
    run (compressor, 2, 4096, [] (int, int) { return 0.0f; }, 1024);
    EXPECT_EQ (compressor.getSpectrumData (0)[23], shown);
}

TEST (VSingleBandCompressor, DefaultsAndLookAheadLeaveTheSignal)
{
    const auto noise = [] (int c, int i) { return (float) sineAt (300.0 + 200.0 * c, 44100.0, i, 0.9); };
    for (const float lookAhead : { 0.0f, 0.005f, 0.01f })
    {
        VSingleBandCompressor compressor;
        setPlain (compressor, "TLookAhead", lookAhead);
        prepare (compressor, 44100.0);
        const auto out = run (compressor, 2, 8192, noise);
        // The comparison is exact and not within a tolerance: with the default settings the gain
        // must be exactly 1, and a look-ahead time must not delay the signal by even one sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), noise (c, i)) << lookAhead;
        EXPECT_EQ (lastTraceValue (compressor, 0, 0), 0.0f);
    }

    // Look-ahead is only stored: with compression it still changes nothing.
    juce::AudioBuffer<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        VSingleBandCompressor compressor;
        setPlain (compressor, "Ratio", 10.0f);
        setPlain (compressor, "ThreshDB", -30.0f);
        setPlain (compressor, "TLookAhead", k == 0 ? 0.0f : 0.01f);
        prepare (compressor, 44100.0);
        outputs[k] = run (compressor, 2, 8192, noise);
    }
    EXPECT_TRUE (sameSamples (outputs[0], outputs[1]));
}

TEST (VSingleBandCompressor, SettlesAtTheComputedReduction)
{
    VSingleBandCompressor compressor;
    setPlain (compressor, "ThreshDB", -40.0f);
    setPlain (compressor, "Ratio", 30.0f);
    prepare (compressor, 44100.0);
    const auto out = run (compressor, 1, 44100, [] (int, int) { return 0.1f; });
    // A constant 0.1 is -20 dB, 20 dB above the threshold. Ratio 30 leaves 20 / 30 = 0.67 dB of
    // that, so the output settles at -39.33 dB, or 0.0108.
    EXPECT_NEAR (out.getSample (0, 44099), 0.01080f, 1.0e-5f);

    // A zero detector window follows each sample.
    setPlain (compressor, "TRMS", 0.0f);
    EXPECT_EQ (compressor.getCore (0)->getRmsCoefficient(), 0.0);
    EXPECT_EQ (compressor.getCore (0)->getRmsTime(), 0.0);
}

TEST (VMultiBandCompressor, RatioOneIsFlatAndTracesFourBands)
{
    VMultiBandCompressor mb;
    prepare (mb, 48000.0);
    EXPECT_EQ (mb.getScrollscopeNumTraces(), 4);
    EXPECT_EQ (mb.getParameters().size(), 31);
    EXPECT_EQ (mb.getParameterAt (27)->getParameterName(), "Band3_MakeUpGain");
    EXPECT_EQ (mb.getParameterAt (30)->getParameterName(), "Crossover2");

    for (const double f : { 100.0, 2000.0, 15000.0 })
    {
        VMultiBandCompressor fresh;
        prepare (fresh, 48000.0);
        const auto out = run (fresh, 1, 48000, [f] (int, int i) { return (float) sineAt (f, 48000.0, i, 0.25); });
        // A sine of amplitude 0.25 has an RMS of 0.25 / sqrt (2), about -15.05 dB. Measuring
        // starts at half a second, after the crossovers' start-up, and the three frequencies fall
        // in different parts of the range, so a band that summed back wrongly would show.
        EXPECT_NEAR (rmsDb (out, 0, 24000), 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 0.1) << f;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ (lastTraceValue (fresh, 0, t), 0.0f);
    }

    // Each band's reduction lands on its own trace.
    VMultiBandCompressor loud;
    setPlain (loud, "Band3_Ratio", 20.0f);
    setPlain (loud, "Band3_ThreshDB", -40.0f);
    prepare (loud, 48000.0);
    // 15 kHz lies above the top crossover's 10 kHz, so band 3 carries it. The sine's RMS is about
    // -9 dB, some 31 dB over the threshold, which makes -10 dB of reduction an easy bound. The
    // other bands keep ratio 1 and must read exactly 0.
    run (loud, 1, 48000, [] (int, int i) { return (float) sineAt (15000.0, 48000.0, i, 0.5); });
    EXPECT_LT (lastTraceValue (loud, 0, 3), -10.0f);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ (lastTraceValue (loud, 0, t), 0.0f) << t;
}

TEST (VMultiBandCompressor, CrossoversAboveTheRateLimitAreIgnored)
{
    VMultiBandCompressor mb;
    prepare (mb, 32000.0);
    EXPECT_NEAR (mb.getEngine (0)->getCrossoverFrequency (2), 10000.0, 1.0e-3);   // from its parameter
    // At 32 kHz this is half the sample rate, where a crossover cannot be placed, so the engine
    // keeps 10 kHz. The next value, 12 kHz, fits and is taken.
    setPlain (mb, "Crossover2", 16000.0f);
    EXPECT_NEAR (mb.getEngine (0)->getCrossoverFrequency (2), 10000.0, 1.0e-3);
    setPlain (mb, "Crossover2", 12000.0f);
    EXPECT_NEAR (mb.getEngine (0)->getCrossoverFrequency (2), 12000.0, 1.0e-3);

    // A rate change restores the settings from the parameters.
    setPlain (mb, "Band1_Ratio", 4.0f);
    prepare (mb, 44100.0);
    // Engine 1 is read here where the earlier checks used engine 0, so the restored settings are
    // shown to reach the second channel's engine too.
    EXPECT_NEAR (mb.getEngine (1)->getCrossoverFrequency (2), 12000.0, 1.0e-3);
    EXPECT_EQ (mb.getEngine (1)->getCompressor (1).getRatio(), 4.0);
    setPlain (mb, "Crossover2", 20000.0f);
    EXPECT_NEAR (mb.getEngine (0)->getCrossoverFrequency (2), 20000.0, 1.0e-3);
}

TEST (DynamicsProcessors, DisplayArraysAViewHoldsSurviveEveryLayoutChange)
{
    // The editors' trace and spectrum views keep the arrays they were given between two reads; a
    // new layout (another document) must not free or move them.
    for (const char* suffix : { "Limiter", "SingleBandCompressor", "MultiBandCompressor" })
    {
        VAudioProcessor::Ptr element (processorFactory().createProcessor (
            juce::String (VAudioProcessorFactory::identifierPrefix) + suffix));
        ASSERT_NE (element, nullptr);
        element->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr);
        auto* p = dynamic_cast<VDynamicsProcessor*> (element->getProcessor());
        ASSERT_NE (p, nullptr);
        const float* envelope = p->getScrollscopeData (1);
        const auto traces = p->copyScrollscopeHistory (1);
        const double* spectrum = p->getSpectrumData (1);

        // Mono takes channel 1 away and 7.1 adds channels before stereo returns. Storage that
        // shrank or was reallocated at either step would give channel 1 a different address at the
        // end.
        for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1(),
                                    juce::AudioChannelSet::stereo() })
            element->prepare (48000.0, 512, layout, nullptr);

        EXPECT_EQ (p->getScrollscopeData (1), envelope) << suffix;
        EXPECT_EQ (p->copyScrollscopeHistory (1), traces) << suffix;
        EXPECT_EQ (p->getSpectrumData (1), spectrum) << suffix;
    }
}

TEST (DynamicsProcessors, PrepareAndSettingsFromOtherThreadsDoNotRace)
{
    // Parameters and display reads on one thread, rebuilds for new rates on another, processing on
    // a third: every rebuild takes the processor lock, so nothing is used while it is replaced.
    VMultiBandCompressor mb;
    prepare (mb, 44100.0);
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread preparing ([&] {
        // The last pass has i = 199, which is odd, so the final rate is 44100 Hz. The check at the
        // end of the test relies on this.
        for (int i = 0; i < 200; ++i)
            mb.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
        stop = true;
    });
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, (float) sineAt (440.0, 44100.0, i));
            mb.processBlock (block, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (block.getSample (0, i)))
                    finite = false;
        }
    });
    juce::Random random (3);
    while (! stop)
    {
        // Indices 0 to 30 cover the 31 parameters, and the values are normalised from 0 to 1. The
        // fixed seed repeats the sequence of values, though not its timing against the other
        // threads.
        mb.setParameter (random.nextInt (31), random.nextFloat());
        mb.getScrollscopeData (0);
    }
    // Both threads must end before the engines are read, as those reads would otherwise overlap a
    // rebuild or a block.
    preparing.join();
    audio.join();
    EXPECT_TRUE (finite);
    EXPECT_EQ (mb.getNumEngines(), 2);
    EXPECT_EQ (mb.getEngine (0)->getSampleRate(), 44100.0);
}

TEST (DynamicsProcessors, EveryPrepareStartsFromRest)
{
    // A gain reduction left over from an earlier run must not shape the next one.
    for (const char* suffix : { "Limiter", "SingleBandCompressor", "MultiBandCompressor" })
    {
        const auto make = [suffix] {
            VAudioProcessor::Ptr element (processorFactory().createProcessor (
                juce::String (VAudioProcessorFactory::identifierPrefix) + suffix));
            auto& p = *element->getInternalProcessor();
            // Matching the end of the name finds the plain names as well as the multi-band ones
            // with their band prefix. The low threshold and high ratio make sure there is a strong
            // reduction to carry over.
            for (int i = 0; i < p.getParameters().size(); ++i)
                if (p.getParameterAt (i)->getParameterName().endsWith ("ThreshDB"))
                    p.setParameterValue (i, -40.0f, false);
                else if (p.getParameterAt (i)->getParameterName().endsWith ("Ratio"))
                    p.setParameterValue (i, 20.0f, false);
            element->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr);
            return element;
        };

        auto used = make();
        juce::AudioBuffer<float> loud (2, 512);
        for (int i = 0; i < 100; ++i)
        {
            // Processing works in place, so the buffer holds compressed samples after each pass
            // and has to be filled again to keep the input loud.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (loud.getWritePointer (c), 0.9f, 512);
            used->process (loud);
        }
        // Rate, block length and layout are the same as before. A prepare that reset its state
        // only when one of them changed would fail here.
        used->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr);

        auto fresh = make();
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                a.setSample (c, i, 0.2f * std::sin (0.05f * (float) i));
        b.makeCopyOf (a);
        used->process (a);
        fresh->process (b);
        EXPECT_TRUE (sameSamples (a, b)) << suffix;
    }
}

TEST (VMultiBandCompressor, BlockLengthAndChannelPairingLeaveTheOutputUnchanged)
{
    // The band compressors take runs of samples and two channels share their crossovers' steps:
    // stereo in long blocks must equal each channel alone, sample by sample, bit for bit, also
    // while a crossover glides and every band compresses.
    auto signal = [] (int channel, int i)
    {
        return (float) (sineAt (channel == 0 ? 300.0 : 5000.0, 48000.0, i, 0.4) + sineAt (1700.0, 48000.0, i, 0.2));
    };
    // Builds a new processor and runs the whole signal in blocks of the given length. A negative
    // onlyChannel gives each channel its own signal; otherwise that channel's signal is fed to
    // every channel of the buffer, which is how a mono run replays one side of the stereo run.
    auto process = [&signal] (int channels, int onlyChannel, int block)
    {
        VMultiBandCompressor mb;
        for (int band = 0; band < 4; ++band)
        {
            setPlain (mb, "Band" + juce::String (band) + "_Ratio", 4.0f);
            setPlain (mb, "Band" + juce::String (band) + "_ThreshDB", -30.0f);
        }
        prepare (mb, 48000.0, block);
        // The frame count must be a multiple of the block length, since whole blocks are copied
        // out. 6204 frames suit both 517 and 1.
        const int frames = 517 * 12;
        juce::AudioBuffer<float> out (channels, frames), buffer (channels, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < frames; start += block)
        {
            // Frame 3102 starts a block for either length, so the crossover begins its glide on
            // the same sample in both runs.
            if (start == 517 * 6)
                setPlain (mb, "Crossover0", 400.0f);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, signal (onlyChannel >= 0 ? onlyChannel : c, start + i));
            mb.processBlock (buffer, midi);
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, buffer, c, 0, block);
        }
        return std::make_pair (out, mb.getEngine (0)->getGainsDb());
    };

    const auto [stereo, stereoGains] = process (2, -1, 517);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto [alone, aloneGains] = process (1, channel, 1);
        for (int i = 0; i < stereo.getNumSamples(); ++i)
            ASSERT_EQ (stereo.getSample (channel, i), alone.getSample (0, i)) << channel << " " << i;
        // The gains come from engine 0, which handles the left signal in the stereo run. Only the
        // mono run of channel 0 therefore has gains to match.
        if (channel == 0)
            EXPECT_EQ (stereoGains, aloneGains);
    }
    EXPECT_LT (stereoGains[1], -1.0f);   // the bands did compress
}
