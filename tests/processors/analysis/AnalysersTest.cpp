#include "ProcessorTestHelpers.h"
#include "EditTestHelpers.h"

#include "processors/analysis/OscilloscopeCapture.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace klangorn::test;

namespace
{
void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

juce::AudioBuffer<float> sine (int numChannels, int numFrames, double cyclesPerSample)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
    return buffer;
}
} // namespace

TEST (OscilloscopeCapture, TriggersOnARisingCrossingAndHoldsAFullTraceUntilReset)
{
    OscilloscopeCapture capture (44100.0f);
    ASSERT_EQ (capture.getCapacity(), 1102);

    // Neither silence nor a constant positive block has a rising crossing.
    for (const float level : { 0.0f, 0.5f })
    {
        const std::vector<float> flat (600, level);
        capture.capture (flat.data(), (int) flat.size());
        EXPECT_FALSE (capture.isTriggered());
        EXPECT_EQ (capture.getWritePosition(), 0);
    }

    // A rise at the block's last pair starts the trace with those two samples.
    std::vector<float> late (300, 0.25f);
    late[298] = -0.5f;
    late[299] = 0.75f;
    capture.capture (late.data(), (int) late.size());
    ASSERT_TRUE (capture.isTriggered());
    EXPECT_EQ (capture.getWritePosition(), 2);
    EXPECT_EQ (capture.getBuffer()[0], -0.5f);
    EXPECT_EQ (capture.getBuffer()[1], 0.75f);

    // The trace continues across blocks without a new search: 2 + 998 = 1000, then 102 complete it.
    std::vector<float> more (998, -1.0f);
    capture.capture (more.data(), (int) more.size());
    EXPECT_EQ (capture.getWritePosition(), 1000);
    std::vector<float> last (102);
    for (int i = 0; i < 102; ++i)
        last[(size_t) i] = (float) i;
    capture.capture (last.data(), (int) last.size());
    ASSERT_TRUE (capture.isFull());
    EXPECT_FALSE (capture.isTriggered());
    EXPECT_EQ (capture.getBuffer()[1101], 101.0f);

    // Full: blocks are ignored until reset, after which the next trace waits for a rise.
    const std::vector<float> rise { -1.0f, 1.0f, 2.0f };
    capture.capture (rise.data(), 3);
    EXPECT_EQ (capture.getBuffer()[0], -0.5f);
    capture.reset();
    const std::vector<float> positive (50, 0.5f);
    capture.capture (positive.data(), 50);
    EXPECT_FALSE (capture.isTriggered());
    capture.capture (rise.data(), 3);
    EXPECT_TRUE (capture.isTriggered());
    EXPECT_EQ (capture.getBuffer()[0], -1.0f);
    EXPECT_EQ (capture.getWritePosition(), 3);
}

TEST (VOscilloscope, TracesHold1102SamplesAtAnyRateAndTheAudioPassesUnchanged)
{
    for (const double rate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        VOscilloscope scope;
        scope.prepareToPlay (rate, 512);
        EXPECT_EQ (scope.getCaptureLength(), 1102);
        auto block = sine (2, 4096, 0.01);
        const auto input = block;
        process (scope, block);
        EXPECT_TRUE (scope.isFull());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));

        std::vector<float> trace (1102);
        ASSERT_TRUE (scope.copyCaptureData (1, trace.data()));
        EXPECT_LE (trace[0], 0.0f);
        EXPECT_GT (trace[1], 0.0f);
        scope.rearm (0);
        EXPECT_FALSE (scope.isFull());
    }
}

TEST (VPhasescope, RingsFollowTheRateAndMonoWritesChannelZeroOnly)
{
    const klangorn::test::WithoutEngineDocument noDocument;
    VPhasescope scope;
    struct Case { double rate; int shortLength, longLength; };
    for (const auto& c : { Case { 44100.0, 441, 22050 }, Case { 48000.0, 480, 24000 } })
    {
        scope.prepareToPlay (c.rate, 512);
        EXPECT_EQ (scope.getShortLength(), c.shortLength);
        EXPECT_EQ (scope.getLongLength(), c.longLength);
    }

    // 470 frames at 48 kHz, then 44.1 kHz: the short position lies beyond 441 and restarts at 0.
    auto stereo = sine (2, 470, 0.01);
    process (scope, stereo);
    EXPECT_EQ (scope.getWritePosition (0, false), 470);
    scope.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> mono (1, 10);
    for (int i = 0; i < 10; ++i)
        mono.setSample (0, i, 0.1f * (float) (i + 1));
    process (scope, mono);
    EXPECT_EQ (scope.getWritePosition (0, false), 10);
    EXPECT_EQ (scope.getWritePosition (1, false), 470);
    EXPECT_EQ (scope.getWritePosition (0, true), 480);

    VPhasescope::Snapshot snapshot;
    scope.copyRings (snapshot);
    EXPECT_EQ (snapshot.channelCount, 1);
    EXPECT_EQ (snapshot.shortLeft[0], 0.1f);
    EXPECT_EQ (snapshot.shortRight, snapshot.shortLeft);

    // A layout change keeps rings and positions.
    scope.setPlayConfigDetails (1, 1, 44100.0, 512);
    VPhasescope::Snapshot after;
    scope.copyRings (after);
    EXPECT_EQ (after.shortLeft, snapshot.shortLeft);
    EXPECT_EQ (scope.getWritePosition (0, false), 10);
}

TEST (VSpectrum, ASineOnABinGivesItsLevelAndPitch)
{
    VSpectrum spectrum;
    spectrum.prepareToPlay (44100.0, 512);
    auto block = sine (2, 1024, 10.0 / 1024.0);
    const auto input = block;
    process (spectrum, block);
    EXPECT_EQ (block.getSample (1, 700), input.getSample (1, 700));

    const double* db = spectrum.getSpectrumData (0);
    ASSERT_NE (db, nullptr);
    EXPECT_NEAR (db[10], -8.90, 0.1);
    for (int k = 0; k < 512; ++k)
        if (std::abs (k - 10) > 5)
            ASSERT_LT (db[k], -80.0) << k;

    auto tone = sine (1, 4096, 440.0 / 44100.0);
    juce::AudioBuffer<float> two (2, 4096);
    two.copyFrom (0, 0, tone, 0, 0, 4096);
    two.copyFrom (1, 0, tone, 0, 0, 4096);
    process (spectrum, two);
    EXPECT_NEAR (spectrum.getPitch (0), 440.0, 1.0);

    spectrum.setFftSize (2048);
    EXPECT_EQ (spectrum.getFftSize(), 2048);
    EXPECT_EQ (spectrum.getPitchBufferSize(), 1024);
}

TEST (VSpectrum, ThePlayHeadWindowIsZeroOutsideTheDocumentAndNothingIsReadAfterItCloses)
{
    auto doc = std::make_unique<LoadedDocument> (2, 44100.0, 4000, [] (int, int) { return 0.5f; });
    VSpectrum spectrum;
    spectrum.setAudioFile (doc->file.get());

    struct Case { juce::int64 playHead; int firstZero, zerosUntil; };   // window index ranges of zeros
    for (const auto& c : { Case { 0, 0, 512 }, Case { 3900, 612, 1024 } })
    {
        SCOPED_TRACE (c.playHead);
        (*doc)->setPlayHead (c.playHead, false);
        spectrum.analysePlayHead();
        const auto* detector = spectrum.getPitchDetector (1);
        ASSERT_NE (detector, nullptr);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (detector->getSample ((std::uint64_t) i), i >= c.firstZero && i < c.zerosUntil ? 0.0f : 0.5f) << i;
    }

    const std::vector<double> before (spectrum.getSpectrumData (0), spectrum.getSpectrumData (0) + 1024);
    doc.reset();
    EXPECT_EQ (spectrum.getAudioFile(), nullptr);
    spectrum.analysePlayHead();
    EXPECT_EQ (std::vector<double> (spectrum.getSpectrumData (0), spectrum.getSpectrumData (0) + 1024), before);
}
