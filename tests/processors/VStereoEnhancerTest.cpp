/*
 * Pins down the enhancer's output by feeding it noise, impulses and steady levels and comparing
 * the result with arithmetic on the input. Parameter changes glide, so a test sets the parameters,
 * runs a stretch of silence to let the glide finish and then processes the block it measures.
 * Blocks are overwritten in place, which is why the input is copied before processing. Further
 * tests cover the delay lines' indexes when the lines shrink, and the saving and loading of the
 * independent pan switch.
 */
#include "processors/effects/VStereoEnhancer.h"

#include "KlangornTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The fixed seed makes calls of the same length return identical noise, within -0.5 to 0.5. Both
// channels draw from one sequence, so left and right differ and a swap or an unwanted mix of the
// sides shows up.
juce::AudioBuffer<float> noise (int numFrames, juce::int64 seed = 8)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void process (VStereoEnhancer& enhancer, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    enhancer.processBlock (buffer, midi);
}

/** An enhancer whose settings have finished gliding. */
void settle (VStereoEnhancer& enhancer)
{
    // 2000 frames outlast the glide, which takes 441 frames at 44.1 kHz, and also push zeros into
    // the delay lines.
    juce::AudioBuffer<float> silence (2, 2000);
    silence.clear();
    process (enhancer, silence);
}
} // namespace

TEST (VStereoEnhancer, FullWidthFullMixIsAOneFrameDelayAndWidthZeroIsMono)
{
    VStereoEnhancer enhancer;
    enhancer.setParameterValue (VStereoEnhancer::mixParameter, 100.0f, false);
    settle (enhancer);
    auto block = noise (500);
    const auto input = block;
    process (enhancer, block);
    // The comparison starts at frame 1, because frame 0 holds the last settled silence coming out
    // of the one-frame delay.
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i < 500; ++i)
            ASSERT_NEAR (block.getSample (c, i), input.getSample (c, i - 1), 1e-6f) << c << " " << i;

    enhancer.setParameterValue (VStereoEnhancer::widthParameter, 0.0f, false);
    settle (enhancer);
    block = input;
    process (enhancer, block);
    // -4.5 dB is a factor of about 0.596. With left 0.4 and right 0.2 the mid is 0.3 and both
    // outputs become 2 * 0.3 * 0.596 = 0.357.
    const float a = std::pow (10.0f, -4.5f / 20.0f);
    for (int i = 1; i < 500; ++i)
    {
        const float mid = 0.5f * (input.getSample (0, i - 1) + input.getSample (1, i - 1));
        ASSERT_NEAR (block.getSample (0, i), 2.0f * mid * a, 1e-6f) << i;
        ASSERT_EQ (block.getSample (1, i), block.getSample (0, i)) << i;
    }
}

TEST (VStereoEnhancer, DelayMovesOneSideAndWidthGlidesOverTenMilliseconds)
{
    VStereoEnhancer enhancer;
    enhancer.setParameterValue (VStereoEnhancer::delayParameter, 50.0f, false);
    // 50 ms at 44100 Hz is 2205 frames. A positive delay lengthens the right line and leaves the
    // left at 0; prepareToPlay has not been called, so this is the rate the enhancer starts with.
    EXPECT_EQ (enhancer.getRightDelayLength(), 2205);
    EXPECT_EQ (enhancer.getLeftDelayLength(), 0);
    enhancer.setParameterValue (VStereoEnhancer::mixParameter, 100.0f, false);
    settle (enhancer);
    juce::AudioBuffer<float> impulse (2, 3000);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    process (enhancer, impulse);
    EXPECT_NE (impulse.getSample (0, 1), 0.0f);
    // The right impulse leaves 2205 frames after it entered, so the line replaces the one-frame
    // delay seen on the left and is not added to it.
    EXPECT_EQ (impulse.getSample (1, 2204), 0.0f);
    EXPECT_NE (impulse.getSample (1, 2205), 0.0f);

    // Width 100 -> 200 on a left-only signal: the left output keeps changing for 441 frames.
    VStereoEnhancer ramp;
    ramp.setParameterValue (VStereoEnhancer::mixParameter, 100.0f, false);
    settle (ramp);
    ramp.setParameterValue (VStereoEnhancer::widthParameter, 200.0f, false);
    juce::AudioBuffer<float> left (2, 600);
    left.clear();
    // With a constant input, a difference between neighbouring outputs can come from the gliding
    // width alone.
    for (int i = 0; i < 600; ++i)
        left.setSample (0, i, 0.5f);
    process (ramp, left);
    EXPECT_NE (left.getSample (0, 440), left.getSample (0, 441));
    EXPECT_EQ (left.getSample (0, 442), left.getSample (0, 443));
}

TEST (VStereoEnhancer, IndependentLeftLevelAbove100BoostsByUpTo1Point5Decibels)
{
    VStereoEnhancer plain, boosted;
    boosted.setIndependentPan (true);
    boosted.setParameterValue (VStereoEnhancer::panLeftParameter, 200.0f, false);
    for (auto* e : { &plain, &boosted })
    {
        // Full mix on both keeps dry signal from diluting the ratio; 1.5 dB is a factor of about
        // 1.189.
        e->setParameterValue (VStereoEnhancer::mixParameter, 100.0f, false);
        settle (*e);
    }
    auto a = noise (100);
    auto b = a;
    process (plain, a);
    process (boosted, b);
    for (int i = 1; i < 100; ++i)
        ASSERT_NEAR (b.getSample (0, i), a.getSample (0, i) * std::pow (10.0f, 1.5f / 20.0f), 1e-5f);
}

TEST (VStereoEnhancer, LinesStayInBoundsWhenTheRateDropsOrTheDelayShrinks)
{
    // An index left beyond a shorter line would read outside it (AddressSanitizer shows the read).
    VStereoEnhancer enhancer;
    enhancer.prepareToPlay (96000.0, 512);
    enhancer.setParameterValue (VStereoEnhancer::delayParameter, 100.0f, false);
    EXPECT_EQ (enhancer.getRightDelayLength(), 9600);
    // Ten frames short of the 9600-frame line, so the right index has not wrapped and lies beyond
    // the 8000 frames the line can hold after the rate drops.
    auto block = noise (9590);
    process (enhancer, block);

    EXPECT_GT (enhancer.getRightWriteIndex(), 8000);

    enhancer.prepareToPlay (8000.0, 512);
    EXPECT_EQ (enhancer.getDelayCapacity(), 8000);
    EXPECT_EQ (enhancer.getRightDelayLength(), 800);
    EXPECT_LT (enhancer.getRightWriteIndex(), 800);
    block = noise (2000);
    process (enhancer, block);

    enhancer.setParameterValue (VStereoEnhancer::delayParameter, 1.0f, false);
    EXPECT_EQ (enhancer.getRightDelayLength(), 8);
    EXPECT_LT (enhancer.getRightWriteIndex(), 8);
    EXPECT_EQ (enhancer.getLeftWriteIndex(), 0);
    juce::AudioBuffer<float> impulse (2, 20);
    impulse.clear();
    impulse.setSample (1, 0, 1.0f);
    // Flushes the noise still in the 8-frame line; otherwise an old sample could make frame 8
    // non-zero without the impulse.
    settle (enhancer);
    process (enhancer, impulse);
    EXPECT_NE (impulse.getSample (1, 8), 0.0f);
}

// The switch travels with the settings (presets, "Last used", batch jobs); settings without it,
// written before it was stored, read as off. A processor restored from such a state must render
// with the switch it was saved with: the balance knob must not come back once it was off.
TEST (VStereoEnhancer, IndependentPanIsPartOfTheSettingsAndMissingReadsAsOff)
{
    VStereoEnhancer source;
    source.setIndependentPan (true);
    source.setParameterValue (VStereoEnhancer::panParameter, 80.0f, false);
    source.setParameterValue (VStereoEnhancer::mixParameter, 100.0f, false);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    // The fallback -1 tells a missing attribute from a stored 0.
    ASSERT_EQ (source.saveSettingsToXml()->getIntAttribute (VStereoEnhancer::independentPanAttribute, -1), 1);

    VStereoEnhancer restored;
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        explicit Counter (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (changes);
    restored.independentPanChanges.addChangeListener (&counter);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.isIndependentPan());
    // A ChangeBroadcaster delivers its messages asynchronously on the message thread, so the count
    // is not settled until the message loop has run.
    klangorn::test::pumpMessages (50);
    EXPECT_EQ (changes, 1);
    restored.independentPanChanges.removeChangeListener (&counter);

    // Rendered as saved: with the switch on the pan of 80 is ignored, both sides stay at level 100.
    settle (source);
    settle (restored);
    auto a = noise (200), b = a;
    process (source, a);
    process (restored, b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;

    auto missing = source.saveSettingsToXml();
    missing->removeAttribute (VStereoEnhancer::independentPanAttribute);
    restored.loadSettingsFromXml (missing.get());
    EXPECT_FALSE (restored.isIndependentPan());

    // Switched on first, so a load that turned it off would show.
    restored.setIndependentPan (true);
    auto otherTag = source.saveSettingsToXml();
    otherTag->setTagName ("Delay_SETTINGS");
    restored.loadSettingsFromXml (otherTag.get());
    EXPECT_TRUE (restored.isIndependentPan()) << "another processor's settings change nothing";
    restored.resetParametersToDefault();
    EXPECT_FALSE (restored.isIndependentPan());
}
