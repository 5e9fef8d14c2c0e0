/*
 * Checks the equaliser by measuring the level of sines sent through it and by reading the settings
 * of its band filters per channel. Parameters are set by index and must reach the filters of both
 * channels, either gliding while audio runs or applied at once when prepareToPlay rebuilds for a
 * rate. The last tests cover the spectrum arrays fed by the output, whose addresses must outlive
 * such rebuilds.
 */
#include "processors/effects/VEqualizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void process (VEqualizer& eq, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    eq.processBlock (buffer, midi);
}

/** The level in dB at which a sine of frequency hz comes out of the equaliser, after it settles. */
double responseDb (VEqualizer& eq, double hz, double sampleRate)
{
    // The first quarter second is left out of the measurement, so neither the filters' start nor
    // sound left from an earlier call on the same equaliser counts.
    const int settle = (int) sampleRate / 4;
    const int measure = (int) sampleRate / 4;
    juce::AudioBuffer<float> block (1, settle + measure);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));
    process (eq, block);
    double in = 0.0, out = 0.0;
    for (int i = settle; i < settle + measure; ++i)
    {
        const double x = std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
        in += x * x;
        out += (double) block.getSample (0, i) * block.getSample (0, i);
    }
    // Input and output energy are compared, so a phase shift in the filters does not matter. For a
    // ratio of squares the factor is 10, not 20.
    return 10.0 * std::log10 (out / in);
}
} // namespace

TEST (VEqualizer, DefaultsAreFlatWithoutAnEditorBecauseTheCutsAreSwitchedOff)
{
    for (const double rate : { 44100.0, 22050.0 })
    {
        VEqualizer eq;
        eq.prepareToPlay (rate, 512);
        EXPECT_TRUE (eq.isBandOff (0, 0));
        EXPECT_TRUE (eq.isBandOff (1, 8));
        EXPECT_FALSE (eq.isBandOff (1, 4));
        // The highest probe, 0.45 times the rate, is where a high cut left switched on would show.
        for (const double hz : { 20.0, 100.0, 1000.0, 5000.0, 0.45 * rate })
            EXPECT_NEAR (responseDb (eq, hz, rate), 0.0, 0.01) << hz << " Hz at " << rate;
    }
}

TEST (VEqualizer, SwitchesReachEveryChannelAndHighCutRunsAtTheRateLimit)
{
    VEqualizer eq;
    eq.prepareToPlay (22050.0, 512);
    eq.setParameterValue (VEqualizer::firstSwitchParameter + 8, 1.0f, false);
    EXPECT_FALSE (eq.isBandOff (0, 8));
    EXPECT_FALSE (eq.isBandOff (1, 8));
    // The limit is 0.48 × 22050 = 10584 Hz.
    EXPECT_NEAR (eq.getBandFilter (0, 8).getCutoff(), 10584.0, 1e-6);
    EXPECT_NEAR (responseDb (eq, 10584.0, 22050.0), -3.01, 0.05);
    EXPECT_NEAR (responseDb (eq, 1000.0, 22050.0), 0.0, 0.01);
}

TEST (VEqualizer, BandPropertiesReachTheFilters)
{
    VEqualizer eq;
    eq.setParameterValue (14, -60.0f, false);   // Peak_3_Gain
    // -60 dB is a linear gain of 10^(-60/20) = 0.001. It is read from channel 1 to show that the
    // change goes beyond the first channel.
    EXPECT_NEAR (eq.getBandFilter (1, 4).getGain(), 0.001, 1e-7);
    eq.setParameterValue (2, 3.7f, false);      // Low_Cut_Order
    // The order is cut to a whole number, not rounded: 3.7 gives 3.
    EXPECT_EQ (eq.getBandFilter (0, 0).getOrder(), 3);
    EXPECT_EQ (eq.getBandFilter (1, 0).getOrder(), 3);
}

TEST (VEqualizer, ACutoffGlidesOnChannelZeroAndTheOthersCopyIt)
{
    VEqualizer eq;
    eq.setParameterValue (6, 800.0f, false);   // Peak_1_Cutoff from 80 Hz
    // The parameter change takes the first glide step at once, so the cutoff is already between
    // the old and the new value before any audio runs.
    const double firstStep = eq.getBandFilter (0, 2).getCutoff();
    EXPECT_GT (firstStep, 80.0);
    EXPECT_LT (firstStep, 800.0);
    EXPECT_EQ (eq.getBandFilter (1, 2).getCutoff(), firstStep);

    // A tenth of a second gives the glide time to finish.
    juce::AudioBuffer<float> block (2, 44100 / 10);
    block.clear();
    process (eq, block);
    EXPECT_NEAR (eq.getBandFilter (0, 2).getCutoff(), 800.0, 1e-9);
    EXPECT_EQ (eq.getBandFilter (1, 2).getCutoff(), eq.getBandFilter (0, 2).getCutoff());
}

TEST (VEqualizer, ACutoffAboveTheRateLimitRunsAtTheLimitLikeARebuild)
{
    VEqualizer eq;
    eq.prepareToPlay (32000.0, 512);
    eq.setParameterValue (18, 17000.0f, false);   // Peak_5_Cutoff from 3500 Hz, above 0.48 × 32000
    juce::AudioBuffer<float> block (2, 32000 / 10);
    block.clear();
    process (eq, block);
    // 17000 Hz is lowered to 0.48 × 32000 = 15360 Hz rather than ignored.
    EXPECT_NEAR (eq.getBandFilter (0, 6).getCutoff(), 15360.0, 1e-6);
    EXPECT_NEAR (eq.getBandFilter (1, 6).getCutoff(), 15360.0, 1e-6);

    // Here the value is set before preparing, so it arrives by the rebuild and not by a glide.
    // Both ways must end at the same cutoff.
    VEqualizer rebuilt;
    rebuilt.setParameterValue (18, 17000.0f, false);
    rebuilt.prepareToPlay (32000.0, 512);
    EXPECT_NEAR (rebuilt.getBandFilter (0, 6).getCutoff(), 15360.0, 1e-6);
}

TEST (VEqualizer, OutputGainSurvivesARateChange)
{
    VEqualizer eq;
    eq.setParameterValue (VEqualizer::outputGainParameter, 6.0f, false);
    eq.prepareToPlay (48000.0, 512);
    // 6 dB is a factor of 10^(6/20) = 10^0.3, about 1.995.
    EXPECT_NEAR (eq.getOutputGainTarget(), std::pow (10.0f, 0.3f), 1e-6);
    EXPECT_NEAR (responseDb (eq, 1000.0, 48000.0), 6.0, 0.01);
}

TEST (VEqualizer, TheOutputFeedsASpectrumPerChannel)
{
    VEqualizer eq;
    EXPECT_EQ (eq.getFftSize(), 1024);
    EXPECT_EQ (eq.getNumSpectrumChannels(), 2);
    juce::AudioBuffer<float> block (2, 1024);
    for (int i = 0; i < 1024; ++i)
    {
        // Exactly 100 cycles fit into the 1024 samples of one transform, so the sine falls on bin
        // 100.
        block.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100 * i / 1024));
        block.setSample (1, i, 0.0f);
    }
    process (eq, block);
    EXPECT_GT (eq.getSpectrumData (0)[100], -20.0);
    EXPECT_LT (eq.getSpectrumData (1)[100], -200.0);
    EXPECT_EQ (eq.getSpectrumData (2), nullptr);
}

TEST (VEqualizer, SpectrumArraysAViewHoldsSurviveRateAndLayoutChanges)
{
    // An editor's spectrum view keeps the array it was given between two reads: a rebuild for a
    // new rate or channel layout must not free or move it.
    VEqualizer eq;
    eq.prepareToPlay (44100.0, 512);
    const double* first = eq.getSpectrumData (1);
    ASSERT_NE (first, nullptr);
    for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1(),
                             juce::AudioChannelSet::stereo() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (eq.setBusesLayout (layout));
        // Switching between the two rates makes each preparation a real rate change, together with
        // layouts of one, eight and two channels.
        eq.prepareToPlay (eq.getSampleRate() == 48000.0 ? 44100.0 : 48000.0, 512);
    }
    // The address is compared, not the contents, because a view would go on reading through the
    // old pointer.
    EXPECT_EQ (eq.getSpectrumData (1), first);
    EXPECT_EQ (eq.getNumSpectrumChannels(), 2);
}
