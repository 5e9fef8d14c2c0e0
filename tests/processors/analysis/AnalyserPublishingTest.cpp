// The analysers' published copies: the audio thread never waits for a reader holding the publish
// lock, and what it could not publish then goes with a later block; the rings' incremental copy;
// the spectrum's FFT size from its parameter.
#include "ProcessorTestHelpers.h"

#include "processors/analysis/PublishedRing.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

using namespace klangorn::test;

namespace
{
// Channels carry the same values, first + i, so a sample found in a ring tells which frame of
// which block it came from.
juce::AudioBuffer<float> ramp (int numChannels, int numFrames, float first)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, first + (float) i);
    return buffer;
}

// The frequency is given in cycles per sample, which keeps the signal independent of the sample
// rate. The first sample is 0 and the second is already positive for the frequencies used here.
juce::AudioBuffer<float> sine (int numChannels, int numFrames, double cyclesPerSample)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
    return buffer;
}

/** Runs processBlock on another thread; true when it returned within 2 s. */
bool processReturns (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    // The lambda may capture by reference because the future of std::async waits for its task when
    // destroyed, so the task cannot outlive this call.
    auto done = std::async (std::launch::async, [&]
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    });
    return done.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
}
} // namespace

TEST (PublishedRing, PublishingCopiesWhatChangedAcrossTheWrap)
{
    // The cases cover a second batch that crosses the end of the ring (3 + 4 writes in 5 slots),
    // an empty second batch, one longer than the ring (11 in 5) and a ring of one slot.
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
        // Writes are numbered from 1, so the sample of a given age has the value total + 1 - age.
        // For 3 + 4 writes in 5 slots the position is 2, slot 1 holds the newest, 7, and slot 2
        // the oldest one left, 3.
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
            // Waits until the other thread owns the lock; processing earlier could find it free
            // and prove nothing.
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (scope, block));
        }
        // The full capture waited: it is published with the next block, whatever that holds.
        EXPECT_FALSE (scope.isFull());
        // Silence has no rising crossing and cannot start a trace, so a full scope afterwards
        // shows the capture left over from the time the lock was held.
        auto silence = juce::AudioBuffer<float> (2, 64);
        silence.clear();
        ASSERT_TRUE (processReturns (scope, silence));
        ASSERT_TRUE (scope.isFull());
        std::vector<float> trace ((size_t) scope.getCaptureLength());
        ASSERT_TRUE (scope.copyCaptureData (1, trace.data()));
        // The sine rises from 0 at its first pair, so the trace begins at frame 0 and its indexes
        // match the block's.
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
        // The first ramp holds 1 to 300 and the second 1001 to 1200; neither contains the 0 of an
        // unwritten slot.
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
        // Ten whole cycles in 1024 samples put the tone on bin 10 of a 1024-point FFT.
        auto tone = sine (2, 1024, 10.0 / 1024.0);
        {
            LockHeldElsewhere reader (spectrum.getPublishLock());
            ASSERT_TRUE (reader.waitUntilHeld());
            ASSERT_TRUE (processReturns (spectrum, tone));
        }
        std::vector<double> db;
        ASSERT_TRUE (spectrum.copySpectrum (0, db));
        EXPECT_EQ (db[10], VSpectrumFrame::silenceDb);
        // 16 silent frames are far too few to fill a 1024-point window, so the level read next
        // belongs to the tone held back earlier.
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
    // Gives the spectra content, so that the silence checked after the first size change is the
    // result of clearing.
    auto tone = sine (2, 1024, 10.0 / 1024.0);
    juce::MidiBuffer midi;
    spectrum.processBlock (tone, midi);

    struct Case { float id; int size; };
    // The repeated 2048 sets the size already in use, and the last case goes back down to 1024.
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
    restored.loadSettingsFromXml (settings.get());
    EXPECT_EQ (restored.getFftSize(), 2048);
}
