/*
 * Checks separation by direction at three levels: single frames through the engine, blocks through
 * the processor around it, and an edit applied to a loaded document. The engine rewrites one frame
 * of left and right samples in place, according to the mode, direction and width set before. The
 * processor creates its engine in prepareToPlay and hands over the settings it already holds. It
 * separates the middle one of three bands, so the tests move the cutoffs to choose what reaches
 * the engine. Seeded noise and plain tones make the expected levels and delays predictable.
 */
#include "EditTestHelpers.h"
#include "SignalMeasures.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/separation/StereoSourceSeparationEngine.h"
#include "processors/separation/VStereoSourceSeparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace klangorn::test;

namespace
{
using Engine = StereoSourceSeparationEngine;
constexpr int frameSize = 4096;
// Directions run from 0, full left, to 90, full right, with 45 as the centre. The engine folds
// them into a side and a distance from that side's edge.
constexpr int resolution = 90;

// The seed fixes the sequence, so a failure can be repeated, while different seeds give unrelated
// channels.
std::vector<float> noise (juce::int64 seed, int n = frameSize)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

double rms (const std::vector<float>& v)
{
    double sum = 0.0;
    for (auto x : v)
        sum += (double) x * x;
    return std::sqrt (sum / (double) v.size());
}

float largest (const std::vector<float>& v)
{
    float m = 0.0f;
    for (auto x : v)
        m = std::max (m, std::abs (x));
    return m;
}

/** Amplitude of one frequency in channel over [from, to) (a single-bin correlation). */
double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, int from, int to, double cyclesPerSample)
{
    double re = 0.0, im = 0.0;
    for (int i = from; i < to; ++i)
    {
        // The phase counts from frame 0 of the buffer, not from the start of the range. That does
        // no harm, as the magnitude taken at the end ignores a constant phase offset.
        const double phase = 2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i;
        re += b.getSample (channel, i) * std::cos (phase);
        im += b.getSample (channel, i) * std::sin (phase);
    }
    // A tone of amplitude A correlates to A / 2 per frame, hence the factor 2. Other tones average
    // out over a range of many cycles.
    return 2.0 * std::sqrt (re * re + im * im) / (to - from);
}

void process (juce::AudioProcessor& p, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < b.getNumSamples(); start += 512)
    {
        // This buffer refers to b's own samples at an offset instead of copying them, so the
        // processor's output lands in b. The last block is shorter when the length is no multiple
        // of 512.
        juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), b.getNumChannels(), start,
                                        juce::jmin (512, b.getNumSamples() - start));
        p.processBlock (block, midi);
    }
}
} // namespace

TEST (StereoSourceSeparationEngine, ARightOnlySourceIsKeptInSoloAndRemovedInMute)
{
    for (const int mode : { Engine::solo, Engine::mute })
    {
        SCOPED_TRACE (mode);
        Engine engine (44100.0, frameSize, resolution);
        engine.setMode (mode);
        engine.setDirection (resolution);   // full right: the right side, direction 0
        ASSERT_EQ (engine.getSide(), Engine::rightSide);
        ASSERT_EQ (engine.getDirection(), 0);
        std::vector<float> left ((size_t) frameSize, 0.0f);
        auto right = noise (1);
        const double inputLevel = rms (right);
        engine.processFrame (left.data(), right.data());
        if (mode == Engine::solo)
        {
            // A frame does not come back at unity gain (mode off alone divides by 3.8), so the
            // bound merely asks that a clear part of the source remains.
            EXPECT_GT (rms (right), 0.1 * inputLevel);
            EXPECT_EQ (largest (left), 0.0f);   // solo at direction 0 scales the other side by 0
        }
        else
        {
            // Here the source is cancelled rather than scaled by 0, so a trace of rounding error
            // is allowed.
            EXPECT_LT (largest (right), 1.0e-6f);
        }
    }
}

TEST (StereoSourceSeparationEngine, ACentredSourceIsSilencedByMuteAtTheCentreAndModeOffOnlyScales)
{
    Engine engine (44100.0, frameSize, resolution);
    // No mode is set before the first frame: a new engine mutes, and the silence expected below
    // relies on that.
    engine.setDirection (resolution / 2);
    ASSERT_EQ (engine.getSide(), Engine::centreSide);
    // Equal channels make a centred source, which cancels completely when one is subtracted from
    // the other.
    auto left = noise (2), right = left;
    engine.processFrame (left.data(), right.data());
    EXPECT_LT (largest (left), 1.0e-6f);
    EXPECT_LT (largest (right), 1.0e-6f);

    engine.setMode (Engine::off);
    left = noise (3);
    right = noise (4);
    const auto l0 = left, r0 = right;
    engine.processFrame (left.data(), right.data());
    for (size_t j = 0; j < left.size(); ++j)
    {
        // Exact equality holds because mode off does nothing but divide. A trip through a
        // transform and back would leave rounding errors and fail here.
        ASSERT_EQ (left[j], l0[j] / 3.8f);
        ASSERT_EQ (right[j], r0[j] / 3.8f);
    }
}

TEST (StereoSourceSeparationEngine, SoloKeepsTheWindowAndTapersOverThreeStepsBeyondIt)
{
    // Direction 2, width 10 on the left side: steps 0..7 pass, 8, 9 and 10 taper, 11 is gone.
    // A source with R = (step / 45) L cancels at exactly that step of the left-source plane.
    struct Case { int step; double weight; };
    // Half the width, 5 steps, added to direction 2 puts the upper edge at 7. Beyond it the weight
    // falls by a quarter per step. Step 7 must stay first, as its level is the reference for the
    // other cases.
    const Case cases[] = { { 7, 1.0 }, { 8, 0.75 }, { 9, 0.5 }, { 10, 0.25 }, { 11, 0.0 } };
    const auto source = noise (5);
    double reference = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        Engine engine (44100.0, frameSize, resolution);
        engine.setMode (Engine::solo);
        engine.setDirection (2);
        engine.setWidth (10);
        auto left = source;
        std::vector<float> right (source.size());
        // Step 9, for example, needs a right channel at 9 / 45 = 0.2 of the left one.
        const float ratio = (float) c.step / 45.0f;
        for (size_t j = 0; j < right.size(); ++j)
            right[j] = ratio * source[j];
        engine.processFrame (left.data(), right.data());
        // Kept magnitude per unit weight: max - min = |R - 2L| = (2 - ratio) |L|.
        const double level = rms (left) / (2.0 - ratio);
        if (c.step == 7)
            reference = level;
        EXPECT_NEAR (level, c.weight * reference, 0.01 * reference);
    }
}

TEST (StereoSourceSeparationEngine, ADigitallySilentChannelGivesDefinedStepsAndFiniteOutput)
{
    struct Step { float reference, other, cosine; int expected; };
    // Equal levels in phase cancel at the middle step, 45, but in opposite phase subtracting only
    // adds, so step 0 is best. The last case would break a plain calculation with squares: 1e30
    // squared overflows a float and 1e-30 squared vanishes, yet the step must stay within the
    // resolution.
    const Step steps[] = { { 1.0f, 0.0f, 1.0f, resolution }, { 0.0f, 0.0f, 1.0f, 0 }, { 0.0f, 1.0f, 1.0f, 0 },
                           { 1.0f, 1.0f, 1.0f, resolution / 2 }, { 1.0f, 1.0f, -1.0f, 0 }, { 1.0e30f, 1.0e-30f, 1.0f, resolution } };
    for (const auto& s : steps)
        EXPECT_EQ (Engine::findCancellingStep (s.reference, s.other, s.cosine, resolution), s.expected);

    for (const int direction : { 0, resolution / 2, resolution })
        for (const int mode : { Engine::solo, Engine::mute })
        {
            SCOPED_TRACE (juce::String (direction) + " " + juce::String (mode));
            Engine engine (44100.0, frameSize, resolution);
            engine.setMode (mode);
            engine.setDirection (direction);
            auto left = noise (6);
            std::vector<float> right ((size_t) frameSize, 0.0f);
            engine.processFrame (left.data(), right.data());
            for (size_t j = 0; j < left.size(); ++j)
                ASSERT_TRUE (std::isfinite (left[j]) && std::isfinite (right[j])) << j;
        }
}

TEST (VStereoSourceSeparation, SettingsReachTheEngineAndAreSafeBeforeThePrepare)
{
    VStereoSourceSeparation removal;
    // No engine yet: neither the settings nor a block may reach one.
    removal.setParameterValue (VStereoSourceSeparation::directionParameter, 10.0f, false);
    // Solo is set while there is no engine, so the processor itself has to remember it until the
    // prepare.
    removal.setParameterValue (VStereoSourceSeparation::soloParameter, 1.0f, false);
    juce::AudioBuffer<float> block (2, 2048);
    block.clear();
    process (removal, block);
    EXPECT_EQ (removal.getEngine(), nullptr);

    removal.setPlayConfigDetails (2, 2, 44100.0, 512);
    // The prepare creates the engine and must pass on what was set earlier, which the mode check
    // below shows.
    removal.prepareToPlay (44100.0, 512);
    ASSERT_NE (removal.getEngine(), nullptr);
    EXPECT_EQ (removal.getEngine()->getMode(), Engine::solo);

    struct Case { float direction; int side, engineDirection; };
    // On the right side the distance counts from the right edge, so 80 becomes 90 - 80 = 10.
    for (const auto& c : { Case { 45.0f, Engine::centreSide, 45 }, Case { 10.0f, Engine::leftSide, 10 }, Case { 80.0f, Engine::rightSide, 10 } })
    {
        removal.setParameterValue (VStereoSourceSeparation::directionParameter, c.direction, false);
        EXPECT_EQ (removal.getEngine()->getSide(), c.side);
        EXPECT_EQ (removal.getEngine()->getDirection(), c.engineDirection);
    }

    // A switch turned off leaves the mode; 20000 Hz lies above 0.48 x 32000 Hz and is ignored.
    removal.setParameterValue (VStereoSourceSeparation::soloParameter, 0.0f, false);
    EXPECT_EQ (removal.getMode(), Engine::solo);
    // The lower rate brings the limit down to 15360 Hz, between the two cutoffs tried next. At
    // 44100 Hz it would be 21168 Hz and both would be accepted.
    removal.prepareToPlay (32000.0, 512);
    removal.setParameterValue (VStereoSourceSeparation::cutoff2Parameter, 10000.0f, false);
    removal.setParameterValue (VStereoSourceSeparation::cutoff2Parameter, 20000.0f, false);
    EXPECT_EQ (removal.getCrossoverFrequency (1), 10000.0);
}

TEST (VStereoSourceSeparation, MonoPassesAndStereoLags4097FramesBehind1025SilentOnes)
{
    VStereoSourceSeparation removal;
    removal.setPlayConfigDetails (1, 1, 44100.0, 512);
    removal.prepareToPlay (44100.0, 512);
    EXPECT_EQ (removal.getLatencySamples(), 0);
    juce::AudioBuffer<float> mono (1, 3000);
    for (int i = 0; i < 3000; ++i)
        mono.setSample (0, i, std::sin (0.01f * (float) i));
    const auto monoInput = mono;
    process (removal, mono);
    // Mono has no second channel to compare with, so the samples must come through unchanged and
    // without delay.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (mono.getSample (0, i), monoInput.getSample (0, i));

    // Everything in the low band: the output is the input, delayed.
    removal.setParameterValue (VStereoSourceSeparation::cutoff1Parameter, 20000.0f, false);
    // The same processor goes from mono to stereo, so the latency has to be worked out anew by the
    // prepare and not kept from the first one.
    removal.setPlayConfigDetails (2, 2, 44100.0, 512);
    removal.prepareToPlay (44100.0, 512);
    EXPECT_EQ (removal.getLatencySamples(), 4097);
    const int n = 20000;
    juce::AudioBuffer<float> block (2, n);
    // Noise resembles itself at no other shift, which gives the lag search below one clear peak.
    juce::Random random (9);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);
    const auto input = block;
    process (removal, block);
    // The first 1025 frames come from the cleared output ring; then come the frames of the
    // cleared input ring (only the frame transforms' spread of the middle band), so the input
    // arrives 4097 frames late.
    for (int i = 0; i < 1025; ++i)
        ASSERT_EQ (block.getSample (0, i), 0.0f) << i;
    EXPECT_LT (rmsOf (block, 0, 1025, 4000), 0.1 * rmsOf (input, 0, 0, 4000));
    EXPECT_GT (rmsOf (block, 0, 4097, 8000), 0.5 * rmsOf (input, 0, 0, 4000));
    const int lag = bestLag (input, block, 0, 4300, 9000, 4200);
    EXPECT_GE (lag, 4097);
    EXPECT_LE (lag, 4099);   // the crossover's own group delay
}

TEST (VStereoSourceSeparation, MuteKeepsTheOuterBandsAndSoloOnlyTheMiddle)
{
    const double rate = 44100.0;
    // In cycles per sample, as amplitudeAt expects. With cutoffs at 300 and 5000 Hz, one tone
    // falls into each band.
    const double tones[] = { 100.0 / rate, 1000.0 / rate, 10000.0 / rate };   // low, middle, high
    for (const bool solo : { false, true })
    {
        SCOPED_TRACE (solo);
        VStereoSourceSeparation removal;
        removal.setParameterValue (VStereoSourceSeparation::cutoff1Parameter, 300.0f, false);
        removal.setParameterValue (VStereoSourceSeparation::cutoff2Parameter, 5000.0f, false);
        removal.setParameterValue (solo ? VStereoSourceSeparation::soloParameter : VStereoSourceSeparation::muteParameter, 1.0f, false);
        removal.setPlayConfigDetails (2, 2, rate, 512);
        removal.prepareToPlay (rate, 512);

        const int n = 44100;
        juce::AudioBuffer<float> block (2, n);
        for (int i = 0; i < n; ++i)
        {
            float x = 0.0f;
            for (const auto f : tones)
                x += 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i);
            block.setSample (0, i, x);
            block.setSample (1, i, x);   // centred: the middle band is what the separation sees
        }
        process (removal, block);
        // Measuring from frame 10000 skips the 4097 frames of latency and the settling of the
        // crossover, leaving 34100 frames.
        const double low = amplitudeAt (block, 0, 10000, n, tones[0]);
        const double middle = amplitudeAt (block, 0, 10000, n, tones[1]);
        const double high = amplitudeAt (block, 0, 10000, n, tones[2]);
        if (solo)
        {
            EXPECT_LT (low, 0.01);
            EXPECT_LT (high, 0.01);
            // The middle tone need not return at its full 0.2; a quarter of it is enough to show
            // that solo kept it.
            EXPECT_GT (middle, 0.05);
        }
        else
        {
            // Mute must leave the outer bands at their input amplitude, within 5 percent, while
            // the centred middle tone all but disappears.
            EXPECT_NEAR (low, 0.2, 0.01);
            EXPECT_NEAR (high, 0.2, 0.01);
            EXPECT_LT (middle, 0.01);
        }
    }
}

TEST (VStereoSourceSeparation, ApplyCompensatesTheLag)
{
    LoadedDocument doc (2, 44100.0, 30000, [] (int c, int i) { return 0.3f * std::sin (0.05f * (float) i + (float) c); });
    const auto before = readAll (*doc);
    auto* removal = new VStereoSourceSeparation();
    // The tone, about 351 Hz, now lies in the low band, which is delayed but not separated. What
    // remains to be seen is whether the edit puts it back in place.
    removal->setParameterValue (VStereoSourceSeparation::cutoff1Parameter, 20000.0f, false);
    VAudioProcessor::Ptr element (new VAudioProcessor (removal, "com.quellmooraudio.processor.StereoSourceSeparation"));
    doc->process (element.get(), { 5000, 25000 });
    // The edit has to finish before the document is read again, or the old samples could be
    // compared with themselves.
    ASSERT_TRUE (waitForActions (*doc));
    const auto after = readAll (*doc);
    // The tone repeats about every 126 frames, so a search of up to 50 stays within half a period
    // and cannot lock on to a neighbouring cycle. The 2 frames allowed are the crossover's own
    // delay.
    const int lag = bestLag (before, after, 0, 8000, 20000, 50);
    EXPECT_GE (lag, 0);
    EXPECT_LE (lag, 2);
}
