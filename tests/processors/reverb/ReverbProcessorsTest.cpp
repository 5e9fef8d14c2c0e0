/*
 * Tests two reverb processors: how their parameters arrive in the engines they wrap, and when a
 * reverb tail survives or is cleared. Parameter checks read the engine's targets directly, while
 * tail checks send a noise burst, let something happen, and then measure what comes out over
 * silence. Audio is processed in place, so each buffer holds the output after the call.
 */
#include "ProcessorTestHelpers.h"
#include "processors/reverb/VReverb.h"
#include "processors/reverb/VSimpleStereoReverb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

juce::AudioBuffer<float> noise (int numChannels, int numFrames, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

/** Energy of what a processor still puts out over silence after a noise burst, with an action
    (a parameter change, a new prepare) in between. */
template <typename Action>
double tailEnergyAfter (juce::AudioProcessor& processor, Action&& action, int skip, int frames)
{
    // The burst goes in as one block of 4410 frames although the callers prepare for 512, so the
    // processors must also handle blocks longer than announced.
    auto burst = noise (2, 4410, 6);
    process (processor, burst);
    action();
    // With silent input, whatever is in the buffer afterwards comes from the reverb's stored
    // signal.
    juce::AudioBuffer<float> silence (2, skip + frames);
    silence.clear();
    process (processor, silence);
    // This is the sum of both channels' RMS levels, not of their squares, so the limits in the
    // tests are amplitudes. The first skip frames are left out.
    return silence.getRMSLevel (0, skip, frames) + silence.getRMSLevel (1, skip, frames);
}
} // namespace

TEST (VReverb, ParametersReachTheEngineConvertedAndLimitedByTheRate)
{
    const klangorn::test::WithoutEngineDocument noDocument;
    VReverb reverb;
    // At this rate the limit is 0.48 * 22050 = 10584 Hz. The first pair of cutoffs lies below it,
    // the second pair above.
    reverb.prepareToPlay (22050.0, 512);
    reverb.setParameterValue (VReverb::bandwidthFrequency, 5000.0f, false);
    reverb.setParameterValue (VReverb::bandwidthHighPass, 100.0f, false);
    // Above 0.48 x 22050 Hz: the parameter takes the value, the engine keeps its cutoff.
    reverb.setParameterValue (VReverb::bandwidthFrequency, 18000.0f, false);
    reverb.setParameterValue (VReverb::bandwidthHighPass, 12000.0f, false);
    EXPECT_EQ (reverb.getParameterAt (VReverb::bandwidthFrequency)->getPlainValue(), 18000.0f);
    EXPECT_EQ (reverb.getEngine().getInputLowPassTarget(), 5000.0f);
    EXPECT_EQ (reverb.getEngine().getInputHighPassTarget(), 100.0f);

    // 6 dB is converted to a linear gain of 10^(6/20) = 1.99526.
    reverb.setParameterValue (VReverb::gain, 6.0f, false);
    EXPECT_NEAR (reverb.getEngine().getOutputGain(), 1.99526f, 1.0e-5f);
}

TEST (VReverb, AMonoBlockFeedsChannelZeroToBothInputs)
{
    // Two separate instances are used, so both start from the same empty state and their outputs
    // can be compared exactly.
    VReverb mono, stereo;
    mono.prepareToPlay (44100.0, 512);
    stereo.prepareToPlay (44100.0, 512);
    auto one = noise (1, 3000, 1);
    juce::AudioBuffer<float> two (2, 3000);
    two.copyFrom (0, 0, one, 0, 0, 3000);
    two.copyFrom (1, 0, one, 0, 0, 3000);
    process (mono, one);
    process (stereo, two);
    // Only channel 0 can be compared, since the mono block has no second channel.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << i;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (3));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (3));
    EXPECT_FALSE (mono.isBusesLayoutSupported (layout));
}

TEST (VReverb, ASizeChangeClearsTheTail)
{
    // The run without a change is the counter-check: it shows that the tail is still audible at
    // this point, so a quiet result after the change comes from the clearing.
    for (const bool change : { false, true })
    {
        SCOPED_TRACE (change);
        VReverb reverb;
        reverb.prepareToPlay (44100.0, 512);
        reverb.setParameterValue (VReverb::earlyMix, 1.0f, false);   // the tank only
        // The first 4410 frames after the action, 0.1 s, are skipped, and the following half
        // second is measured.
        const double energy = tailEnergyAfter (reverb, [&] { if (change) reverb.setParameterValue (VReverb::size, 0.5f, false); },
                                               4410, 22050);
        if (change)
            EXPECT_LT (energy, 1.0e-6);
        else
            EXPECT_GT (energy, 1.0e-3);
    }
}

TEST (VSimpleStereoReverb, MixSetsWetAndDryLevelsAgainstEachOther)
{
    VSimpleStereoReverb reverb;
    struct Case { float mix, wet, dry; };
    // Wet is the mix and dry is 1 - mix, for example 0.25 and 0.75. These numbers are exact in
    // binary, so they can be compared without a tolerance.
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f }, Case { 1.0f, 1.0f, 0.0f }, Case { 0.25f, 0.25f, 0.75f } })
    {
        reverb.setParameterValue (VSimpleStereoReverb::mixParameter, c.mix, false);
        EXPECT_EQ (reverb.getEngine().getParameters().wetLevel, c.wet);
        EXPECT_EQ (reverb.getEngine().getParameters().dryLevel, c.dry);
        // The gain ramp must be heading for the new dry level too, not only the stored parameters.
        EXPECT_EQ (reverb.getEngine().getDryGain().target, c.dry);
    }
}

TEST (VSimpleStereoReverb, PreparingAgainAtTheSameRateKeepsTheTail)
{
    struct Case { double rate; bool keeps; };
    for (const auto& c : { Case { 44100.0, true }, Case { 48000.0, false } })
    {
        SCOPED_TRACE (c.rate);
        VSimpleStereoReverb reverb;
        reverb.prepareToPlay (44100.0, 512);
        // Nothing is skipped here, so the tail is measured from the first frame after the second
        // prepare. A new rate must leave complete silence, hence the exact 0 below.
        const double energy = tailEnergyAfter (reverb, [&] { reverb.prepareToPlay (c.rate, 512); }, 0, 4410);
        if (c.keeps)
            EXPECT_GT (energy, 1.0e-3);
        else
            EXPECT_EQ (energy, 0.0);
    }
}

TEST (VSimpleStereoReverb, AMonoBlockIsReverberatedOverTheWholeBlock)
{
    VSimpleStereoReverb reverb;
    // Fully wet, so the impulse itself does not appear in the output and only reverberation is
    // measured.
    reverb.setParameterValue (VSimpleStereoReverb::mixParameter, 1.0f, false);
    reverb.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (1, 8820);
    block.clear();
    block.setSample (0, 0, 1.0f);
    process (reverb, block);
    // The tank answers after its shortest comb and keeps ringing to the block's end.
    EXPECT_GT (block.getRMSLevel (0, 4410, 4410), 1.0e-4f);
}
