// The program's quit without a window: a request ends at once when every file closes, after the
// saves when some are saved, never after a cancel or a failed save (which a box explains), and
// stores the device state on every request, even one that is ignored or cancelled.
#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"
#include "PlaybackTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VQuitSequence.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"

#include <map>

using namespace klangorn::test;

namespace
{
using A = VAudioEngineObserver;

/** Answers every save question with its answer; answerLater keeps the question open. */
struct SaveQuestion : VAudioEngineObserver
{
    explicit SaveQuestion (A::CloseAnswer a) : answer (a) { VAudioEngine::getInstance()->addObserver (this); }
    ~SaveQuestion() override
    {
        if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
            engine->removeObserver (this);
    }
    int audioEngineFileModifiedAlert (VAudioFile* file) override { asked.add (file); return answer; }

    A::CloseAnswer answer;
    juce::Array<VAudioFile*> asked;
};

class QuitSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAudioEngine::deleteInstance();
        wav = folder["tone.wav"];
        ASSERT_TRUE (writeWav (wav, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
        engine = VAudioEngine::getInstance();
        // Boxes of failed saves come from the documents' threads.
        VMessageBox::setHook ([this] (int, const juce::String&, const juce::String& text)
                              {
                                  const juce::ScopedLock sl (boxLock);
                                  boxes.add (text);
                                  return true;
                              });
        // A device chosen by the user: the state a request stores.
        auto& devices = engine->getDeviceManager();
        ASSERT_NE (openTestDevice (devices, 44100.0, 512), nullptr);
        auto setup = devices.getAudioDeviceSetup();
        setup.bufferSize = setup.bufferSize == 256 ? 512 : 256;
        ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
        ASSERT_NE (devices.createStateXml(), nullptr);
        sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
    }

    void TearDown() override
    {
        sequence.reset();
        VMessageBox::setHook (nullptr);
        for (int i = engine->getNumFiles(); --i >= 0;)
            waitForActionsQuietly (*engine->getFile (i));
        VAudioEngine::deleteInstance();
    }

    VAudioFile* openModified (int framesInserted = 100)
    {
        auto* file = engine->openFile (wav.getFullPathName());
        if (file == nullptr)
            return nullptr;
        waitForActions (*file);
        file->addAction (std::unique_ptr<VAction> (new TestInsertAction (file, 0, framesInserted, 0.5f)));
        waitForActions (*file);
        return file;
    }

    /** The request stored the device state (the setting is cleared first). */
    bool requestStoresTheDeviceState()
    {
        VSettings::getInstance()->removeValue (VSettingKeys::audioDeviceState);
        sequence->request();
        return VSettings::getInstance()->getXmlValue (VSettingKeys::audioDeviceState) != nullptr;
    }

    /** The texts of the boxes shown so far, one a line. */
    juce::String said() const
    {
        const juce::ScopedLock sl (boxLock);
        return boxes.joinIntoString ("\n");
    }

    TempFolder folder;
    juce::File wav;
    VAudioEngine* engine = nullptr;
    std::unique_ptr<VQuitSequence> sequence;
    int quits = 0;
    juce::CriticalSection boxLock;
    juce::StringArray boxes;
};
} // namespace

TEST_F (QuitSequenceTest, EndsAtOnceWhenEveryFileClosesAndAfterTheSavesWhenSaving)
{
    {
        SCOPED_TRACE ("nothing modified");
        ASSERT_NE (engine->openFile (wav.getFullPathName()), nullptr);
        EXPECT_TRUE (requestStoresTheDeviceState());
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (engine->getNumFiles(), 0);
    }
    {
        SCOPED_TRACE ("a save");
        quits = 0;
        sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
        SaveQuestion question (A::saveAndClose);
        auto* file = openModified();
        ASSERT_NE (file, nullptr);
        EXPECT_TRUE (requestStoresTheDeviceState());
        EXPECT_EQ (quits, 0);
        EXPECT_TRUE (sequence->isWaitingForSaves());
        EXPECT_TRUE (requestStoresTheDeviceState()) << "a request under way only stores the state";
        EXPECT_EQ (question.asked.size(), 1);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return quits == 1; }));
        EXPECT_EQ (engine->getNumFiles(), 0);
        EXPECT_EQ (decodeWav (wav).getNumSamples(), 1100);   // ended with the file complete
    }
}

TEST_F (QuitSequenceTest, CancelKeepsEveryFileOpenAndTheNextRequestAsksAgain)
{
    SaveQuestion question (A::answerLater);
    auto* file = openModified();
    ASSERT_NE (file, nullptr);
    EXPECT_TRUE (requestStoresTheDeviceState());
    EXPECT_TRUE (requestStoresTheDeviceState()) << "while the question is open";
    EXPECT_EQ (question.asked.size(), 1);

    EXPECT_EQ (engine->closeFile (file, A::cancel), A::cancel);
    EXPECT_FALSE (sequence->isUnderWay());
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (engine->getNumFiles(), 1);

    sequence->request();
    EXPECT_EQ (question.asked.size(), 2);
    EXPECT_EQ (engine->closeFile (file, A::closeWithoutSaving), A::closeWithoutSaving);
    EXPECT_EQ (quits, 1);
}

TEST_F (QuitSequenceTest, AFailedSaveKeepsTheProgramRunningAndSaysWhy)
{
    SaveQuestion question (A::saveAndClose);
    // Long enough that writing it runs into the size limit below.
    auto* file = openModified (100000);
    ASSERT_NE (file, nullptr);
    {
        const FileSizeLimit diskFull (65536);   // the disk fills up during the save
        ASSERT_TRUE (diskFull.isActive());
        sequence->request();
        waitForActions (*file);
    }
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! sequence->isUnderWay(); }));
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (engine->getNumFiles(), 1);
    EXPECT_TRUE (said().contains ("Klangorn keeps running: \"tone.wav\" could not be saved")) << said();

    // Closing the last document later does not quit behind the user's back.
    EXPECT_EQ (engine->closeFile (file, A::closeWithoutSaving), A::closeWithoutSaving);
    pumpMessages (50);
    EXPECT_EQ (quits, 0);
}

// "Yes" for a file without a path asks for one in its export dialog: the quit goes on once that
// save is done, and ends when the dialog is left without saving.
TEST_F (QuitSequenceTest, AFileWithoutAPathWaitsForItsExportDialog)
{
    SaveQuestion question (A::saveAndClose);
    auto* untitled = engine->newFile ("Untitled", 8000.0, 1);
    ASSERT_NE (untitled, nullptr);
    waitForActions (*untitled);
    untitled->addAction (std::unique_ptr<VAction> (new TestInsertAction (untitled, 0, 100, 0.5f)));
    waitForActions (*untitled);
    sequence->takeSaveWithoutPath = [untitled] { return untitled; };

    for (const bool saved : { false, true })
    {
        SCOPED_TRACE (saved ? "saved" : "left without saving");
        sequence->request();
        EXPECT_TRUE (sequence->isUnderWay());
        EXPECT_EQ (engine->getNumFiles(), 1);
        if (saved)
        {
            // The export dialog saved it: the next round closes it without a question.
            question.answer = A::closeWithoutSaving;
        }
        sequence->saveAsFinished (untitled, saved);
        EXPECT_EQ (quits, saved ? 1 : 0);
        EXPECT_EQ (sequence->isUnderWay(), saved);
    }
}

// Two modified files, the newer one an MP2 (read, never written) answered "Yes": the older one is
// asked only once that save has been refused and its box has come, the answer for it takes
// effect (closed unsaved, or saved), and one box names every file left unsaved. The quit has
// ended, so the next request asks about them again and can end the program.
TEST_F (QuitSequenceTest, ARefusedSaveBesideAnotherFileNamesEveryUnsavedFileAndTheNextRequestAsksAgain)
{
    const auto newer = folder["newer.mp2"], older = folder["older.mp2"];
    ASSERT_TRUE (makeWithFfmpeg (newer, 0.5, 44100, 1, { "-c:a", "mp2" }) && makeWithFfmpeg (older, 0.5, 44100, 1, { "-c:a", "mp2" }));

    struct Case
    {
        const char* name;
        bool olderIsMp2;
        A::CloseAnswer olderAnswer;
        const char* summary;
        juce::int64 wavFramesAfter;
    };
    const Case cases[] = {
        { "both refused", true, A::saveAndClose,
          "Klangorn keeps running: these files could not be saved, so they are still open: \"newer.mp2\", \"older.mp2\".", 1000 },
        { "the other closed unsaved", false, A::closeWithoutSaving,
          "Klangorn keeps running: \"newer.mp2\" could not be saved, so it is still open.", 1000 },
        { "the other saved", false, A::saveAndClose,
          "Klangorn keeps running: \"newer.mp2\" could not be saved, so it is still open.", 1100 },
    };

    /** Answers per document and notes, when asked, what was already said and still saving. */
    struct Answers : VAudioEngineObserver
    {
        Answers (VAudioEngine& e, std::function<juce::String()> s) : engine (e), said (std::move (s)) { engine.addObserver (this); }
        ~Answers() override { engine.removeObserver (this); }
        int audioEngineFileModifiedAlert (VAudioFile* file) override
        {
            asked.add (file->getFileName (false));
            saidWhenAsked.add (said());
            bool saving = false;
            for (int i = 0; i < engine.getNumFiles(); ++i)
                saving = saving || engine.getFile (i)->isCloseAfterSavePending();
            savingWhenAsked.add (saving);
            return answers.count (file) > 0 ? answers[file] : A::closeAllWithoutSaving;
        }

        VAudioEngine& engine;
        std::function<juce::String()> said;
        std::map<VAudioFile*, A::CloseAnswer> answers;
        juce::StringArray asked, saidWhenAsked;
        juce::Array<bool> savingWhenAsked;
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeWav (wav, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
        const auto openEdited = [this] (const juce::File& file)
        {
            auto* document = engine->openFile (file.getFullPathName());
            if (document != nullptr && waitForActions (*document))
            {
                document->addAction (std::unique_ptr<VAction> (new TestInsertAction (document, 0, 100, 0.5f)));
                waitForActions (*document);
            }
            return document != nullptr && document->isModified() ? document : nullptr;
        };
        auto* second = openEdited (c.olderIsMp2 ? older : wav);
        auto* first = openEdited (newer);
        ASSERT_TRUE (first != nullptr && second != nullptr);
        // The second document may close during the quit: its name is kept.
        const auto secondName = second->getFileName (false);
        {
            const juce::ScopedLock sl (boxLock);
            boxes.clear();
        }
        quits = 0;
        sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
        Answers answers (*engine, [this] { return said(); });
        answers.answers = { { first, A::saveAndClose }, { second, c.olderAnswer } };

        sequence->request();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! sequence->isUnderWay() && engine->getNumFiles() == (c.olderIsMp2 ? 2 : 1); }))
            << said();
        EXPECT_EQ (quits, 0);
        EXPECT_EQ (answers.asked.joinIntoString (","), "newer.mp2," + secondName);
        ASSERT_EQ (answers.saidWhenAsked.size(), 2);
        EXPECT_TRUE (answers.saidWhenAsked[1].contains ("\"newer.mp2\" cannot be saved")) << "asked before the refusal was said";
        EXPECT_FALSE (answers.savingWhenAsked[1]) << "asked while the save of newer.mp2 ran";
        EXPECT_TRUE (said().endsWith (c.summary)) << said();
        EXPECT_EQ (said().indexOf ("Klangorn keeps running"), said().lastIndexOf ("Klangorn keeps running")) << "one summary";
        EXPECT_TRUE (first->isModified());
        EXPECT_EQ (decodeWav (wav).getNumSamples(), c.wavFramesAfter);

        // Asked again; "No to All" ends the program.
        answers.answers.clear();
        sequence->request();
        EXPECT_EQ (answers.asked.size(), 3);
        EXPECT_EQ (engine->getNumFiles(), 0);
        EXPECT_EQ (quits, 1);
    }
}
