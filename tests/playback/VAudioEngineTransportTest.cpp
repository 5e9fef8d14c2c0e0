// Playback and recording through the engine, sample-exact with the device without hardware.

#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"
#include "document/conversion/VSampleTypeConverter.h"
#include "document/engine/VDeviceChoice.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/effects/VAmplification.h"
#include "processors/spectral/VPhaseVocoder.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace klangorn::test;

namespace
{
// The block size of every device here that isn't given another one. On a 48000 Hz device playing a
// 44100 Hz document, one block takes 512 * 44100 / 48000 = 470.4 document frames, which is why the
// expected positions step by 470 or 471.
constexpr int blockSize = 512;

// The tests share one order: startEngine() opens a paused device, openDocument() makes a document
// current, startAndWait() gets playback going, and then the test runs the callbacks itself.
// Positions and captured samples can therefore be compared exactly, without any timing tolerance.
class TransportTest : public ::testing::Test
{
protected:
    /** The engine opens the test device, which offers only the given rates. */
    void startEngine (const char* rates, int deviceBlockSize = blockSize)
    {
        // The old engine goes first, and the variable and the default options are set before
        // getInstance(), because the engine it creates already has its device open when it
        // returns. Anything set later would miss that device.
        deleteEngine();
        ::setenv (VTestAudioDeviceType::environmentVariable, rates, 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        // Paused from the start, the device makes no callback until a test runs one, so the number
        // of frames played is exactly what the test asked for.
        options.startPaused = true;
        options.bufferSizes = { deviceBlockSize };
        options.input = testInput;
        // Room for 20 seconds at 48000 Hz. The two-minute test plays far more than that and clears
        // the capture just before the block it reads.
        options.captureCapacity = 20 * 48000;

        engine = VAudioEngine::getInstance();
        // The pointer belongs to the device manager, not to the test. It has to be fetched again
        // after the engine is replaced, and after anything that may make the manager open another
        // device.
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
        ASSERT_NE (device, nullptr) << "the engine did not open the test device";
    }

    /** Opens a stereo WAV document of numFrames frames and waits until it is ready and current. */
    VAudioFile* openDocument (double sampleRate, int numFrames)
    {
        auto* file = openTestDocument (folder, sampleRate, numFrames);
        // EXPECT and a plain return, because the ASSERT macros return without a value and so
        // cannot stand in a function that returns a pointer. Callers check the result for null
        // themselves.
        EXPECT_NE (file, nullptr);
        if (file == nullptr)
            return nullptr;
        EXPECT_EQ (file->getStatus(), statusReady);
        EXPECT_EQ (engine->getCurrentFile(), file);
        return file;
    }

    // startPlayback() only asks for a start: the disk thread prepares it and switches playback on
    // later. Blocks run before isPlaying() is true would not count as played, so tests wait here
    // first. Returns whether playback came on.
    bool startAndWait()
    {
        engine->startPlayback();
        return pumpMessagesUntil ([this] { return engine->isPlaying(); });
    }

    void TearDown() override
    {
        // The engine is deleted while the folder with its documents still exists, since members
        // are destroyed after TearDown(). Then the variable and the options go back to their
        // defaults, so that the next test doesn't inherit this one's rates, block size or input.
        deleteEngine();
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    TempFolder folder;
    // Both pointers are borrowed. startEngine() sets them anew, and neither may be used once the
    // engine they came from is deleted.
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
};

/** The document's samples, converted from one rate to another in one pass, as one stream. */
juce::AudioBuffer<float> convertInOnePass (const juce::AudioBuffer<float>& source, double fromRate, double toRate,
                                           int numOutputFrames)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), numOutputFrames);
    // A new AudioBuffer holds undefined samples. Clearing it makes frames beyond what the source
    // can supply compare as silence instead of as chance values.
    result.clear();
    VSampleTypeConverter converter (fromRate, toRate, source.getNumChannels());
    converter.process (source, result);
    return result;
}
} // namespace

// The position after k callbacks is k * 512 * 44100 / 48000 rounded down: 470 after one, 940 after
// two, 19756 after 42. The 43rd would reach 20227, past the 20000 frames, so playback has to end
// in exactly that callback.
TEST_F (TransportTest, DocumentAt44100OnA48000DeviceAdvances470FramesPerCallbackAndStopsAtTheEnd)
{
    // With 48000 as the only rate on offer, the device cannot follow the document to 44100 and the
    // track has to convert.
    startEngine ("48000");
    auto* file = openDocument (44100.0, 20000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    ASSERT_TRUE (startAndWait());
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0) << "the device does not offer 44100";
    device->runBlocks (1);
    EXPECT_EQ (engine->getPlayPosition(), 470);
    device->runBlocks (1);
    EXPECT_EQ (engine->getPlayPosition(), 940);

    // 42 callbacks reach 19740, the 43rd passes the end of 20000 frames and stops.
    device->runBlocks (40);
    EXPECT_TRUE (engine->isPlaying());
    device->runBlocks (1);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return engine->getPlayPosition() == 0 && recorder.count ("playHead") > 0; }));
    // Gives a surplus notice time to arrive, so that the count of two below also rules out a
    // third.
    pumpMessages (20);
    EXPECT_EQ (recorder.count ("playbackState"), 2);   // on, then off at the end
    EXPECT_EQ (file->getPlayHead(), 0);

    // What the device played is the document, rate-converted.
    const auto captured = device->getCapturedOutput();
    const auto expected = convertInOnePass (decodeWav (folder["signal.wav"]), 44100.0, 48000.0, captured.getNumSamples());
    // 20000 document frames make 20000 * 48000 / 44100 = 21768 device frames. The last 8, where
    // the interpolation comes up against the end of the document, are left out, which leaves 21760
    // of the 43 * 512 = 22016 captured.
    const int compared = 20000 * 48000 / 44100 - 8;
    ASSERT_GE (captured.getNumSamples(), compared);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < compared; ++i)
            ASSERT_NEAR (captured.getSample (c, i), expected.getSample (c, i), 1e-5f) << "channel " << c << " frame " << i;
}

TEST_F (TransportTest, PlayPositionKeepsUpWithTheAudioOverMinutesAtAnotherDeviceRate)
{
    // A mono ramp: any frame the converter makes on it tells the document time it plays.
    constexpr int rampLength = 32768;
    // The value climbs from -0.5 to just under 0.5 over 32768 frames and then jumps back. Because
    // the length is a power of two, a float holds each step exactly: frame 20000 gives (20000 -
    // 16384) / 32768, and rampTime turns that back into 3616.
    const auto ramp = [] (int, int frame) { return (float) (frame % rampLength - rampLength / 2) / (float) rampLength; };
    const auto rampTime = [] (float value) { return (double) value * rampLength; };   // from the ramp's middle

    struct Case
    {
        double documentRate;
        const char* deviceRate;
        int deviceBlockSize;
    };
    // One case converts up to the device's rate and one down, with 470.4 and about 326.53 document
    // frames per callback, so both carry a fraction from callback to callback.
    for (const auto& c : { Case { 44100.0, "48000", 512 }, Case { 48000.0, "44100", 300 } })
    {
        SCOPED_TRACE (c.deviceRate);
        VAudioEngine::deleteInstance();
        startEngine (c.deviceRate, c.deviceBlockSize);
        const juce::int64 deviceRate = juce::String (c.deviceRate).getLargeIntValue();
        const juce::int64 documentRate = (juce::int64) c.documentRate;
        // Multiplies before it divides, so rounding happens once, on the total. Adding up rounded
        // steps of 470 instead would lose 0.4 frames per callback, which is 4500 frames over the
        // 11250 callbacks of the first case. The product passes 32 bits, hence the 64-bit callback
        // count.
        const auto exactPosition = [&] (juce::int64 callbacks) { return callbacks * c.deviceBlockSize * documentRate / deviceRate; };

        // Two minutes of callbacks, paused where the ramp is away from its jumps.
        auto callbacks = 120 * deviceRate / c.deviceBlockSize;
        // Steps back until the position lies in the middle half of a ramp, between 8192 and 24576,
        // where neighbouring frames tell the time without a jump. The first case ends at remainder
        // 16352 and keeps its 11250 callbacks. The second ends at 25600 and goes back four, from
        // 17640 to 17636.
        while (std::abs (exactPosition (callbacks) % rampLength - rampLength / 2) > rampLength / 4)
            --callbacks;
        TestDocumentOptions options;
        options.numChannels = 1;
        options.sampleRate = c.documentRate;
        options.sample = ramp;
        // The document lasts ten callbacks longer than the test plays before its pause, so the end
        // cannot stop playback by itself.
        auto* file = openTestDocument (folder, (int) exactPosition (callbacks + 10), options);
        ASSERT_NE (file, nullptr);
        ASSERT_EQ (engine->getCurrentFile(), file);

        ASSERT_TRUE (startAndWait());
        ASSERT_EQ (device->getCurrentSampleRate(), (double) deviceRate);
        // Checks the position after each callback, not just at the end, so a drift shows up at the
        // callback where it begins. The last callback is kept for below, where its audio is needed
        // as well.
        for (juce::int64 k = 1; k < callbacks; ++k)
        {
            runBlocksPaced (*device, 1);
            ASSERT_EQ (engine->getPlayPosition(), exactPosition (k)) << "callback " << k;
        }
        // Cleared here so that the capture holds exactly the last block before the pause, whose
        // final sample is read further down.
        device->clearCapturedOutput();
        runBlocksPaced (*device, 1);
        ASSERT_EQ (engine->getPlayPosition(), exactPosition (callbacks));
        const auto beforePause = device->getCapturedOutput();
        ASSERT_EQ (beforePause.getNumSamples(), c.deviceBlockSize);

        // Pause, then play: the audio goes on where it stopped, without playing any of it again.
        engine->stopPlayback();
        EXPECT_EQ (file->getPlayHead(), exactPosition (callbacks));
        device->clearCapturedOutput();
        ASSERT_TRUE (startAndWait());
        device->runBlocks (1);
        const auto afterPause = device->getCapturedOutput();
        ASSERT_GT (afterPause.getNumSamples(), 0);
        engine->stopPlayback();

        // A device frame lasts 0.91875 document frames in the first case and about 1.088 in the
        // second. One such step after the last sample before the pause is the time at which the
        // audio should go on.
        const double framesPerDeviceFrame = c.documentRate / (double) deviceRate;
        const double nextTime = rampTime (beforePause.getSample (0, c.deviceBlockSize - 1)) + framesPerDeviceFrame;
        // Positive when audio is heard twice, negative when some is missing. A start begins on a
        // whole document frame, so the fraction the pause cut off may be repeated: in the second
        // case the exact position is 5758693.88, playback resumes at 5758693, and about 0.88
        // frames are played again. Hence the limit of one frame, with a small tolerance below zero
        // for the interpolation.
        const double repeated = nextTime - rampTime (afterPause.getSample (0, 0));
        EXPECT_GE (repeated, -0.01) << "frames skipped at the pause";
        EXPECT_LT (repeated, 1.0) << "frames played again after the pause";
        engine->closeFile (file, VAudioEngineObserver::closeAllWithoutSaving);
    }
}

// The play position may equal the document's length, while the play head stops at the last frame.
// A start from there has nothing left to play and must not let that last frame sound.
TEST_F (TransportTest, PlayAtTheEndPlaysNothingAndReturnsToTheStart)
{
    startEngine ("48000");
    auto* file = openDocument (48000.0, 10000);
    ASSERT_NE (file, nullptr);
    // The silence checked below proves something only if the last frame would be audible when
    // played.
    ASSERT_NE (testSample (0, 9999), 0.0f);
    TransportRecorder recorder;

    engine->setPlayPosition (10000);
    ASSERT_EQ (file->getPlayHead(), 9999);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("playHead") > 0; }));
    // Drops the notice caused by setPlayPosition(), so the one awaited below must come from the
    // return to the start.
    recorder.calls.clear();
    engine->togglePlayback();
    // Waits for the start request to be settled either way. Waiting for isPlaying() could miss it,
    // because this start may end without playback coming on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isStartPending(); }));
    device->runBlocks (4);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying() && file->getPlayHead() == 0 && recorder.count ("playHead") > 0; }));
    EXPECT_EQ (engine->getPlayPosition(), 0);

    const auto captured = device->getCapturedOutput();
    ASSERT_EQ (captured.getNumSamples(), 4 * blockSize);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (captured.findMinMax (c, 0, captured.getNumSamples()), juce::Range<float>()) << "channel " << c;

    // From the start it plays again, its first frame first.
    device->clearCapturedOutput();
    ASSERT_TRUE (startAndWait());
    device->runBlocks (1);
    // The device runs at the document's rate, so nothing is converted and the samples must match
    // exactly.
    EXPECT_EQ (device->getCapturedOutput().getSample (0, 0), testSample (0, 0));
    engine->stopPlayback();
}

// The disk thread claimed a prepared start and then switched playback on: a stop in between found
// neither a start to cancel nor playback to stop, and playback came on after the user stopped it.
// The stop comes exactly there; the disk thread goes on once the stop has ended or waits for it.
TEST_F (TransportTest, AStopAsTheStartSwitchesPlaybackOnStopsIt)
{
    startEngine ("48000");
    auto* file = openDocument (48000.0, 20000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    // The hook has to tell whether the test's own thread is blocked, so it gets that thread's
    // kernel id from here.
    const auto stoppingThread = currentKernelThreadId();
    // Atomic because the hook reads and writes them on the disk thread while the test's thread
    // does the same.
    std::atomic<bool> claimed { false }, stopping { false }, stopped { false };
    VAudioEngineTestSeam::setStartClaimedHook (*engine, [&]
    {
        claimed = true;
        // Holds the disk thread until the stop has returned or is blocked waiting for that very
        // thread. Without the second condition the two would wait for each other for good. It also
        // needs `stopping`, because the test's thread may well be asleep earlier, while it is
        // still pumping messages.
        while (! stopped.load() && ! (stopping.load() && isKernelThreadAsleep (stoppingThread)))
            std::this_thread::yield();
    });
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return claimed.load(); }));
    stopping = true;
    engine->stopPlayback();
    stopped = true;
    // The start announces itself once playing is on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("playbackState") > 0; }));
    // The hook refers to local variables and would hold the start further down as well, so it is
    // removed once its one start is over.
    VAudioEngineTestSeam::setStartClaimedHook (*engine, {});

    EXPECT_FALSE (engine->isPlaying());
    EXPECT_FALSE (engine->isStartPending());
    // Four blocks of pure silence show that the start left nothing playing, beyond what the
    // engine's flags say.
    device->runBlocks (4);
    const auto captured = device->getCapturedOutput();
    for (int c = 0; c < captured.getNumChannels(); ++c)
        EXPECT_EQ (captured.findMinMax (c, 0, captured.getNumSamples()), juce::Range<float>()) << "channel " << c;

    // The next start plays.
    ASSERT_TRUE (startAndWait());
    engine->stopPlayback();
}

TEST_F (TransportTest, ConvertedOutputIsTheDocumentConvertedInOnePassWhateverTheBlockSize)
{
    // 32 frames of a 48000 Hz device are 29.4 frames of the document: its staging of 32 frames
    // was once passed through unconverted. Played from a frame inside the document, the first
    // frame heard is that frame.
    constexpr int from = 1234;
    // At 48000 Hz these sizes take 29.4, about 26.6 and about 938 document frames per callback, so
    // block borders fall on different fractions of a frame in each run.
    for (const int size : { 32, 29, 1021 })
    {
        SCOPED_TRACE (size);
        VAudioEngine::deleteInstance();
        startEngine ("48000", size);
        auto* file = openDocument (44100.0, 20000);
        ASSERT_NE (file, nullptr);
        engine->setPlayPosition (from);
        ASSERT_TRUE (startAndWait());
        ASSERT_EQ (device->getCurrentBufferSizeSamples(), size);
        // Whole blocks only: 468 * 32 = 14976, 517 * 29 = 14993 and 14 * 1021 = 14294 device
        // frames. The longest run uses about 13775 document frames, so from frame 1234 it ends
        // well before frame 20000.
        runBlocksPaced (*device, 15000 / size);
        engine->stopPlayback();

        const auto captured = device->getCapturedOutput();
        const auto whole = decodeWav (folder["signal.wav"]);
        // A view into `whole` that starts at frame 1234, without a copy, so `whole` has to outlive
        // it. The constructor takes non-const pointers, hence the cast, but the view itself is
        // const and is only read.
        const juce::AudioBuffer<float> document (const_cast<float* const*> (whole.getArrayOfReadPointers()), 2, from,
                                                 whole.getNumSamples() - from);
        // The reference conversion starts at the same frame as playback did. Converting the whole
        // document and skipping ahead would put the output frames at other fractions, and the two
        // could not be compared sample by sample.
        const auto expected = convertInOnePass (document, 44100.0, 48000.0, captured.getNumSamples());
        ASSERT_EQ (captured.getNumSamples(), 15000 / size * size);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (captured.getSample (c, 0), document.getSample (c, 0)) << "the first frame played is the one played from";
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < captured.getNumSamples(); ++i)
                ASSERT_NEAR (captured.getSample (c, i), expected.getSample (c, i), 1e-5f) << "channel " << c << " frame " << i;
    }
}

TEST_F (TransportTest, OutputEqualsTheDocumentAcrossDiskBuffersAndAmplificationInTheChainIsHeard)
{
    startEngine ("44100");
    const int numFrames = 7 * 44100 + 123;   // three disk buffers, the last partly filled
    auto* file = openDocument (44100.0, numFrames);
    ASSERT_NE (file, nullptr);

    auto* amplification = new VAmplification();
    VAudioProcessor::Ptr processor (new VAudioProcessor (amplification, "com.quellmooraudio.processor.Amplification"));
    // Parameters are set as a fraction of the full range. Both values fit dB = 78 * value - 60: 66
    // - 60 = +6 and 54 - 60 = -6.
    amplification->setParameter (0, 66.0f / 78.0f);   // +6 dB on the left
    amplification->setParameter (1, 54.0f / 78.0f);   // -6 dB on the right
    engine->getMainTrack()->addProcessor (processor);

    ASSERT_TRUE (startAndWait());
    EXPECT_EQ (amplification->getSampleRate(), 44100.0);
    // The expected samples are multiplied by the processor's own gains, which allows an exact
    // comparison. The loose limits check that the parameters arrived at all: +6 dB is about 2.0
    // and -6 dB about 0.5.
    const float gains[] = { amplification->getGain (0), amplification->getGain (1) };
    EXPECT_GT (gains[0], 1.5f);
    EXPECT_LT (gains[1], 0.75f);

    // 308823 / 512 rounds down to 603, and the two further blocks cover the rest: 605 * 512 =
    // 309760 frames, enough to reach the end and stop there.
    runBlocksPaced (*device, numFrames / blockSize + 2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));

    const auto captured = device->getCapturedOutput();
    ASSERT_GE (captured.getNumSamples(), numFrames);
    // Without a selection the preview gate leaves the document's last frame alone.
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < numFrames - 1; ++i)
            ASSERT_EQ (captured.getSample (c, i), testSample (c, i) * gains[c]) << "channel " << c << " frame " << i;
        EXPECT_EQ (captured.getSample (c, numFrames - 1), testSample (c, numFrames - 1));
    }
}

// A callback may be longer than the loop, so the position can pass the loop's end several times
// within one block and still has to come out inside the selection.
TEST_F (TransportTest, LoopingKeepsThePositionInsideTheSelectionEvenWhenShorterThanACallback)
{
    startEngine ("48000");
    auto* file = openDocument (44100.0, 10000);
    ASSERT_NE (file, nullptr);

    file->setSelection ({ 1000, 2000 });
    engine->setLooping (true);
    EXPECT_TRUE (engine->isLooping());
    // While looping, a position outside the selection is not kept: 5000 reads back as 0, whereas
    // 1500, inside it, stays.
    engine->setPlayPosition (5000);
    EXPECT_EQ (engine->getPlayPosition(), 0);
    engine->setPlayPosition (1500);
    EXPECT_EQ (engine->getPlayPosition(), 1500);

    // A loop of 100 frames with 470 frames per callback.
    engine->setLooping (false);
    file->setSelection ({ 1000, 1100 });
    engine->setPlayPosition (1000);
    engine->setLooping (true);
    ASSERT_TRUE (startAndWait());
    // 470.4 frames per callback, the fraction carried from one callback to the next.
    juce::int64 expected = 1000, played = 0;
    for (int i = 0; i < 20; ++i)
    {
        device->runBlocks (1);
        // The difference of two rounded totals, not a rounded step: 470, 470, then 1411 - 940 =
        // 471. That is how the fraction of 0.4 is carried along.
        const auto step = (played + blockSize) * 44100 / 48000 - played * 44100 / 48000;
        played += blockSize;
        // A step is longer than the loop, so the end is passed in each callback and the remainder
        // counts from the loop's start: 1000 + 470 is 370 past 1100, which leaves 1070. The next
        // step goes to 1540, 440 past the end, and leaves 1040.
        expected = 1000 + (expected + step - 1100) % 100;
        ASSERT_EQ (engine->getPlayPosition(), expected) << "callback " << i;
    }
    EXPECT_TRUE (engine->isPlaying());
    engine->stopPlayback();
}

TEST_F (TransportTest, RecordingTwoBlocksInsertsThemAtTheRecordPositionAsOneUndoableEntryWithLivePeaks)
{
    startEngine ("44100", 300);   // 441 callbacks fill one 3-second block exactly
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;
    const auto original = readAll (*file);
    const int entriesBefore = file->getNumHistoryEntries();

    engine->setPlayPosition (500);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    EXPECT_TRUE (engine->isRecording());
    // At the start of a recording the total length grows by three seconds of frames at the
    // device's rate, the length of one record buffer, before any audio has arrived.
    EXPECT_EQ (engine->getTotalLength(), 1000 + 3 * 44100);
    auto* action = file->getRecording();
    ASSERT_NE (action, nullptr);
    // The history entry exists from the start of the recording. The same count is checked after
    // the stop, so both blocks must have gone into this one entry.
    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore + 1);

    // Before any block is written the live peaks continue the document at the record position.
    device->runBlocks (11);   // 3300 frames reach the record buffer and the live peaks: 33 entries
    {
        // One peak entry covers 100 frames: 10 entries for the document's 1000 frames and 33 for
        // the 3300 recorded so far. The record position 500 is entry 5, which is where the live
        // entries begin.
        EXPECT_EQ (file->getNumPeaks(), 10 + 33);
        VPeak peaks[30];
        ASSERT_EQ (file->readPeaks (5, 1, peaks, 30), 30);
        for (int entry = 0; entry < 30; ++entry)
        {
            float low = 1.0f, high = -1.0f;
            for (int k = 0; k < 100; ++k)
            {
                low = juce::jmin (low, testInput (1, entry * 100 + k));
                high = juce::jmax (high, testInput (1, entry * 100 + k));
            }
            ASSERT_EQ (peaks[entry].minimum, low) << entry;
            ASSERT_EQ (peaks[entry].maximum, high) << entry;
        }
    }

    runBlocksPaced (*device, 882 - 11);   // two full blocks: 264600 frames, nothing more
    // Waits until the disk thread has written both blocks, so the stop finds an empty buffer. The
    // count after the stop must still be 2: a take that ends exactly on a buffer's border adds no
    // empty third block.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return action->getNumBlocksWritten() == 2; }));
    engine->toggleRecording();
    EXPECT_FALSE (engine->isRecording());
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (action->getNumBlocksWritten(), 2);
    EXPECT_EQ (file->getRecording(), nullptr);

    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore + 1);
    ASSERT_EQ (file->getLength(), 1000 + 264600);
    {
        // The recording's cache grew while shown; its peaks take in both blocks.
        ASSERT_EQ (file->getNumPeaks(), 2656);
        // A block of 132300 frames has 1323 entries, so these are the first and the last entry of
        // each block, where a wrong offset between the two would show.
        for (const int entry : { 0, 1322, 1323, 2645 })
        {
            float low = 1.0f, high = -1.0f;
            for (int k = 0; k < 100; ++k)
            {
                low = juce::jmin (low, testInput (0, entry * 100 + k));
                high = juce::jmax (high, testInput (0, entry * 100 + k));
            }
            VPeak peak[1];
            ASSERT_EQ (file->readPeaks (5 + entry, 0, peak, 1), 1);
            EXPECT_EQ (peak[0], (VPeak { low, high })) << entry;
        }
    }
    const auto after = readAll (*file);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (after.getSample (c, i), original.getSample (c, i));
        for (int i = 0; i < 264600; ++i)
            ASSERT_EQ (after.getSample (c, 500 + i), testInput (c, i)) << "recorded frame " << i;
        // The second half of the original document now lies behind the take: its frame 500 is
        // found at 264600 + 500.
        for (int i = 500; i < 1000; ++i)
            ASSERT_EQ (after.getSample (c, 264600 + i), original.getSample (c, i));
    }

    ASSERT_TRUE (file->undo());
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getLength(), 1000);
    const auto undone = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (undone.getSample (c, i), original.getSample (c, i));

    // Lets late notices arrive before counting: recording on and recording off, and none from the
    // undo.
    pumpMessages (20);
    EXPECT_EQ (recorder.count ("recordState"), 2);
}

TEST_F (TransportTest, RecordingTakesOnlyTheInputsTheUserChoseAndLeavesTheChoiceAsItWas)
{
    // One of two inputs unchecked: a stereo document records the other one in both channels, also
    // when the device turns the unchecked input on by itself, as a sound server does for a port
    // that another program connects, and when the start then reopens the device at the document's
    // rate.
    struct Case
    {
        int uncheckedInput;
        bool turnedOnAtTheDevice;
        const char* deviceRates;
    };
    // Between them the cases uncheck either input, let the device switch the unchecked one on
    // again, and force a reopening: the last device opens at 44100 Hz and has to change to the
    // document's 48000.
    for (const auto& c : { Case { 1, false, "48000" }, Case { 0, false, "48000" }, Case { 1, true, "48000" },
                           Case { 1, true, "44100,48000" } })
    {
        SCOPED_TRACE (juce::String (c.uncheckedInput) + (c.turnedOnAtTheDevice ? " turned on at the device, " : ", ")
                      + c.deviceRates);
        VAudioEngine::deleteInstance();
        startEngine (c.deviceRates);
        auto* file = openDocument (48000.0, 1000);
        ASSERT_NE (file, nullptr);
        auto& manager = engine->getDeviceManager();

        auto setup = manager.getAudioDeviceSetup();
        // With the default flag left on, the device manager would pick the channels itself and
        // ignore the bits set here.
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clearBit (c.uncheckedInput);
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        // Applying a setup may make the manager open another device, so the pointer is fetched
        // again.
        device = dynamic_cast<VTestAudioDevice*> (manager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getActiveInputChannels().toInteger(), setup.inputChannels.toInteger());
        if (c.turnedOnAtTheDevice)
        {
            juce::BigInteger both;
            both.setRange (0, 2, true);
            device->changeActiveInputsExternally (both);
            // From here on the manager's own setup says both inputs, value 3, and no longer shows
            // what the user chose. The recording has to get the choice from elsewhere.
            ASSERT_EQ (manager.getAudioDeviceSetup().inputChannels.toInteger(), 3) << "the manager follows the device";
        }
        // Only a device that isn't at 48000 Hz has to be reopened for this document. The check
        // after it ties that to the case offering two rates, so the case cannot quietly stop
        // testing the reopening.
        const bool reopens = device->getCurrentSampleRate() != 48000.0;
        ASSERT_EQ (reopens, juce::String (c.deviceRates).contains (",")) << device->getCurrentSampleRate();

        engine->setPlayPosition (0);
        engine->toggleRecording();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        ASSERT_EQ (device, manager.getCurrentAudioDevice());
        if (reopens)
            EXPECT_EQ (device->getActiveInputChannels().toInteger(), setup.inputChannels.toInteger()) << "reopened with other inputs than chosen";
        runBlocksPaced (*device, 10);
        engine->toggleRecording();

        // With two inputs, 1 minus the unchecked one is the other. Both channels of the take are
        // compared with this single input.
        const int kept = 1 - c.uncheckedInput;
        ASSERT_EQ (file->getLength(), 1000 + 10 * blockSize);
        const auto after = readAll (*file);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 10 * blockSize; ++i)
                ASSERT_EQ (after.getSample (channel, i), testInput (kept, i)) << "channel " << channel << " frame " << i;

        // The choice is as the user left it, for the preferences and for the next start.
        const auto chosen = VDeviceChoice::getChosenSetup (manager).inputChannels;
        EXPECT_FALSE (chosen[c.uncheckedInput]);
        EXPECT_TRUE (chosen[kept]);
        engine->closeFile (file, VAudioEngineObserver::closeAllWithoutSaving);
    }
}

// A stop may come while the disk thread is still busy with a full buffer. The partly filled buffer
// must then be written after the full one, or the take would hold its parts in the wrong order.
TEST_F (TransportTest, SwitchingRecordingOffWhileABlockIsWrittenKeepsTheRecordedOrder)
{
    startEngine ("44100", 300);
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);

    engine->setPlayPosition (0);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    // Stops one block short of the second full buffer: 882 * 300 frames would fill it. The next 19
    // blocks then run without a wait in the test, so that the stop can meet the write.
    runBlocksPaced (*device, 881);
    device->runBlocks (19);   // the second switch, then 18 blocks more: 5400 frames after it
    engine->toggleRecording();   // at once: the disk thread may still be writing the full block

    // Two full buffers of 3 * 44100 = 132300 frames and the 18 blocks after the switch, 270000
    // frames in all, the same as 900 callbacks of 300.
    const int recorded = 2 * 132300 + 5400;
    ASSERT_EQ (file->getLength(), 1000 + recorded);
    const auto after = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < recorded; ++i)
            ASSERT_EQ (after.getSample (c, i), testInput (c, i)) << "recorded frame " << i;
}

TEST_F (TransportTest, ChainIsPreparedAtTheDocumentRateWhileRecording)
{
    startEngine ("48000");
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);
    auto* amplification = new VAmplification();
    engine->getMainTrack()->addProcessor (new VAudioProcessor (amplification, "com.quellmooraudio.processor.Amplification"));

    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    // Processors work on the document's side of the conversion, so they are prepared at 44100
    // although the device runs at 48000. The block size they are given is still the device's.
    EXPECT_EQ (amplification->getSampleRate(), 44100.0);
    EXPECT_EQ (amplification->getBlockSize(), blockSize);
    EXPECT_EQ (engine->getTotalLength(), 1000 + 3 * 48000);
    engine->toggleRecording();
}

TEST_F (TransportTest, RecordingDoesNotStartWhilePlayingAndStopCancelsAStartBeingPrepared)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 44100);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    ASSERT_TRUE (startAndWait());
    // A record request during playback is refused, but it still sends one recordState notice,
    // which the count below expects.
    engine->toggleRecording();
    EXPECT_FALSE (engine->isRecording());
    engine->stopPlayback();
    pumpMessages (30);
    EXPECT_EQ (recorder.count ("recordState"), 1);

    // A stop right after the start, before the disk thread has switched playback on.
    engine->startPlayback();
    // Either answer is right: the disk thread may already have switched playback on by the time
    // this line runs.
    EXPECT_TRUE (engine->isStartPending() || engine->isPlaying());
    engine->stopPlayback();
    // Gives the disk thread ample time to bring up a start that the stop failed to cancel.
    pumpMessages (200);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_FALSE (engine->isStartPending());
}

TEST_F (TransportTest, StartWithoutDeviceOrChannelsShowsTheErrorAndRollsBackARecording)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;
    auto& manager = engine->getDeviceManager();

    // No active channel at all.
    auto setup = manager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.outputChannels.clear();
    // The manager returns an error text, so an empty string means it accepted a setup without any
    // channels.
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    engine->startPlayback();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.getBoxes().size() == 1; }));
    EXPECT_EQ (recorder.getBoxes()[0],
               "2|Error|No audio input or output channels selected. Please go to preference window.");
    EXPECT_FALSE (engine->isPlaying());

    // No device: the recording that could not start is rolled back and announced as such.
    manager.closeAudioDevice();
    engine->toggleRecording();
    // Waits for the box and for the end of recording together, because the failure is reported
    // from the attempt to start, after toggleRecording() has already returned.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.getBoxes().size() == 2 && ! engine->isRecording(); }));
    EXPECT_EQ (recorder.getBoxes()[1], "2|Error|No audio interface selected. Please go to preference window.");
    pumpMessages (30);
    EXPECT_FALSE (engine->isPlaying());
    // Recording was announced as on and then as off, while playback was never announced, since it
    // never came on.
    EXPECT_EQ (recorder.count ("recordState"), 2);
    EXPECT_EQ (recorder.count ("playbackState"), 0);
    EXPECT_EQ (file->getRecording(), nullptr);

    // With the engine's own handler (a batch), the same failure is collected and opens no box.
    juce::CriticalSection lock;
    juce::StringArray collected;
    // The handler may be called on another thread than the test's, so the list is locked wherever
    // it is touched. It also refers to local variables and has to be removed before they go out of
    // scope.
    engine->setErrorHandler ([&] (const juce::String& title, const juce::String& message) {
        const juce::ScopedLock sl (lock);
        collected.add (title + "|" + message);
    });
    engine->startPlayback();
    EXPECT_TRUE (pumpMessagesUntil ([&] { const juce::ScopedLock sl (lock); return collected.size() == 1; }));
    pumpMessages (30);
    {
        const juce::ScopedLock sl (lock);
        EXPECT_EQ (collected.joinIntoString (";"), "Error|No audio interface selected. Please go to preference window.");
    }
    EXPECT_EQ (recorder.getBoxes().size(), 2);
    engine->setErrorHandler (nullptr);
}

// The device runs on its own thread while another thread holds the document's lock. If the
// callback needed that lock, the blocks would not finish before the lock is released, and the wait
// below would time out instead of hanging the test.
TEST_F (TransportTest, CallbackNeverWaitsForTheDocumentLockWhileLoopingASelection)
{
    startEngine ("48000");
    auto* file = openDocument (44100.0, 20000);
    ASSERT_NE (file, nullptr);
    file->setSelection ({ 1000, 5000 });
    engine->setPlayPosition (1000);
    engine->setLooping (true);
    ASSERT_TRUE (startAndWait());
    device->clearCapturedOutput();

    // Another thread holds the document's lock, as a clip-map rebuild does, while the device runs.
    juce::WaitableEvent locked, release, blocksDone;
    std::thread holder ([&] {
        const juce::ScopedLock sl (file->getStateLock());
        locked.signal();
        release.wait (-1);
    });
    ASSERT_TRUE (locked.wait (5000));
    constexpr int numBlocks = 20;
    std::thread clock ([&] {
        device->runBlocks (numBlocks);
        blocksDone.signal();
    });
    const bool finishedWhileLocked = blocksDone.wait (10000);
    // The lock is released and both threads are joined before the result is checked. An assertion
    // that returned earlier would destroy running std::threads, which ends the whole process.
    release.signal();
    holder.join();
    clock.join();
    ASSERT_TRUE (finishedWhileLocked) << "the audio callback waited for the document's lock";

    juce::int64 expected = 1000;
    for (juce::int64 i = 0; i < numBlocks; ++i)
    {
        const auto step = (i + 1) * blockSize * 44100 / 48000 - i * blockSize * 44100 / 48000;   // 470 or 471
        // Reaching 5000 already counts as passing the end, since the selection's end is exclusive.
        // Twenty blocks advance 9408 frames, twice round the loop of 4000 and 1408 further, so the
        // position ends at 2408.
        expected = expected + step >= 5000 ? 1000 + (expected + step - 5000) % 4000 : expected + step;
    }
    EXPECT_EQ (engine->getPlayPosition(), expected);
    const auto captured = device->getCapturedOutput();
    ASSERT_GE (captured.getNumSamples(), numBlocks * blockSize);
    // Not waiting isn't enough: a callback that gave up on the lock and played silence would also
    // finish in time. So each block must contain sound.
    for (int b = 0; b < numBlocks; ++b)
        EXPECT_GT (captured.getMagnitude (0, b * blockSize, blockSize), 0.0f) << "silent block " << b;
    engine->stopPlayback();
}

namespace
{
/** An edit that fails at once, or runs until it is told to stop, without touching the audio. */
class ScriptedEdit : public VAction
{
public:
    ScriptedEdit (VAudioFile* owner, bool shouldFail) : VAction (owner, "Scripted Edit"), failing (shouldFail) {}

protected:
    void run() override
    {
        if (failing)
        {
            fail ("The edit failed.");
            return;
        }
        // Tells the test that the edit is really running. Cancelled before that, it might never
        // have begun, which would be a different case.
        started.signal();
        // Ends through cancellation alone, so the test decides when.
        while (! shouldExit())
            juce::Thread::sleep (1);
    }

public:
    juce::WaitableEvent started;

private:
    const bool failing;
};
} // namespace

TEST_F (TransportTest, PlaybackResumesAfterEveryActionThatStoppedIt)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 44100);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;   // takes the failure's message box
    file->setSelection ({ 100, 2000 });
    const int entriesBefore = file->getNumHistoryEntries();

    const std::pair<const char*, std::function<void()>> cases[] = {
        { "copy", [&] { EXPECT_TRUE (engine->copy()); } },
        { "failed edit", [&] { file->addAction (std::unique_ptr<VAction> (new ScriptedEdit (file, true))); } },
        { "stopped edit", [&] {
              auto edit = std::make_unique<ScriptedEdit> (file, false);
              // Taken before the pointer is moved away. The reference stays good for the wait
              // below because the edit keeps running, and so exists, until it is cancelled.
              auto& started = edit->started;
              file->addAction (std::move (edit));
              EXPECT_TRUE (started.wait (5000));
              file->cancelAllActions();
          } },
    };
    for (const auto& [name, queueAction] : cases)
    {
        ASSERT_TRUE (startAndWait()) << name;
        queueAction();
        EXPECT_TRUE (waitForActions (*file)) << name;
        // Nobody asks for a start here: playback that was on before the action has to come back by
        // itself, whether the action succeeded, failed or was cancelled.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); })) << name << " left playback stopped";
        engine->stopPlayback();
        // Waits for the stop to be complete, so that the next case's start isn't mistaken for a
        // leftover of this one.
        pumpMessagesUntil ([&] { return ! engine->isPlaying() && ! engine->isStartPending(); });
    }
    // Copying changes nothing, and a failed or cancelled edit must not stay in the history either.
    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore);
    engine->clearClipboard();
}

// Each edit makes the document shorter with the play position at its end (">|" or a take's end);
// afterwards the position is inside the document, and playback starts there, with its frame.
TEST_F (TransportTest, EveryEditThatShortensTheDocumentKeepsThePlayPositionInsideIt)
{
    startEngine ("44100");
    constexpr int numFrames = 44100;
    const auto toEnd = [this] (VAudioFile& file) { engine->setPlayPosition (file.getLength()); };
    const auto timeAndPitch = [] (float timeRatio)
    {
        auto* vocoder = new VPhaseVocoder();
        // A ratio of 0.5 halves the tempo and doubles the length, 44100 to 88200 frames. A ratio
        // of 2 leaves 22050.
        vocoder->setParameterValue (0, timeRatio, false);
        return VAudioProcessor::Ptr (new VAudioProcessor (vocoder, "com.quellmooraudio.processor.PhaseVocoder"));
    };

    struct Case
    {
        const char* name;
        std::function<void (VAudioFile&)> shorten;
        juce::int64 lengthAfter;
    };
    const Case cases[] = {
        { "undo of a take at the end", [&] (VAudioFile& file) {
              toEnd (file);
              engine->toggleRecording();
              ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
              runBlocksPaced (*device, 20);
              engine->toggleRecording();
              ASSERT_EQ (file.getLength(), numFrames + 20 * blockSize);
              ASSERT_EQ (engine->getPlayPosition(), file.getLength());
              EXPECT_TRUE (file.undo());
          }, numFrames },
        { "undo of a paste at the end", [&] (VAudioFile& file) {
              file.setSelection ({ 0, 4410 });
              ASSERT_TRUE (engine->copy());
              ASSERT_TRUE (waitForActions (file));
              // An empty selection makes the paste insert at the play position instead of
              // replacing the frames just copied, so the length grows by the full 4410.
              file.setSelection ({ 0, 0 });
              toEnd (file);
              ASSERT_TRUE (engine->paste());
              ASSERT_TRUE (waitForActions (file));
              ASSERT_EQ (file.getLength(), numFrames + 4410);
              // Puts the position at the end of the longer document, so that the undo takes away
              // the frames it stands behind.
              toEnd (file);
              EXPECT_TRUE (file.undo());
              engine->clearClipboard();
          }, numFrames },
        { "delete at the end", [&] (VAudioFile& file) {
              file.setSelection ({ numFrames - 4410, numFrames });
              toEnd (file);
              file.removeRange (file.getSelection());
          }, numFrames - 4410 },
        { "undo of a slower tempo", [&] (VAudioFile& file) {
              const auto slower = timeAndPitch (0.5f);
              file.process (slower.get(), { 0, numFrames });
              ASSERT_TRUE (waitForActions (file, 120000));
              ASSERT_EQ (file.getLength(), 2 * numFrames);
              toEnd (file);
              EXPECT_TRUE (file.undo());
          }, numFrames },
        { "a faster tempo", [&] (VAudioFile& file) {
              const auto faster = timeAndPitch (2.0f);
              // Moves the position before processing, so the document shrinks under it. The shared
              // code below waits for the action to finish.
              toEnd (file);
              file.process (faster.get(), { 0, numFrames });
          }, numFrames / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* file = openDocument (44100.0, numFrames);
        ASSERT_NE (file, nullptr);
        c.shorten (*file);
        ASSERT_TRUE (waitForActions (*file, 120000));
        // Lets whatever the edit posted to the message thread take effect before the position is
        // read.
        ASSERT_TRUE (deliverPostedMessages());
        const auto length = file->getLength();
        ASSERT_EQ (length, c.lengthAfter);
        EXPECT_GE (file->getPlayHead(), 0);
        // The play head has to be on an existing frame, so it stays below the length. The play
        // position may equal the length, which means the end.
        EXPECT_LT (file->getPlayHead(), length);
        EXPECT_GE (engine->getPlayPosition(), 0);
        EXPECT_LE (engine->getPlayPosition(), length) << "the position stays past the end of a " << length << "-frame document";

        // Playback goes on from the position: its first frame is the document's frame there. At
        // the end nothing is left to play, and a start returns to the document's start.
        auto from = engine->getPlayPosition();
        // Standing on the last frame counts as being at the end too. Such a start is turned down
        // at once, without becoming pending, and moves the position to 0, from where the next one
        // plays.
        if (from >= length - 1)
        {
            engine->startPlayback();
            EXPECT_FALSE (engine->isStartPending());
            EXPECT_EQ (engine->getPlayPosition(), 0);
            from = 0;
        }
        const auto audio = readAll (*file);
        device->clearCapturedOutput();
        ASSERT_TRUE (startAndWait());
        runBlocksPaced (*device, 1);
        const auto captured = device->getCapturedOutput();
        ASSERT_GT (captured.getNumSamples(), 0);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (captured.getSample (c, 0), audio.getSample (c, (int) from)) << "channel " << c;
        engine->stopPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying() && ! engine->isStartPending(); }));
        engine->closeFile (file, VAudioEngineObserver::closeAllWithoutSaving);
    }
}

// Starting a recording adds its history entry right away, so a take that got no audio has to
// remove it again and leave the document unmodified.
TEST_F (TransportTest, RecordingEndedBeforeAnyAudioLeavesNoHistoryEntry)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);
    const int entriesBefore = file->getNumHistoryEntries();
    const int indexBefore = file->getHistoryIndex();

    // Cancelled while its start is prepared, and ended once started but before any audio came.
    for (const bool waitForStart : { false, true })
    {
        engine->toggleRecording();
        if (waitForStart)
            ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        engine->toggleRecording();
        // The first round ends the recording while its start may still be in preparation, so the
        // checks wait until that has been dropped.
        pumpMessagesUntil ([&] { return ! engine->isStartPending(); });
        pumpMessages (50);
        EXPECT_FALSE (engine->isRecording());
        EXPECT_EQ (file->getRecording(), nullptr) << waitForStart;
        EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore) << waitForStart;
        EXPECT_EQ (file->getHistoryIndex(), indexBefore) << waitForStart;
        EXPECT_FALSE (file->isModified()) << waitForStart;
        EXPECT_EQ (file->getLength(), 1000);
    }
}

TEST_F (TransportTest, ADeviceThatClosesUnderTheEngineEndsTheRecordingWithItsBlocksAndOpensAgain)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 1000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    engine->setPlayPosition (0);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    // 300 * 512 = 153600 frames: one full buffer of 132300 and 21300 in the second. The loss of
    // the device must therefore save a partly filled buffer as well.
    runBlocksPaced (*device, 300);   // past the first 3-second buffer
    device->close();                 // as a sound server that stops
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying() && file->getRecording() == nullptr; }));
    // The disk thread announces the stop after it has ended both: wait for the announcements, then
    // deliver whatever else was posted until then.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("recordState") >= 2 && recorder.count ("playbackState") >= 2; }))
        << recorder.calls.joinIntoString (",");
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (recorder.count ("recordState"), 2);     // on, and off as a stop by the user
    EXPECT_EQ (recorder.count ("playbackState"), 2);

    const auto recorded = (int) (file->getLength() - 1000);
    EXPECT_EQ (recorded, 300 * blockSize);   // every block delivered, the last one included
    const auto after = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < recorded; ++i)
            ASSERT_EQ (after.getSample (c, i), testInput (c, i)) << "recorded frame " << i;

    // The next play request opens a device of the same setup again.
    engine->setPlayPosition (0);
    ASSERT_TRUE (startAndWait());
    // Opening again may have created a new device, so the old pointer is not used from here on.
    auto* reopened = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (reopened->isOpen());
    reopened->runBlocks (10);
    // Both rates are 44100, so ten blocks advance the position by exactly 5120 frames from the
    // start.
    EXPECT_EQ (engine->getPlayPosition(), 10 * blockSize);
    engine->stopPlayback();
    // One box says the take ended and is kept; the play request after it says nothing.
    ASSERT_EQ (recorder.getBoxes().size(), 1) << recorder.getBoxes().joinIntoString ("\n");
    EXPECT_TRUE (recorder.getBoxes()[0].endsWith ("|" + VAudioEngine::describeTakeEndedByDeviceLoss (file->getFileName())))
        << recorder.getBoxes()[0];
}

namespace
{
/** Halves every block; its preparation and, when armed, one pass wait until the test lets them go. */
class HeldProcessor : public VActionProcessor
{
public:
    juce::String getName() const override { return "Held"; }
    void setNonRealtime (bool) override {}
    void prepare (double, int, VAudioFile*, juce::AudioPlayHead*) override
    {
        // Signals first and waits after that, so the test knows that the preparation is under way
        // before it runs blocks against it.
        preparing.signal();
        prepareMayEnd.wait (-1);
    }
    void process (juce::AudioBuffer<float>& buffer) override
    {
        // Takes the flag and clears it in one step, so exactly one pass is held and the later ones
        // run through.
        if (holdNextPass.exchange (false))
        {
            passHeld.signal();
            passMayEnd.wait (-1);
        }
        buffer.applyGain (0.5f);
    }
    void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>&) override { input.applyGain (0.5f); }
    bool needsOfflineProcessing() const override { return false; }
    juce::int64 getGeneratedLength() const override { return 0; }
    int getLatencySamples() const override { return 0; }
    void finishOffline (juce::AudioBuffer<float>& output) override { output.setSize (output.getNumChannels(), 0); }

    juce::WaitableEvent preparing, prepareMayEnd, passHeld, passMayEnd;
    // Set by the test's thread and taken by the thread that runs the audio callback, hence atomic.
    std::atomic<bool> holdNextPass { false };
};
} // namespace

TEST_F (TransportTest, ChangingTheChainDuringPlaybackLosesNoBlockAndNeverFreesAProcessorInUse)
{
    startEngine ("44100");
    auto* file = openDocument (44100.0, 4 * 44100);
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (startAndWait());
    device->clearCapturedOutput();
    auto* track = engine->getMainTrack();
    // The test keeps its own reference, because it still uses the events after the chain has let
    // the processor go.
    const juce::ReferenceCountedObjectPtr<HeldProcessor> held (new HeldProcessor());

    // Every block the device runs while the processor prepares plays the document as it was.
    std::thread adder ([&] { track->addProcessor (held.get()); });
    ASSERT_TRUE (held->preparing.wait (5000));
    // These ten blocks run while addProcessor() is still stuck in the preparation. They must
    // neither wait for it nor be lost.
    runBlocksPaced (*device, 10);
    held->prepareMayEnd.signal();
    // Once addProcessor() has returned, the new chain is in use, so the halved blocks begin
    // exactly with the next one.
    adder.join();
    EXPECT_EQ (track->getNumProcessors(), 1);
    // Then every block is processed.
    runBlocksPaced (*device, 10);

    // A removal during a pass over the processor returns only after that pass.
    held->holdNextPass = true;
    std::thread clock ([&] { device->runBlocks (1); });
    ASSERT_TRUE (held->passHeld.wait (5000));
    std::atomic<bool> removed { false };
    std::thread remover ([&] { track->removeProcessor (held.get()); removed = true; });
    // Time enough for a removal that doesn't wait for the running pass to return and set the flag,
    // which the next line would catch.
    juce::Thread::sleep (100);
    EXPECT_FALSE (removed.load()) << "the chain was replaced while the audio thread ran it";
    held->passMayEnd.signal();
    clock.join();
    remover.join();
    EXPECT_EQ (track->getNumProcessors(), 0);
    runBlocksPaced (*device, 5);
    engine->stopPlayback();

    const auto captured = device->getCapturedOutput();
    ASSERT_GE (captured.getNumSamples(), 26 * blockSize);
    for (int i = 0; i < 26 * blockSize; ++i)
    {
        // 10 blocks ran before the processor was in, then 10 and the held one through it, then 5
        // after its removal: 26 in all. Frames 5120 to 10751 are therefore halved, and the rest is
        // the document unchanged. Halving is exact in a float, so the samples are compared for
        // equality.
        const float gain = i < 10 * blockSize || i >= 21 * blockSize ? 1.0f : 0.5f;
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (captured.getSample (c, i), testSample (c, i) * gain) << "channel " << c << " frame " << i;
    }
}
