/*
 * Sends impulses and silence through the delay and checks when the echoes arrive, how loud they
 * are and which settings reach which channel's line. The expected shape of an echo comes from a
 * separate DelayLine whose two filters are set up by hand. Settings such as the mix move
 * gradually, so several tests run a silent block before they measure.
 */
#include "processors/effects/VDelay.h"

#include <gtest/gtest.h>

namespace
{
void process (VDelay& delay, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    delay.processBlock (buffer, midi);
}

/** The first samples of the two default filters' answer to a unit impulse at a rate. */
std::vector<double> filteredImpulse (double sampleRate, int length)
{
    DelayLine reference;
    reference.lowPass.setParameters (20000.0, 0.0, 1.0, 0.7071, sampleRate, VCascadeFilter::all);
    reference.highPass.setParameters (20.0, 0.0, 1.0, 0.7071, sampleRate, VCascadeFilter::all);
    std::vector<double> response;
    // The low-pass feeds the high-pass, and each result is rounded to float, the precision of the
    // buffers it is compared with.
    for (int i = 0; i < length; ++i)
        response.push_back ((float) reference.highPass.processSample (reference.lowPass.processSample (i == 0 ? 1.0 : 0.0)));
    return response;
}
} // namespace

TEST (VDelay, AnImpulseReturnsAfterTheDelayAtThePreparedRate)
{
    struct Case { double rate; bool setBeforePreparing; float feedback; int echo; };
    // The delay is 0.05 s, so 2205 frames at 44100 Hz and 2400 at 48000 Hz. It must follow the
    // prepared rate even when it was set before preparing.
    const Case cases[] = {
        { 44100.0, false, 0.2f, 2205 },
        { 48000.0, false, 0.2f, 2400 },
        { 48000.0, true, 0.2f, 2400 },
        { 48000.0, true, 0.0f, 2400 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.setBeforePreparing ? " set before preparing" : "") + " feedback "
                      + juce::String (c.feedback));
        VDelay delay;
        if (! c.setBeforePreparing)
            delay.prepareToPlay (c.rate, 512);
        delay.setParameterValue (0, 0.05f, false);
        delay.setParameterValue (1, c.feedback, false);
        delay.setParameterValue (VDelay::mixParameter, 0.5f, false);
        if (c.setBeforePreparing)
            delay.prepareToPlay (c.rate, 512);
        EXPECT_EQ (delay.getLine (0).getLength(), c.echo);

        // Let the mix ramp settle on silence first.
        juce::AudioBuffer<float> settle (1, 1000);
        settle.clear();
        process (delay, settle);

        // Long enough to hold the second echo, which starts at twice the delay.
        juce::AudioBuffer<float> block (1, 3 * c.echo + 10);
        block.clear();
        block.setSample (0, 0, 1.0f);
        process (delay, block);

        const auto response = filteredImpulse (c.rate, c.echo + 1);
        EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.5f);   // the dry half
        // Exact silence one frame before the echo shows that it does not arrive early.
        EXPECT_EQ (block.getSample (0, c.echo - 1), 0.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (block.getSample (0, c.echo + k), 0.5 * response[(size_t) k], 1e-6) << k;
        // The second echo: Feedback times the first, plus the filters' tail of the first.
        EXPECT_NEAR (block.getSample (0, 2 * c.echo), 0.5 * (c.feedback * response[0] + response[(size_t) c.echo]), 1e-6);
    }
}

TEST (VDelay, SharedSettingsReachChannelsBeyondTheCountedOnes)
{
    VDelay delay;
    delay.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    process (delay, stereo);   // two channels counted

    delay.setParameterValue (VDelay::mixParameter, 0.25f, false);
    EXPECT_EQ (delay.getLine (2).getMixTarget(), 0.25f);
    EXPECT_EQ (delay.getLine (31).getMixTarget(), 0.25f);

    // Channel 3 of a four-channel block keeps its dry share once the ramp is over.
    juce::AudioBuffer<float> quad (4, 2000);
    quad.clear();
    process (delay, quad);
    quad.clear();
    quad.setSample (3, 0, 1.0f);
    process (delay, quad);
    // At frame 0 no echo has returned yet, so the output is the dry share alone: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ (quad.getSample (3, 0), 0.75f);
}

TEST (VDelay, ALowPassAboveTheRateLimitIsIgnored)
{
    VDelay delay;
    delay.prepareToPlay (22050.0, 512);
    delay.setParameterValue (VDelay::lowPassParameter, 5000.0f, false);
    juce::AudioBuffer<float> block (2, 4096);
    block.clear();
    process (delay, block);
    EXPECT_NEAR (delay.getLine (0).lowPass.getCutoff(), 5000.0, 1e-6);
    EXPECT_NEAR (delay.getLine (5).lowPass.getCutoff(), 5000.0, 1e-6);

    delay.setParameterValue (VDelay::lowPassParameter, 11000.0f, false);   // above 0.48 × 22050
    process (delay, block);
    // The limit is 0.48 × 22050 = 10584 Hz. A request above it is dropped, not lowered to the
    // limit, so the earlier 5000 Hz stays.
    EXPECT_NEAR (delay.getLine (0).lowPass.getCutoff(), 5000.0, 1e-6);
}

TEST (VDelay, AShorterDelayKeepsTheLineInsideItsLength)
{
    VDelay delay;
    delay.prepareToPlay (48000.0, 512);
    delay.setParameterValue (0, 2.0f, false);
    // With a line of 96000 frames, 50000 frames of silence carry the write position far past the
    // 48 frames set next.
    juce::AudioBuffer<float> block (1, 50000);
    block.clear();
    process (delay, block);
    delay.setParameterValue (0, 0.001f, false);   // 48 frames, the write position far beyond
    block.clear();
    block.setSample (0, 0, 1.0f);
    process (delay, block);
    // The line held silence, so a non-zero sample here can come from the new impulse alone,
    // exactly 48 frames later.
    EXPECT_NE (block.getSample (0, 48), 0.0f);
}

TEST (VDelay, TwoSecondsFitAtEveryRate)
{
    for (const double rate : { 8000.0, 48000.0, 192000.0, 384000.0 })
    {
        VDelay delay;
        delay.prepareToPlay (rate, 512);
        delay.setParameterValue (2, 2.0f, false);
        // The lengths run from 16000 frames at 8000 Hz to 768000 at 384000 Hz; the capacity has to
        // stay above the length at each rate.
        EXPECT_EQ (delay.getLine (1).getLength(), (int) (2.0 * rate)) << rate;
        EXPECT_GT (delay.getLine (1).getCapacity(), delay.getLine (1).getLength()) << rate;
    }
}
