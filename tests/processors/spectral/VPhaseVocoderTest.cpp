#include "AllocationCounter.h"
#include "EditTestHelpers.h"
#include "EngineTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "SignalMeasures.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "document/storage/VCrossfadeCurve.h"
#include "platform/VTestAudioDevice.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/VPhaseVocoder.h"

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;

float tone (int, int frame)
{
    return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) frame / (float) rate);
}

VAudioProcessor::Ptr makeTimeAndPitch (float timeRatio, float freqRatio)
{
    auto* processor = new VPhaseVocoder();
    processor->setParameterValue (0, timeRatio, false);
    processor->setParameterValue (1, freqRatio, false);
    return new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder");
}

/** How playback feeds the chain: blocks of `block` frames at the document's rate, pulled by
    device callbacks of as many frames at `deviceRate`. */
struct Playback { int block; double deviceRate; };

/** The live preview from `start` on, `frames` of it, with the play head moved as playback moves
    it: each callback advances it by its frames at the document's rate, truncated as the engine
    does, and a block runs (seeing the play head of its callback) whenever the callbacks so far
    need frames the blocks have not given yet. A device slower than the document runs two blocks
    in some callbacks; a faster one runs none in some. No block may allocate. */
juce::AudioBuffer<float> previewBlockByBlock (VAudioFile& doc, float timeRatio, float freqRatio, Playback playback,
                                              juce::int64 start, int frames, juce::Range<juce::int64> loop = {},
                                              int* returnedAt = nullptr)
{
    const auto element = makeTimeAndPitch (timeRatio, freqRatio);
    FixedPlayHead head;
    head.position = start;
    head.looping = ! loop.isEmpty();
    element->prepare (rate, playback.block, doc.getChannelSet(), &doc, &head);

    juce::AudioBuffer<float> played (2, frames + playback.block), buffer (2, playback.block);
    const double step = rate * playback.block / playback.deviceRate;
    double needed = 0.0;
    int done = 0;
    auto lastPosition = start;
    AllocationCounter allocations;
    while (done < frames)
    {
        needed += step;
        while (done < needed && done < frames)
        {
            if (returnedAt != nullptr && *returnedAt < 0 && head.looping && head.position < lastPosition)
                *returnedAt = done;
            lastPosition = head.position;
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.125f, playback.block);
            element->process (buffer);
            for (int c = 0; c < 2; ++c)
                played.copyFrom (c, done, buffer, c, 0, playback.block);
            done += playback.block;
        }
        head.position = (juce::int64) ((double) head.position + step);
        if (head.looping && head.position >= loop.getEnd())
            head.position = loop.getStart() + (head.position - loop.getEnd()) % loop.getLength();
    }
    EXPECT_EQ (allocations.count(), 0) << "the preview allocated";
    played.setSize (2, frames, true);
    return played;
}
} // namespace

TEST (VPhaseVocoder, ApplyGivesExactlyTheStretchedLength)
{
    struct Case { int frames; float timeRatio; juce::int64 expected; };
    for (const auto c : { Case { 441000, 2.0f, 220500 }, Case { 441000, 0.5f, 882000 }, Case { 100, 2.0f, 50 },
                          Case { 300, 0.5f, 600 }, Case { 1, 1.0f, 1 },
                          // Past 2^21 frames the speed's float rounding (0.5 reads back as
                          // 0.50000006) would cost the last frame.
                          Case { 2646000, 0.5f, 5292000 } })
    {
        SCOPED_TRACE (juce::String (c.frames) + " at " + juce::String (c.timeRatio));
        LoadedDocument doc (2, rate, c.frames, tone);
        const auto element = makeTimeAndPitch (c.timeRatio, 1.0f);
        doc->process (element.get(), { 0, c.frames });
        ASSERT_TRUE (waitForActions (*doc, 120000));
        EXPECT_EQ (doc->getLength(), c.expected);
    }
}

TEST (VPhaseVocoder, StretchedLengthIsTheRoundedExactQuotient)
{
    // Speeds as the Time_Ratio parameter stores them; lengths far beyond what a float holds exactly.
    struct Case { juce::int64 frames; float speed; juce::int64 expected; };
    for (const auto c : { Case { 26460000, 0.5f, 52920000 }, Case { 2646000, 0.3f, 8820000 },
                          Case { 26460001, 0.3f, 88200003 }, Case { 1, 0.4f, 3 }, Case { 10, 0.4f, 25 },
                          Case { 7, 3.0f, 2 }, Case { 5, 2.0f, 3 }, Case { 3000000000LL, 0.7f, 4285714286LL },
                          Case { 26460000, 10.0f, 2646000 }, Case { 26460000, 0.1f, 264600000 } })
    {
        SCOPED_TRACE (juce::String (c.frames) + " at " + juce::String (c.speed));
        auto* processor = new VPhaseVocoder();
        const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
        processor->setParameterValue (0, c.speed, false);
        EXPECT_EQ (VPhaseVocoder::stretchedLength (c.frames, processor->getParameterAt (0)->getDecimalValue()), c.expected);
    }
}

TEST (VPhaseVocoder, ApplyKeepsTheToneInPlaceAndShiftsItsPitch)
{
    const int frames = 3 * 44100 + 1234;
    struct Case { float timeRatio, freqRatio; double frequency; };
    for (const auto c : { Case { 1.0f, 2.0f, 882.0 }, Case { 1.0f, 1.0f, 441.0 }, Case { 2.0f, 1.0f, 441.0 } })
    {
        SCOPED_TRACE (juce::String (c.timeRatio) + " " + juce::String (c.freqRatio));
        LoadedDocument doc (2, rate, frames, tone);
        const auto before = readAll (*doc);
        const auto element = makeTimeAndPitch (c.timeRatio, c.freqRatio);
        doc->process (element.get(), { 0, frames });
        ASSERT_TRUE (waitForActions (*doc, 60000));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), (int) std::lround (frames / c.timeRatio));

        const int last = after.getNumSamples() - 2000;
        EXPECT_NEAR (zeroCrossingFrequency (after, 0, 5000, last, rate), c.frequency, c.frequency * 0.002);
        EXPECT_NEAR (rmsOf (after, 1, 5000, last), 0.5 / std::sqrt (2.0), 0.03);
        // Unchanged speed and pitch: the tone stays where it was, also at both ends.
        if (c.timeRatio == 1.0f && c.freqRatio == 1.0f)
        {
            EXPECT_EQ (bestLag (before, after, 0, 5000, 100000, 20), 0);
            EXPECT_NEAR (rmsOf (after, 0, 100, 4000), rmsOf (before, 0, 100, 4000), 0.02);
            EXPECT_NEAR (rmsOf (after, 0, frames - 4000, frames - 100), rmsOf (before, 0, frames - 4000, frames - 100), 0.02);
        }
    }
}

TEST (VPhaseVocoder, ApplyStretchesEachChannelAsIfItWereAlone)
{
    // The channels are stretched side by side: each must come out as the same channel alone.
    const int frames = 2 * 44100;
    const auto second = [] (int, int frame) { return 0.3f * std::sin (0.031f * (float) frame) + 0.1f * std::sin (0.17f * (float) frame); };
    LoadedDocument stereo (2, rate, frames, [&] (int channel, int frame) { return channel == 0 ? tone (0, frame) : second (0, frame); });
    LoadedDocument left (1, rate, frames, tone);
    LoadedDocument right (1, rate, frames, second);
    for (auto* doc : { &stereo, &left, &right })
    {
        const auto element = makeTimeAndPitch (0.5f, 1.25f);
        (*doc)->process (element.get(), { 0, frames });
        ASSERT_TRUE (waitForActions (**doc, 60000));
    }
    const auto both = readAll (*stereo), alone0 = readAll (*left), alone1 = readAll (*right);
    ASSERT_EQ (both.getNumSamples(), 2 * frames);
    ASSERT_EQ (alone0.getNumSamples(), 2 * frames);
    ASSERT_EQ (alone1.getNumSamples(), 2 * frames);
    int differing = 0;
    for (int i = 0; i < both.getNumSamples(); ++i)
        differing += (both.getSample (0, i) != alone0.getSample (0, i)) + (both.getSample (1, i) != alone1.getSample (0, i));
    EXPECT_EQ (differing, 0);
}

TEST (VPhaseVocoder, PreviewReadsTheDocumentItself)
{
    const int frames = 20000;
    LoadedDocument doc (2, rate, frames, tone);
    const auto source = readAll (*doc);
    const int block = 512;
    juce::AudioBuffer<float> buffer (2, block);

    struct Case { const char* name; bool suspended; };
    for (const auto c : { Case { "live", false }, Case { "off", true } })
    {
        SCOPED_TRACE (c.name);
        auto* processor = new VPhaseVocoder();
        const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
        FixedPlayHead head;
        head.position = 4096;
        element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);
        processor->setSuspended (c.suspended);

        // The block's own samples are replaced by the document from the play head on (after the
        // vocoder's lag), or passed as they are with live preview off.
        for (int b = 0; b < 20; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.125f, block);
            element->process (buffer);
            head.position += block;
        }
        if (c.suspended)
            EXPECT_EQ (buffer.getSample (0, 100), 0.125f);
        else
            EXPECT_NEAR (buffer.getSample (0, 100), source.getSample (0, (int) head.position - block + 100 - 3584), 1e-3f);
    }

    // At the document's end: silence, then reading is tried again on the next block.
    auto* processor = new VPhaseVocoder();
    const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
    FixedPlayHead head;
    head.position = frames;
    element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);
    buffer.clear();
    for (int b = 0; b < 12; ++b)
        element->process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    // The document is read ahead on a thread of its own: blocks come at about the device's pace,
    // and the preview must sound again before the play head reaches the end.
    head.position = 1000;
    for (int b = 0; b < 36 && buffer.getMagnitude (0, block) <= 0.1f; ++b)
    {
        juce::Thread::sleep (block * 1000 / (int) rate);
        element->process (buffer);
        head.position += block;
    }
    EXPECT_GT (buffer.getMagnitude (0, block), 0.1f);
}

TEST (VPhaseVocoder, PreviewDoesNotWaitForTheDocumentsLock)
{
    // The audio thread takes the document only from the ring filled ahead of it: with the clip
    // map's lock held elsewhere (a rebuild, a slow read) every block still returns, first with what
    // was read ahead, then, after a jump of the play head past it, silent until the lock is free.
    // The tone's level rises along the file, so a frame read from the wrong place shows.
    const int frames = 150000, block = 512, lag = 3584;
    LoadedDocument doc (2, rate, frames, [] (int, int frame)
    {
        return (0.1f + 0.8f * (float) frame / 150000.0f) * std::sin (0.0628f * (float) frame);
    });
    const auto source = readAll (*doc);
    auto* processor = new VPhaseVocoder();
    const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
    FixedPlayHead head;
    element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);

    LockHeldElsewhere rebuilding (doc->getCacheMap().getLock());
    ASSERT_TRUE (rebuilding.waitUntilHeld());
    juce::WaitableEvent processed;

    juce::AudioBuffer<float> buffer (2, block);
    auto processBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.125f, block);
        element->process (buffer);
        head.position += block;
    };
    auto expectedAt = [&] (int i) { return source.getSample (1, (int) head.position - block + i - lag); };

    float readAhead = 0.0f, expectedReadAhead = 0.0f, loudestAfterJump = 1.0f;
    std::thread audio ([&]
    {
        for (int b = 0; b < 20; ++b)
            processBlock();
        readAhead = buffer.getSample (1, 100);
        expectedReadAhead = expectedAt (100);
        head.position = 100000;
        loudestAfterJump = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            processBlock();
            loudestAfterJump = juce::jmax (loudestAfterJump, buffer.getMagnitude (0, block));
        }
        processed.signal();
    });
    const bool finished = processed.wait (5000);
    rebuilding.release();
    audio.join();
    ASSERT_TRUE (finished) << "a block waited for the document";
    EXPECT_NEAR (readAhead, expectedReadAhead, 1e-3f);
    EXPECT_EQ (loudestAfterJump, 0.0f);

    // With the lock free, the ring is filled from the new position and the preview follows it
    // (once the vocoder has a block and a lag of the new audio).
    while (buffer.getMagnitude (0, block) == 0.0f && head.position < frames - 20 * block)
    {
        juce::Thread::sleep (block * 1000 / (int) rate);
        processBlock();
    }
    ASSERT_LT (head.position, frames - 20 * block) << "the preview stayed silent";
    for (int b = 0; b < 16; ++b)
        processBlock();
    for (const int i : { 0, 100, 511 })
        EXPECT_NEAR (buffer.getSample (1, i), expectedAt (i), 1e-3f) << i;
}

TEST (VPhaseVocoder, PreviewPlaysWhatApplyWrites)
{
    // The preview is Apply's result from the play head on, late by the vocoder's latency: every
    // frame the same at every ratio and shift, however playback cuts the blocks. The part compared
    // lies in what the preview reads ahead before it starts, so no frame waits for the reader.
    const juce::int64 start = 20000;
    const int length = 132300, frames = 12000;
    const auto source = [] (int channel, int frame)
    {
        return tone (channel, frame) * (channel == 0 ? 1.0f : 0.6f) + 0.2f * std::sin (0.0021f * (float) frame * (float) (channel + 1));
    };
    LoadedDocument doc (2, rate, 200000, source);
    const int crossfade = VCrossfadeCurve::getEditCrossfadeLength (length, length, rate);

    for (const float timeRatio : { 1.0f, 0.8f, 1.25f })
        for (const float freqRatio : { 1.0f, 1.5f })
        {
            LoadedDocument applied (2, rate, 200000, source);
            const auto element = makeTimeAndPitch (timeRatio, freqRatio);
            applied->process (element.get(), { start, start + length });
            ASSERT_TRUE (waitForActions (*applied, 60000));
            const auto result = readAll (*applied);
            // Half a block less a hop, stretched, and half a block, resampled.
            const auto lag = (int) std::llround (1536.0 * (double) (float) (1.0 / timeRatio) + 2048.0 / freqRatio);

            for (const auto playback : { Playback { 512, rate }, Playback { 256, rate }, Playback { 1000, 48000.0 },
                                         Playback { 700, 22050.0 }, Playback { 4096, rate } })
            {
                SCOPED_TRACE (juce::String (timeRatio) + " " + juce::String (freqRatio) + ", blocks of "
                              + juce::String (playback.block) + " at " + juce::String (playback.deviceRate));
                const auto played = previewBlockByBlock (*doc, timeRatio, freqRatio, playback, start, frames);
                int differing = 0, first = -1;
                for (int c = 0; c < 2; ++c)
                    for (int i = lag + crossfade; i < frames; ++i)
                        if (played.getSample (c, i) != result.getSample (c, (int) start + i - lag))
                        {
                            first = first < 0 ? i : first;
                            ++differing;
                        }
                EXPECT_EQ (differing, 0) << "first at " << first;
                EXPECT_GT (rmsOf (played, 0, lag + crossfade, frames), 0.2);
            }
        }
}

TEST (VPhaseVocoder, LoopedPreviewPlaysWhatApplyWritesUntilThePlayHeadReturns)
{
    // Looping a selection, each pass is Apply's result of the selection, its end included, late by
    // the vocoder's latency: the loop is read up to its end only, and what the vocoder holds then
    // comes out as Apply brings it out.
    const juce::Range<juce::int64> selection (30000, 54000);
    const int length = (int) selection.getLength();
    const auto source = [] (int channel, int frame)
    {
        return tone (channel, frame) + 0.2f * std::sin (0.0013f * (float) frame * (float) (channel + 1));
    };
    LoadedDocument doc (2, rate, 100000, source);
    doc->setSelection (selection);
    const int crossfade = VCrossfadeCurve::getEditCrossfadeLength (length, length, rate);

    for (const float timeRatio : { 1.0f, 1.25f, 0.8f })
    {
        LoadedDocument applied (2, rate, 100000, source);
        const auto element = makeTimeAndPitch (timeRatio, 1.5f);
        applied->process (element.get(), selection);
        ASSERT_TRUE (waitForActions (*applied, 60000));
        const auto result = readAll (*applied);
        const auto resultLength = (int) std::lround (length / timeRatio);
        const auto lag = (int) std::llround (1536.0 * (double) (float) (1.0 / timeRatio) + 2048.0 / 1.5);

        for (const auto playback : { Playback { 512, rate }, Playback { 1000, 48000.0 } })
        {
            SCOPED_TRACE (juce::String (timeRatio) + ", blocks of " + juce::String (playback.block) + " at "
                          + juce::String (playback.deviceRate));
            int returnedAt = -1;
            const auto played = previewBlockByBlock (*doc, timeRatio, 1.5f, playback, selection.getStart(),
                                                     length + 4 * playback.block, selection, &returnedAt);
            ASSERT_GT (returnedAt, length - 2 * playback.block);
            const int compared = juce::jmin (returnedAt, lag + resultLength - crossfade);
            int differing = 0, first = -1;
            for (int c = 0; c < 2; ++c)
                for (int i = lag + crossfade; i < compared; ++i)
                    if (played.getSample (c, i) != result.getSample (c, (int) selection.getStart() + i - lag))
                    {
                        first = first < 0 ? i : first;
                        ++differing;
                    }
            EXPECT_EQ (differing, 0) << "first at " << first << " of " << compared;
        }
    }
}

TEST (VPhaseVocoder, PreviewFollowsAJumpOfThePlayHead)
{
    // A loop's return or a seek moves the play head other than playback does: reading goes on
    // from there, at any ratio. The level rises along the file, so the place read shows.
    const int frames = 150000, block = 512;
    const auto level = [] (juce::int64 frame) { return 0.1f + 0.8f * (float) frame / 150000.0f; };
    LoadedDocument doc (2, rate, frames, [&] (int, int frame) { return level (frame) * std::sin (0.0628f * (float) frame); });

    struct Case { float timeRatio; bool looping; juce::int64 from, to; };
    for (const auto c : { Case { 1.0f, true, 60000, 10000 }, Case { 1.25f, true, 60000, 10000 },
                          Case { 0.8f, false, 10000, 100000 }, Case { 1.0f, false, 10000, 100000 } })
    {
        SCOPED_TRACE (juce::String (c.timeRatio) + (c.looping ? " looping" : "") + " from " + juce::String (c.from)
                      + " to " + juce::String (c.to));
        const auto element = makeTimeAndPitch (c.timeRatio, 1.0f);
        FixedPlayHead head;
        head.position = c.from;
        head.looping = c.looping;
        element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);
        juce::AudioBuffer<float> buffer (2, block);
        const auto processBlock = [&]
        {
            element->process (buffer);
            head.position += block;
            return buffer.getMagnitude (0, 0, block);
        };
        for (int b = 0; b < 20; ++b)
            processBlock();
        EXPECT_NEAR (buffer.getMagnitude (0, 0, block), level (c.from), 0.1f);

        // The new place is read on a thread of its own: the preview gets there at about the
        // device's pace, then stays there.
        head.position = c.to;
        int b = 0;
        while (b < 100 && std::abs (processBlock() - level (c.to)) > 0.05f)
        {
            juce::Thread::sleep (block * 1000 / (int) rate);
            ++b;
        }
        ASSERT_LT (b, 100) << "the preview stayed where it was";
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR (processBlock(), level (c.to), 0.1f) << k;
    }
}

TEST (VPhaseVocoder, PreviewThroughPlaybackOnADeviceAtAnotherRateSoundsAsApplied)
{
    // The engine plays a 44.1 kHz document on a 48 kHz device: the chain runs between rate
    // converters, so the play head it sees moves unevenly. A 440 Hz tone at 0.5, Ratio 1 and a
    // shift of 1.5 must be heard as Apply writes it: 660 Hz at 0.5.
    struct EngineOnTheDevice
    {
        ~EngineOnTheDevice()
        {
            VAudioEngine::deleteInstance();
            klangorn::test::useTestAudioDeviceByDefault();
            VTestAudioDevice::getDefaultOptions() = {};
        }
    } restore;
    // A new engine opens the device at the rate asked for here.
    VAudioEngine::deleteInstance();
    ::setenv (VTestAudioDeviceType::environmentVariable, "48000", 1);
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.startPaused = true;
    options.bufferSizes = { 512 };
    options.captureCapacity = 48000;
    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr) << "the engine did not open the test device";
    ASSERT_EQ (device->getCurrentSampleRate(), 48000.0);

    TempFolder folder;
    TestDocumentOptions document;
    document.sampleRate = rate;
    document.sample = [] (int, int frame) { return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) frame / (float) rate); };
    document.makeCurrent = true;
    auto* file = openTestDocument (folder, 3 * 44100, document);
    ASSERT_NE (file, nullptr);

    const auto element = makeTimeAndPitch (1.0f, 1.5f);
    engine->getMainTrack()->addProcessor (element);
    engine->setPlayPosition (20000);
    device->clearCapturedOutput();
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    // From the vocoder's latency on, as much as the preview reads ahead before it starts, so no
    // block waits for the reader.
    const int from = 8000, to = 28000;
    runBlocksPaced (*device, to / 512 + 2);
    engine->stopPlayback();
    engine->getMainTrack()->removeProcessor (element.get());

    const auto heard = device->getCapturedOutput();
    ASSERT_GE (heard.getNumSamples(), to);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (heard.getMagnitude (c, from, to - from), 0.5f, 0.03f) << c;
        EXPECT_NEAR (zeroCrossingFrequency (heard, c, from, to, 48000.0), 660.0, 1.0) << c;
        EXPECT_NEAR (rmsOf (heard, c, from, to), 0.5 / std::sqrt (2.0), 0.01) << c;
    }
}
