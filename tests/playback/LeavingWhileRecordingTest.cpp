// Leaving while a take records: closing the recording document, or quitting, ends the take as Stop
// does before anything is asked, so whatever the answer the document or the file written holds the
// original before the play head, the whole take, and the original's rest. The device without
// hardware runs block by block: blocks run while the question is open, and while the save runs,
// would have gone into the take if it still recorded. A document that plays (not records) and is
// saved to close does not play again before it closes.

#include "AudioFixtures.h"
#include "BoxRecorder.h"
#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"
#include "document/engine/VQuitSequence.h"
#include "document/settings/VSettings.h"

#include <cmath>
#include <cstdlib>

using namespace klangorn::test;

namespace
{
using O = VAudioEngineObserver;

constexpr int leavingRate = 44100, leavingBlock = 512;
/** Blocks of the test device in a number of seconds. */
constexpr int blocksIn (double seconds) { return (int) (seconds * leavingRate / leavingBlock); }

/** The device's input, the take: a 1 kHz tone that no step of the originals holds. */
float leavingInput (int, juce::int64 frame)
{
    return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) frame / leavingRate);
}

/** Keeps each save question open, noting the transport and the document as they were when asked. */
struct HeldQuestion : VAudioEngineObserver
{
    HeldQuestion() { VAudioEngine::getInstance()->addObserver (this); }
    ~HeldQuestion() override
    {
        if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
            engine->removeObserver (this);
    }
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override
    {
        asked.add (file);
        recordingWhenAsked.add (VAudioEngine::getInstance()->isRecording());
        lengthWhenAsked.add (file->getLength());
        return O::answerLater;
    }
    void audioEngineSaveAsRequested (VAudioFile* file) override { askedForPath.add (file); }

    juce::Array<VAudioFile*> asked, askedForPath;
    juce::Array<bool> recordingWhenAsked;
    juce::Array<juce::int64> lengthWhenAsked;
};

enum class Leave
{
    closeFile,   // the Files panel's "Close selected file"
    quit         // File > Exit, the window's close button
};

const char* nameOf (Leave way) { return way == Leave::quit ? "quit" : "close"; }

bool isSaving (O::CloseAnswer answer) { return answer == O::saveAndClose || answer == O::saveAll; }

/** The original with the take inserted at a position: what a saved file must hold. */
juce::AudioBuffer<float> withTake (const juce::AudioBuffer<float>& original, int position, juce::int64 firstInputFrame, int takeLength)
{
    juce::AudioBuffer<float> model (original.getNumChannels(), original.getNumSamples() + takeLength);
    for (int c = 0; c < model.getNumChannels(); ++c)
    {
        model.copyFrom (c, 0, original, c, 0, position);
        for (int i = 0; i < takeLength; ++i)
            model.setSample (c, position + i, leavingInput (c, firstInputFrame + i));
        model.copyFrom (c, position + takeLength, original, c, position, original.getNumSamples() - position);
    }
    return model;
}

/** Same length, and every half second within a tenth of the model's energy (a lossy file's error
    is far below that; a piece repeated or moved holds another tone). */
::testing::AssertionResult holdsAudioOf (const juce::AudioBuffer<float>& written, const juce::AudioBuffer<float>& model)
{
    if (written.getNumChannels() != model.getNumChannels() || written.getNumSamples() != model.getNumSamples())
        return ::testing::AssertionFailure() << written.getNumSamples() << " frames written where " << model.getNumSamples()
                                             << " were expected";
    constexpr int window = leavingRate / 2;
    for (int start = 0; start < model.getNumSamples(); start += window)
    {
        const int n = juce::jmin (window, model.getNumSamples() - start);
        if (const auto share = windowErrorShare (written, start, model, start, n, 1.0e-6); share > 0.1)
            return ::testing::AssertionFailure() << "the audio from " << (double) start / leavingRate
                                                 << " s differs: its error is " << share << " of its energy";
    }
    return ::testing::AssertionSuccess();
}

class LeavingWhileRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        deleteEngine();
        ::setenv (VTestAudioDeviceType::environmentVariable, juce::String (leavingRate).toRawUTF8(), 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.bufferSizes = { leavingBlock };
        options.input = leavingInput;
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getCurrentSampleRate(), (double) leavingRate);
        newQuitSequence();
    }

    void TearDown() override
    {
        quit.reset();
        deleteEngine();
        VTestAudioDevice::getDefaultOptions() = {};
        useTestAudioDeviceByDefault();
    }

    /** A quit that has ended stays under way, as the program does: each one gets a sequence. */
    void newQuitSequence()
    {
        quits = 0;
        quit = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
    }

    /** Starts a take at the position and runs blocks into it; the device frame the take starts at. */
    juce::int64 recordAt (juce::int64 position, int numBlocks)
    {
        engine->setPlayPosition (position);
        engine->toggleRecording();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return engine->isPlaying(); }));
        const auto first = device->getNumBlocksRun() * leavingBlock;
        runBlocksPaced (*device, numBlocks);
        return first;
    }

    void requestLeave (Leave way, VAudioFile* file)
    {
        if (way == Leave::quit)
            quit->request();
        else
            engine->closeFile (file, O::noAnswer);
    }

    juce::String said() const { return boxes.said(); }

    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    std::unique_ptr<VQuitSequence> quit;
    int quits = 0;
    /** Boxes would wait for a click: a failed save fails the test through its text. */
    BoxRecorder boxes;
};
} // namespace

// The case as found: a long MP3, whose save runs for several record blocks, left during a take
// and saved. Before, the save ran while the take went on and wrote pieces of the original twice.
TEST_F (LeavingWhileRecording, ALongMp3LeftDuringATakeAndSavedHoldsTheOriginalAroundTheWholeTake)
{
    for (const auto way : { Leave::closeFile, Leave::quit })
    {
        SCOPED_TRACE (nameOf (way));
        // Five minutes of a rising staircase of tones, a step a second: no piece resembles another.
        const auto mp3 = folder[juce::String ("staircase-") + nameOf (way) + ".mp3"];
        ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "aevalsrc=exprs=0.4*sin(2*PI*(200+20*floor(t))*t):s=44100:d=300", "-c:a", "libmp3lame",
                                "-b:a", "192k", mp3.getFullPathName() }));
        auto* file = engine->openFile (mp3.getFullPathName());
        ASSERT_NE (file, nullptr);
        ASSERT_TRUE (waitForActions (*file, 600000));
        ASSERT_EQ (file->getStatus(), statusReady);
        engine->setCurrentFile (file);
        const auto original = readAll (*file);

        const int position = 120 * leavingRate;
        const auto firstInputFrame = recordAt (position, blocksIn (6.0));
        HeldQuestion question;
        requestLeave (way, file);
        ASSERT_EQ (question.asked.size(), 1);
        EXPECT_FALSE (question.recordingWhenAsked[0]);
        const auto takeLength = (int) (question.lengthWhenAsked[0] - original.getNumSamples());
        EXPECT_EQ (takeLength, blocksIn (6.0) * leavingBlock);

        runBlocksPaced (*device, blocksIn (4.0));
        engine->closeFile (file, way == Leave::quit ? O::saveAll : O::saveAndClose);
        runBlocksPaced (*device, blocksIn (4.0));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isOpen (file); }, 600000)) << said();
        EXPECT_EQ (quits, way == Leave::quit ? 1 : 0);
        EXPECT_TRUE (said().isEmpty()) << said();
        EXPECT_TRUE (holdsAudioOf (decodeWithFfmpeg (mp3), withTake (original, position, firstInputFrame, takeLength)));
        newQuitSequence();
    }
}

// The neighbours on a short WAV: every answer by both ways out, and a new document never saved.
TEST_F (LeavingWhileRecording, EveryAnswerFindsTheTakeEndedAndWholeBeforeItIsAsked)
{
    struct Row
    {
        Leave way;
        O::CloseAnswer answer;
        bool untitled;
    };
    const Row rows[] = {
        { Leave::closeFile, O::saveAndClose, false },          { Leave::quit, O::saveAndClose, false },
        { Leave::quit, O::saveAll, false },                    { Leave::closeFile, O::closeWithoutSaving, false },
        { Leave::quit, O::closeAllWithoutSaving, false },      { Leave::closeFile, O::cancel, false },
        { Leave::quit, O::cancel, false },                     { Leave::quit, O::saveAndClose, true },
        { Leave::closeFile, O::saveAndClose, true },           { Leave::quit, O::closeAllWithoutSaving, true },
    };
    const int originalLength = leavingRate, position = leavingRate / 3, takeBlocks = blocksIn (2.0);
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.way)) + ", answer " + juce::String ((int) row.answer)
                      + (row.untitled ? ", never saved" : ""));
        VAudioFile* file = nullptr;
        juce::File wav;
        juce::AudioBuffer<float> original (1, 0);
        if (row.untitled)
        {
            file = engine->newFile ("Untitled", leavingRate, 1);
            ASSERT_NE (file, nullptr);
            ASSERT_TRUE (waitForActions (*file));
        }
        else
        {
            TestDocumentOptions options;
            options.numChannels = 1;
            options.sampleRate = leavingRate;
            options.fileName = "take-" + juce::String (n++) + ".wav";
            file = openTestDocument (folder, originalLength, options);
            wav = folder[options.fileName];
            ASSERT_NE (file, nullptr);
            original = readAll (*file);
        }
        ASSERT_NE (file, nullptr);
        engine->setCurrentFile (file);
        const int at = row.untitled ? 0 : position;
        const auto firstInputFrame = recordAt (at, takeBlocks);
        const auto model = withTake (original, at, firstInputFrame, takeBlocks * leavingBlock);

        HeldQuestion question;
        requestLeave (row.way, file);
        ASSERT_EQ (question.asked.size(), 1);
        EXPECT_FALSE (question.recordingWhenAsked[0]);
        EXPECT_EQ (question.lengthWhenAsked[0], model.getNumSamples());
        runBlocksPaced (*device, blocksIn (1.0));
        engine->closeFile (file, row.answer);
        runBlocksPaced (*device, blocksIn (1.0));
        // Saved and closed, closed as it was, or (cancelled, or asking for a path first) open with the take.
        const bool savedToDisk = isSaving (row.answer) && ! row.untitled;
        const bool closes = savedToDisk || row.answer == O::closeWithoutSaving || row.answer == O::closeAllWithoutSaving;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return closes ? ! engine->isOpen (file) : ! file->hasPendingActions(); })) << said();
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_TRUE (said().isEmpty()) << said();
        EXPECT_EQ (engine->isOpen (file), ! closes);
        EXPECT_EQ (question.askedForPath.size(), isSaving (row.answer) && row.untitled ? 1 : 0);
        EXPECT_EQ (quits, row.way == Leave::quit && closes ? 1 : 0);
        if (! row.untitled)
        {
            const auto onDisk = decodeWav (wav);
            EXPECT_TRUE (holdsAudioOf (onDisk, savedToDisk ? model : original));
            if (savedToDisk)
                for (int i = 0; i < model.getNumSamples(); ++i)
                    ASSERT_NEAR (onDisk.getSample (0, i), model.getSample (0, i), 1.0 / 32768.0) << "frame " << i;
        }
        if (! closes)
        {
            EXPECT_FALSE (engine->isRecording());
            EXPECT_TRUE (sameSamples (readAll (*file), model));
            EXPECT_TRUE (file->isModified());
            ASSERT_TRUE (file->undo());
            ASSERT_TRUE (waitForActions (*file));
            EXPECT_EQ (file->getLength(), original.getNumSamples());
            engine->closeFile (file, O::closeWithoutSaving);
        }
        newQuitSequence();
    }
}

// A document that plays while it is asked about: its save stops playback, and it closes without
// playing again; cancelled, it plays on.
TEST_F (LeavingWhileRecording, APlayingDocumentSavedToCloseDoesNotPlayAgain)
{
    for (const auto answer : { O::saveAndClose, O::cancel })
    {
        SCOPED_TRACE ((int) answer);
        TestDocumentOptions options;
        options.numChannels = 1;
        options.sampleRate = leavingRate;
        options.fileName = "playing-" + juce::String ((int) answer) + ".wav";
        auto* file = openTestDocument (folder, 10 * leavingRate, options);
        ASSERT_NE (file, nullptr);
        engine->setCurrentFile (file);
        file->addAction (std::unique_ptr<VAction> (new TestInsertAction (file, 0, 1000, 0.25f)));
        ASSERT_TRUE (waitForActions (*file));

        engine->setPlayPosition (0);
        engine->startPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return engine->isPlaying(); }));
        runBlocksPaced (*device, 10);

        HeldQuestion question;
        engine->closeFile (file, O::noAnswer);
        ASSERT_EQ (question.asked.size(), 1);
        engine->closeFile (file, answer);
        if (answer == O::cancel)
        {
            EXPECT_TRUE (engine->isPlaying());
            engine->stopPlayback();
            engine->closeFile (file, O::closeWithoutSaving);
            continue;
        }
        // The save has ended and the document not yet closed (that takes a message): nothing may
        // be starting to play it meanwhile.
        ASSERT_TRUE (waitForActionsQuietly (*file));
        EXPECT_FALSE (engine->isPlaying() || engine->isStartPending());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isOpen (file); }));
        EXPECT_EQ (decodeWav (folder[options.fileName]).getNumSamples(), 10 * leavingRate + 1000);
    }
}

// Closing another document, or none (a null document), leaves the take recording; a null close
// once ended it as a close of the recording document does.
TEST_F (LeavingWhileRecording, ClosingAnotherDocumentOrNoneLeavesTheTakeRecording)
{
    auto* recorded = engine->newFile ("Take", leavingRate, 1);
    auto* other = engine->newFile ("Other", leavingRate, 1);
    ASSERT_TRUE (recorded != nullptr && other != nullptr);
    ASSERT_TRUE (waitForActions (*recorded) && waitForActions (*other));
    engine->setCurrentFile (recorded);
    recordAt (0, 4);
    for (auto* closed : { static_cast<VAudioFile*> (nullptr), other })
    {
        SCOPED_TRACE (closed == nullptr ? "none" : "another");
        const auto lengthBefore = recorded->getLength();
        engine->closeFile (closed, O::noAnswer);
        // Long enough for the take to write a block of its own.
        runBlocksPaced (*device, blocksIn (2.0 * VRecordAction::getBlockSeconds()) + 1);
        EXPECT_TRUE (engine->isRecording());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return recorded->getLength() > lengthBefore; })) << recorded->getLength();
    }
    EXPECT_FALSE (engine->isOpen (other));
    engine->stopPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! engine->isRecording(); }));
}
