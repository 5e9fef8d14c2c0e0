/*
 * Runs VDoppler on a 441 Hz sine and checks its reported state and its sound against the path
 * drawn on the pad. One helper sets channel layout, path points and path length before
 * prepareToPlay; another sends the tone through in blocks of 441 frames and records the state
 * after each, so one recorded state stands for 10 ms. Further tests add a looping play head, a
 * preview and an applied edit on a loaded document, the bypass switch saved to XML, and the source
 * position with and without a path.
 */
#include "AllocationCounter.h"
#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "SignalMeasures.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/VDoppler.h"

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;

// One cycle of 441 Hz lasts exactly 100 frames at 44100, so a lag search narrower than half a
// cycle has a single best match. The channels start out identical: a difference between them in
// the output comes from the processor.
juce::AudioBuffer<float> tone (int numChannels, int frames)
{
    juce::AudioBuffer<float> buffer (numChannels, frames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / rate));
    return buffer;
}

/** A Doppler without document whose path takes `frames`, prepared for stereo or mono. */
void prepare (VDoppler& doppler, std::initializer_list<juce::Point<float>> points, juce::int64 frames, int numChannels = 2)
{
    // The order is layout, points, length, then prepareToPlay. rebuildPath is not called here, so
    // the tests using this helper count on the later calls to pick up the points added before
    // them.
    juce::AudioProcessor::BusesLayout layout;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    doppler.setBusesLayout (layout);
    for (auto p : points)
        doppler.getPathData().addPoint (p);
    doppler.setUnboundLength (frames);
    doppler.prepareToPlay (rate, 512);
}

struct Trace
{
    std::vector<VDoppler::State> states;
    juce::AudioBuffer<float> output;
};

// The input comes by value, so the caller's buffer keeps the unprocessed tone for comparison. The
// blocks point into that copy and are processed in place; 44100 frames give exactly 100 of them,
// and other lengths may end on a shorter one.
Trace run (VDoppler& doppler, juce::AudioBuffer<float> input)
{
    Trace trace;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 441)
    {
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), input.getNumChannels(), start,
                                        juce::jmin (441, input.getNumSamples() - start));
        doppler.processBlock (block, midi);
        trace.states.push_back (doppler.getState());
    }
    trace.output = input;
    return trace;
}
} // namespace

TEST (VDoppler, AStraightPassAboveTheListenerRisesFallsAndPans)
{
    VDoppler doppler;
    prepare (doppler, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }, 2 * (juce::int64) rate);
    const auto trace = run (doppler, tone (2, 2 * (int) rate));

    const auto& states = trace.states;
    // Two seconds are 88200 frames, hence 200 states with mid at 100. States 25 and 175 lie
    // equally far from the middle, one on the approach and one on the way out, so pitch and pan
    // must fall on opposite sides of 1 and 0.
    const auto mid = states.size() / 2;
    EXPECT_GT (states[mid / 4].pitchRatio, 1.0f);
    EXPECT_LT (states[mid + mid * 3 / 4].pitchRatio, 1.0f);
    EXPECT_LT (states[mid / 4].pan, 0.0);
    EXPECT_GT (states[mid + mid * 3 / 4].pan, 0.0);
    size_t loudest = 0;
    for (size_t i = 0; i < states.size() - 1; ++i)
        if (states[i].distanceGain > states[loudest].distanceGain)
            loudest = i;
    // With 200 states the loudest may miss the middle by 6 blocks, or 60 ms.
    EXPECT_NEAR ((double) loudest, (double) mid, states.size() * 0.03);
}

TEST (VDoppler, DistanceScaleOneMonoBypassAndOnePointPaths)
{
    {
        SCOPED_TRACE ("Distance_Scale 1 gives gain 1");
        VDoppler doppler;
        // Index 0 is Distance_Scale. At 1 the gain must not depend on the distance, so the source
        // moves along both axes of the pad and the comparison needs no tolerance.
        doppler.setParameterValue (0, 1.0f, false);
        prepare (doppler, { { 0.0f, 0.0f }, { 1.0f, 0.5f } }, 44100);
        for (const auto& state : run (doppler, tone (2, 44100)).states)
            EXPECT_EQ (state.distanceGain, 1.0);
    }
    {
        SCOPED_TRACE ("mono: distance gain only, no pan");
        VDoppler doppler;
        // The pitch stage would delay the sound. Bypassed, it leaves a latency of 0, which lets an
        // output frame be compared with the input frame of the same number.
        doppler.setPitchBypass (true);
        // The start { 0, 0.5 } is pixel (0, 100) of a pad 400 wide. The formula below measures
        // from (200, 193): the distance is about 220.6 pixels and the gain 3 to the power -1.10,
        // about 0.298.
        prepare (doppler, { { 0.0f, 0.5f }, { 0.1f, 0.5f } }, 44100, 1);
        const auto input = tone (1, 4410);
        const auto trace = run (doppler, input);
        // The first 441 frames carry the gain of the path's start.
        const float gain = (float) std::pow (3.0, -2.0 * std::hypot (200.0, 193.0 - 100.0) / 400.0);
        EXPECT_NEAR (trace.output.getSample (0, 100), input.getSample (0, 100) * gain, 1e-4f);
    }
    {
        SCOPED_TRACE ("pitch bypass keeps level and pan");
        VDoppler with, without;
        without.setPitchBypass (true);
        EXPECT_EQ (without.getLatencySamples(), 0);
        prepare (with, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }, 44100);
        prepare (without, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }, 44100);
        const auto a = run (with, tone (2, 44100)), b = run (without, tone (2, 44100));
        // Both runs give 100 states, of which ten are compared. Level and pan must not depend on
        // whether the pitch stage runs.
        for (size_t i = 0; i < a.states.size(); i += 10)
        {
            EXPECT_DOUBLE_EQ (a.states[i].distanceGain, b.states[i].distanceGain);
            EXPECT_DOUBLE_EQ (a.states[i].pan, b.states[i].pan);
        }
        // Without the pitch stage the right channel is the input times the right gain, no lag.
        EXPECT_EQ (bestLag (tone (2, 44100), b.output, 1, 500, 20000, 5), 0);
    }
    {
        SCOPED_TRACE ("one point: unchanged");
        VDoppler doppler;
        // A single point makes no path to move on. The samples must match although the pitch stage
        // is not bypassed, so neither gain, pan nor delay may be applied.
        prepare (doppler, { { 0.3f, 0.3f } }, 44100);
        const auto input = tone (2, 8820);
        EXPECT_TRUE (sameSamples (run (doppler, input).output, input));
    }
}

TEST (VDoppler, SupersonicApproachStaysFinite)
{
    // Pitch_Scale 10 and a 400-pixel path in 0.5 s approach faster than sound.
    VDoppler doppler;
    doppler.setParameterValue (1, 10.0f, false);
    prepare (doppler, { { 0.0f, 0.9f }, { 0.5f, 0.95f }, { 1.0f, 0.9f } }, 22050);
    // The tone lasts 44100 frames and the path 22050, so the second half of the run covers what
    // happens after the path's end.
    const auto trace = run (doppler, tone (2, 44100));
    // Both start values lie outside the permitted range of 1/16 to 16, so the first state replaces
    // them.
    float highest = 0.0f, lowest = 100.0f;
    for (const auto& state : trace.states)
    {
        highest = juce::jmax (highest, state.pitchRatio);
        lowest = juce::jmin (lowest, state.pitchRatio);
    }
    // Equality shows that the upper limit was really reached; a path too slow for that would leave
    // the limit untested.
    EXPECT_EQ (highest, 16.0f);
    EXPECT_GE (lowest, 1.0f / 16.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < trace.output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (trace.output.getSample (c, i))) << i;
}

TEST (VDoppler, LoopingPlaybackAllocatesNothingAndFollowsThePublishedPath)
{
    // While looping every block places the source at the host's play head; the path it moves on
    // is built when the pad changes, never on the audio thread.
    VDoppler doppler;
    FixedPlayHead head;
    head.looping = true;
    doppler.setPlayHead (&head);
    prepare (doppler, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }, 44100);

    juce::MidiBuffer midi;
    auto block = tone (2, 512);
    struct Step { float fromX, toX; juce::int64 position; float expectedX; };
    // Expected x is position / 44100 of 400 pixels: 22050 gives 200 and 11025 gives 100. The third
    // step keeps 11025 but runs from right to left, 400 - 100 = 300, so a path left over from the
    // second step would be noticed.
    const Step steps[] = { { 0.0f, 1.0f, 22050, 200.0f }, { 0.0f, 1.0f, 11025, 100.0f }, { 1.0f, 0.0f, 11025, 300.0f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.fromX) + " to " + juce::String (step.toX) + " at " + juce::String (step.position));
        doppler.getPathData().clear();
        doppler.getPathData().addPoint ({ step.fromX, 0.2f });
        doppler.getPathData().addPoint ({ step.toX, 0.2f });
        doppler.rebuildPath();
        head.position = step.position;

        // The counter starts after rebuildPath, whose allocations are allowed, and so covers just
        // the blocks.
        AllocationCounter counter;
        // The head stays put between blocks, so each block starts again from the same place.
        // Without that return 20 blocks would carry the source about 93 pixels instead of 4.6.
        for (int i = 0; i < 20; ++i)
            doppler.processBlock (block, midi);
        EXPECT_EQ (counter.count(), 0);
        // Placed at the play head, then moved through one block (400 pixels per 44100 frames).
        const float moved = 512.0f * 400.0f / 44100.0f * (step.toX > step.fromX ? 1.0f : -1.0f);
        EXPECT_NEAR (doppler.getState().source.x, step.expectedX + moved, 1.0f);
        EXPECT_FALSE (doppler.getState().finished);
    }
}

TEST (VDoppler, PreviewLeavesFramesBeforeTheSelectionAlone)
{
    LoadedDocument doc (2, rate, 20000, testSignal);
    const auto source = readAll (*doc);
    auto* doppler = new VDoppler();
    doppler->getPathData().addPoint ({ 0.0f, 0.2f });
    doppler->getPathData().addPoint ({ 1.0f, 0.2f });
    const VAudioProcessor::Ptr element (new VAudioProcessor (doppler, "com.quellmooraudio.processor.Doppler"));
    // The buffer below covers frames 2000 to 4999, and the selection starts at 5000: none of its
    // frames is selected.
    doc->setSelection ({ 5000, 15000 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    doc->setPlayHead (2000, false);
    FixedPlayHead head;
    // The host's play head and the document's both stand at the frame the buffer starts with.
    head.position = 2000;
    element->prepare (rate, 512, doc->getChannelSet(), doc.file.get(), &head);

    juce::AudioBuffer<float> buffer (2, 3000);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, source, c, 2000, 3000);
    element->process (buffer);
    // Exact equality rules out a delay as well as a gain, so the pitch stage's latency must not
    // show here.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), source.getSample (0, 2000 + i)) << i;
}

TEST (VDoppler, ApplyOfADistantSlowPathStaysAligned)
{
    const int frames = 60000;
    struct Case { juce::int64 start, end; };
    // The ranges touch the document's start, neither end, and its last frame.
    for (const auto c : { Case { 0, 20000 }, Case { 20000, 40000 }, Case { 40000, frames } })
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.end));
        LoadedDocument doc (2, rate, frames, [] (int, int frame) {
            return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) frame / 44100.0f); });
        const auto before = readAll (*doc);
        auto* doppler = new VDoppler();
        // Index 1 is Pitch_Scale. At 0.1, with a path of 40 pixels (0.1 of 400), the pitch hardly
        // changes, so the result can still be matched with the input by a lag.
        doppler->setParameterValue (1, 0.1f, false);
        doppler->getPathData().addPoint ({ 0.45f, 0.0f });
        doppler->getPathData().addPoint ({ 0.55f, 0.0f });
        const VAudioProcessor::Ptr element (new VAudioProcessor (doppler, "com.quellmooraudio.processor.Doppler"));
        doc->setSelection ({ c.start, c.end });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        doc->process (element.get(), { c.start, c.end });
        // Reading before the pending actions are done could return the old samples.
        ASSERT_TRUE (waitForActions (*doc));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), frames);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_LE (std::abs (bestLag (before, after, channel, (int) c.start + 500, (int) c.end - 500, 20)), 1);
            // Frames held back by the processor's latency come out last, so the end of the range
            // is measured on its own.
            const int tailFrom = (int) c.end - 4095, tailTo = (int) c.end - 300;
            EXPECT_LE (std::abs (bestLag (before, after, channel, tailFrom, tailTo, 20)), 1);
            // A lag says little about a tail that is nearly silent, so its level must also exceed
            // a tenth of the input's.
            EXPECT_GT (rmsOf (after, channel, tailFrom, tailTo), 0.1 * rmsOf (before, channel, tailFrom, tailTo));
        }
    }
}

TEST (VDoppler, BypassParameterBypassesThePitchStageAndSurvivesALayoutChange)
{
    // A preset or "Last used" carries the switch as its parameter: the processor follows it.
    VDoppler doppler;
    EXPECT_FALSE (doppler.isPitchBypassed());
    // Index 3 is the bypass switch. It must act at once, without a prepareToPlay, and take the
    // latency to 0.
    doppler.setParameterValue (3, 1.0f, true);
    EXPECT_TRUE (doppler.isPitchBypassed());
    EXPECT_EQ (doppler.getLatencySamples(), 0);

    prepare (doppler, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }, 44100, 1);
    EXPECT_TRUE (doppler.isPitchBypassed()) << "a new channel layout keeps it";

    auto settings = doppler.saveSettingsToXml();
    // A new instance starts with the pitch stage on, as checked above, so the bypass found after
    // loading comes from the XML.
    VDoppler loaded;
    loaded.loadSettingsFromXml (settings.get());
    EXPECT_TRUE (loaded.isPitchBypassed());
    loaded.setParameterValue (3, 0.0f, true);
    EXPECT_FALSE (loaded.isPitchBypassed());
    EXPECT_EQ (loaded.getLatencySamples(), VDoppler::blockSize - 1);
}

TEST (VDoppler, SourcePositionIsOffThePadWithoutAPathAndAtItsStartWithOne)
{
    VDoppler doppler;
    const juce::Point<float> off (VDoppler::offPadPosition, VDoppler::offPadPosition);
    EXPECT_EQ (doppler.getSourcePosition(), off);

    auto& data = doppler.getPathData();
    data.addPoint ({ 0.25f, 0.5f });
    doppler.rebuildPath();
    EXPECT_EQ (doppler.getSourcePosition(), off) << "one point is no path";

    data.addPoint ({ 1.0f, 0.0f });
    doppler.rebuildPath();
    // 0.25 of 400 pixels is x = 100. Before playback the position is the path's first point.
    EXPECT_EQ (doppler.getSourcePosition(), juce::Point<float> (100.0f, 100.0f));

    // Moving while it plays: the position read without the lock follows the blocks.
    doppler.setUnboundLength (44100);
    doppler.prepareToPlay (rate, 512);
    // 22050 frames are half of the path's 44100, so the run stops while the source is still
    // between x = 100 and x = 400.
    const auto trace = run (doppler, tone (2, 22050));
    EXPECT_EQ (doppler.getSourcePosition(), trace.states.back().source);
    EXPECT_GT (doppler.getSourcePosition().x, 100.0f);

    data.removePoint (1);
    doppler.rebuildPath();
    EXPECT_EQ (doppler.getSourcePosition(), off) << "no stale position once the path is gone";

    // The reset empties the path data itself, which the reference taken above shows, and needs no
    // rebuildPath from here.
    doppler.resetParametersToDefault();
    EXPECT_EQ (doppler.getSourcePosition(), off);
    EXPECT_TRUE (data.getPoints().isEmpty());
}
