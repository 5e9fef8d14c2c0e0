/*
 * Feeds the analysers signals with known values or frequencies and compares what a reader gets
 * back with arithmetic on the input. The audio side writes through processBlock, which publishes a
 * copy; the reading side sees that copy through calls such as copyCaptureData, copyRings and
 * copySpectrum. The capture and the ring are also driven directly, without a processor around
 * them. The spectrum has a second source besides played blocks: a document whose samples around
 * the play head are analysed on request. Further tests hold the publish lock from another thread
 * to show that processing returns regardless and publishes later.
 */
#include "ProcessorTestHelpers.h"
#include "EditTestHelpers.h"

#include "processors/analysis/OscilloscopeCapture.h"
#include "processors/analysis/PublishedRing.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <vector>

using namespace klangorn::test;

namespace
{
void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// cyclesPerSample sets the frequency without reference to a rate: 0.01 repeats after 100 frames.
// Channels are identical and start at 0 with a rise, which is what triggers a scope at frame 0.
juce::AudioBuffer<float> sine (int numChannels, int numFrames, double cyclesPerSample)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
    return buffer;
}

juce::AudioBuffer<float> ramp (int numChannels, int numFrames, float first)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, first + (float) i);
    return buffer;
}

/** Runs processBlock on another thread; true when it returned within 2 s. */
bool processReturns (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    // The future joins the task when it goes out of scope, so the references captured here stay
    // valid for as long as the task runs.
    auto done = std::async (std::launch::async, [&] { process (processor, buffer); });
    return done.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
}
} // namespace

TEST (OscilloscopeCapture, TriggersOnARisingCrossingAndHoldsAFullTraceUntilReset)
{
    OscilloscopeCapture capture (44100.0f);
    ASSERT_EQ (capture.getCapacity(), 1102);

    // Neither silence nor a constant positive block has a rising crossing.
    for (const float level : { 0.0f, 0.5f })
    {
        // The 0.5 block directly follows the silent one, and still nothing triggers: the search
        // looks at pairs inside one block and does not join a block to the sample before it.
        const std::vector<float> flat (600, level);
        capture.capture (flat.data(), (int) flat.size());
        EXPECT_FALSE (capture.isTriggered());
        EXPECT_EQ (capture.getWritePosition(), 0);
    }

    // A rise at the block's last pair starts the trace with those two samples.
    std::vector<float> late (300, 0.25f);
    // The step from -0.5 to 0.75 is the single rise in the block; the pairs before it are level or
    // falling.
    late[298] = -0.5f;
    late[299] = 0.75f;
    capture.capture (late.data(), (int) late.size());
    ASSERT_TRUE (capture.isTriggered());
    EXPECT_EQ (capture.getWritePosition(), 2);
    EXPECT_EQ (capture.getBuffer()[0], -0.5f);
    EXPECT_EQ (capture.getBuffer()[1], 0.75f);

    // The trace continues across blocks without a new search: 2 + 998 = 1000, then 102 complete it.
    std::vector<float> more (998, -1.0f);
    // Constant -1 has no rise, so these samples are stored because the trace is already running.
    capture.capture (more.data(), (int) more.size());
    EXPECT_EQ (capture.getWritePosition(), 1000);
    std::vector<float> last (102);
    for (int i = 0; i < 102; ++i)
        last[(size_t) i] = (float) i;
    capture.capture (last.data(), (int) last.size());
    ASSERT_TRUE (capture.isFull());
    // Filling the trace ends the triggered state, so isTriggered means a trace in progress and
    // isFull a finished one.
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
    // The pair -1, 1 opens the trace and the 2 behind it follows at once, so three samples are
    // stored.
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
        // 4096 frames hold many 100-frame periods, so a rise is found early and the whole
        // 1102-sample trace fits in this one block. The block is also longer than the 512
        // announced to prepareToPlay.
        auto block = sine (2, 4096, 0.01);
        const auto input = block;
        process (scope, block);
        EXPECT_TRUE (scope.isFull());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));

        std::vector<float> trace (1102);
        ASSERT_TRUE (scope.copyCaptureData (1, trace.data()));
        // The trace opens with the trigger pair: a sample at or below 0, then one above it.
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
        // The short ring holds 10 ms and the long one half a second: 441 and 22050 samples at 44.1
        // kHz.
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
    // Channel 1 received nothing from the mono block and still reports 470, although its short
    // ring now has 441 slots: changing the rate did not restart this position.
    EXPECT_EQ (scope.getWritePosition (1, false), 470);
    EXPECT_EQ (scope.getWritePosition (0, true), 480);

    VPhasescope::Snapshot snapshot;
    scope.copyRings (snapshot);
    EXPECT_EQ (snapshot.channelCount, 1);
    EXPECT_EQ (snapshot.shortLeft[0], 0.1f);
    // A mono snapshot gives the reader the left data on both sides, not the older samples of the
    // right ring.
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
    // Ten whole cycles in 1024 samples, so the energy falls on bin 10 and its neighbours; bins
    // more than 5 away must stay below -80 dB.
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

    // 440 Hz lies between bins: they are 44100 / 1024 = 43.07 Hz apart, which puts it at 10.22. A
    // result within 1 Hz therefore cannot be the frequency of the nearest bin, 430.7 Hz.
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
    // A constant 0.5 makes the zeros in the window stand for positions outside the 4000 frames.
    auto doc = std::make_unique<LoadedDocument> (2, 44100.0, 4000, [] (int, int) { return 0.5f; });
    VSpectrum spectrum;
    spectrum.setAudioFile (doc->file.get());

    struct Case { juce::int64 playHead; int firstZero, zerosUntil; };   // window index ranges of zeros
    // The 1024-sample window starts 512 frames before the play head. At 0 its first 512 positions
    // precede the document; at 3900 it starts at frame 3388, so index 611 is frame 3999 and the
    // zeros begin at 612.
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

    // Copied out, since getSpectrumData returns a pointer and a later analysis could change what
    // it points to.
    const std::vector<double> before (spectrum.getSpectrumData (0), spectrum.getSpectrumData (0) + 1024);
    doc.reset();
    EXPECT_EQ (spectrum.getAudioFile(), nullptr);
    spectrum.analysePlayHead();
    EXPECT_EQ (std::vector<double> (spectrum.getSpectrumData (0), spectrum.getSpectrumData (0) + 1024), before);
}

TEST (VSpectrum, TheEstimateOfASteadySineIsWithinHalfAPercentWhereverItIsGiven)
{
    // Stopped: the window at the play head. Playing: blocks of the document from the play head,
    // the estimate asked after every block; it may be missing while the window joins the
    // play-head window to played samples, never wrong, and is there once the window is played.
    // The detectors run at the rate they are prepared with, not at an earlier test's document's.
    const WithoutEngineDocument noDocument;
    constexpr int blockSize = 512;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double hz : { 50.0, 440.0, 3000.0, 9876.5, 15000.0 })
        {
            const int length = (int) rate / 2;
            LoadedDocument doc (2, rate, length, [rate, hz] (int c, int i)
            {
                // Channel 1 has half the level and a phase one radian ahead, so the estimate is
                // checked on two different waveforms.
                return (c == 0 ? 0.5f : 0.25f) * (float) std::sin (2.0 * M_PI * hz * i / rate + c);
            });
            VSpectrum spectrum;
            spectrum.setAudioFile (doc.file.get());
            spectrum.prepareToPlay (rate, blockSize);
            const int window = spectrum.getPitchWindowLength();

            // At the first and last position part of the window lies outside the document and is
            // zero; the estimate has to hold there too.
            for (const juce::int64 position : { (juce::int64) 0, (juce::int64) length / 2, (juce::int64) length - 1 })
            {
                const auto trace = juce::String (rate) + " Hz rate, " + juce::String (hz) + " Hz at " + juce::String (position);
                SCOPED_TRACE (trace);
                doc->setPlayHead (position, false);
                spectrum.analysePlayHead();
                for (int c = 0; c < 2; ++c)
                    EXPECT_NEAR (spectrum.getPitch (c), hz, hz * 0.005) << "stopped, channel " << c;

                // Playing towards the end of the document from as far before it as a window needs.
                auto from = juce::jmin (position, (juce::int64) length - window - blockSize);
                // The clamp above leaves a window and one block of document to play; a start at
                // length - 1 is moved back to it.
                doc->setPlayHead (from, false);
                spectrum.analysePlayHead();
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;
                // from moves along with played, so the blocks join without a gap; a jump would
                // break the sine's phase inside the window.
                for (int played = 0; played < window + blockSize; played += blockSize, from += blockSize)
                {
                    doc->getSamples (block, from);
                    spectrum.processBlock (block, midi);
                    for (int c = 0; c < 2; ++c)
                    {
                        const double pitch = spectrum.getPitch (c);
                        // played + blockSize is the number of frames played after this block. Once
                        // it reaches the window length an estimate is required; before that, 0
                        // means none yet. With a window of 1024 the first block may give 0, the
                        // second may not.
                        if (played + blockSize >= window)
                            ASSERT_NEAR (pitch, hz, hz * 0.005) << "playing, channel " << c << " after " << played;
                        else if (pitch != 0.0)
                            ASSERT_NEAR (pitch, hz, hz * 0.005) << "playing, channel " << c << " after " << played;
                    }
                }
            }
        }
}

TEST (PublishedRing, PublishingCopiesWhatChangedAcrossTheWrap)
{
    // Together the cases run past the end of the ring, publish with nothing new, write more than a
    // whole ring between two publishes and use a single slot.
    struct Case { int length; int firstWrites; int secondWrites; };
    for (const auto& c : { Case { 5, 3, 4 }, Case { 5, 7, 0 }, Case { 5, 2, 11 }, Case { 1, 3, 2 } })
    {
        SCOPED_TRACE (juce::String (c.length) + " " + juce::String (c.firstWrites) + " " + juce::String (c.secondWrites));
        PublishedRing ring;
        ring.setLength (c.length);
        float value = 1.0f;
        for (int i = 0; i < c.firstWrites; ++i)
            ring.write (value++);
        ring.publish();
        // Written but not yet published: the published copy keeps the state of the last publish.
        const auto before = ring.getPublished();
        for (int i = 0; i < c.secondWrites; ++i)
            ring.write (value++);
        if (c.secondWrites > 0)
            EXPECT_EQ (ring.getPublished(), before);
        ring.publish();

        // Published equals the ring: the newest sample sits just before the published position.
        const int total = c.firstWrites + c.secondWrites;
        const auto& published = ring.getPublished();
        const int position = ring.getPublishedPosition() % c.length;
        // Samples older than the ring's length are overwritten. After 2 + 11 writes in 5 slots the
        // position is 3, so slot 2 holds 13 and slot 3 holds 9, the oldest left.
        for (int age = 1; age <= juce::jmin (total, c.length); ++age)
            EXPECT_EQ (published[(size_t) ((position - age + c.length) % c.length)], (float) (total + 1 - age)) << age;
    }
}

TEST (AnalyserPublishing, AReaderHoldingThePublishLockNeverStopsTheAudio)
{
    const WithoutEngineDocument noDocument;
    {
        SCOPED_TRACE ("oscilloscope");
        VOscilloscope scope;
        auto block = sine (2, 2048, 0.01);
        {
            LockHeldElsewhere reader (scope.getPublishLock());
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (scope, block));
        }
        // The full capture waited: it is published with the next block, whatever that holds.
        EXPECT_FALSE (scope.isFull());
        // 64 silent frames bring no rise, so the trace that becomes readable is the one from the
        // sine.
        auto silence = juce::AudioBuffer<float> (2, 64);
        silence.clear();
        ASSERT_TRUE (processReturns (scope, silence));
        ASSERT_TRUE (scope.isFull());
        std::vector<float> trace ((size_t) scope.getCaptureLength());
        ASSERT_TRUE (scope.copyCaptureData (1, trace.data()));
        EXPECT_FLOAT_EQ (trace[100], block.getSample (1, 100));

        // A re-arm asked while the lock is busy waits too; the trace stays until it happens.
        scope.rearm (0);
        EXPECT_FALSE (scope.isFull());
        {
            LockHeldElsewhere reader (scope.getPublishLock());
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (scope, block));
        }
        EXPECT_FALSE (scope.isFull());
        ASSERT_TRUE (processReturns (scope, block));
        EXPECT_TRUE (scope.isFull());
    }
    {
        SCOPED_TRACE ("phasescope");
        VPhasescope scope;
        scope.prepareToPlay (44100.0, 512);
        auto first = ramp (2, 300, 1.0f), second = ramp (2, 200, 1001.0f);
        {
            LockHeldElsewhere reader (scope.getPublishLock());
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (scope, first));
        }
        VPhasescope::Snapshot snapshot;
        scope.copyRings (snapshot);
        EXPECT_EQ (snapshot.longLeft[0], 0.0f);
        ASSERT_TRUE (processReturns (scope, second));
        scope.copyRings (snapshot);
        EXPECT_EQ (snapshot.longLeft[0], 1.0f);
        EXPECT_EQ (snapshot.longRight[299], 300.0f);
        EXPECT_EQ (snapshot.longLeft[300], 1001.0f);
        EXPECT_EQ (snapshot.longPosition, 500);
        // The short ring (441) wrapped: its oldest sample is at the position.
        EXPECT_EQ (snapshot.shortPosition, 59);
        EXPECT_EQ (snapshot.shortLeft[58], 1200.0f);
        EXPECT_EQ (snapshot.shortLeft[59], 60.0f);
    }
    {
        SCOPED_TRACE ("spectrum");
        VSpectrum spectrum;
        spectrum.prepareToPlay (44100.0, 512);
        auto tone = sine (2, 1024, 10.0 / 1024.0);
        {
            LockHeldElsewhere reader (spectrum.getPublishLock());
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (spectrum, tone));
        }
        std::vector<double> db;
        ASSERT_TRUE (spectrum.copySpectrum (0, db));
        EXPECT_EQ (db[10], VSpectrumFrame::silenceDb);
        // Too short to fill a 1024-point window, so it gives the tone a chance to be published and
        // adds no spectrum of its own.
        auto quiet = juce::AudioBuffer<float> (2, 16);
        quiet.clear();
        ASSERT_TRUE (processReturns (spectrum, quiet));
        ASSERT_TRUE (spectrum.copySpectrum (1, db));
        EXPECT_NEAR (db[10], -8.90, 0.1);
        EXPECT_FALSE (spectrum.copySpectrum (2, db));
    }
}

TEST (VSpectrum, TheFftLengthParameterSetsTheFftSizeAndClearsTheSpectra)
{
    const WithoutEngineDocument noDocument;
    VSpectrum spectrum;
    spectrum.prepareToPlay (44100.0, 512);
    auto tone = sine (2, 1024, 10.0 / 1024.0);
    // Without this tone the spectra would be silent anyway and the check after the first resize
    // would prove nothing.
    process (spectrum, tone);

    struct Case { float id; int size; };
    for (const auto& c : { Case { 2.0f, 2048 }, Case { 2.0f, 2048 }, Case { 1.0f, 1024 } })
    {
        spectrum.setParameterValue (1, c.id, true);
        EXPECT_EQ (spectrum.getFftSize(), c.size);
        std::vector<double> db;
        ASSERT_TRUE (spectrum.copySpectrum (0, db));
        ASSERT_EQ ((int) db.size(), c.size);
        EXPECT_EQ (*std::max_element (db.begin(), db.end()), VSpectrumFrame::silenceDb);
    }

    // Stored settings bring their FFT size with them.
    spectrum.setParameterValue (1, 2.0f, true);
    const auto settings = spectrum.saveSettingsToXml();
    VSpectrum restored;
    // restored has not been prepared or given the parameter directly; its size comes from the
    // stored settings alone.
    restored.loadSettingsFromXml (settings.get());
    EXPECT_EQ (restored.getFftSize(), 2048);
}
