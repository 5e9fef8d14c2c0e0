// The program's quit without a window: a request ends at once when every file closes, after the
// saves when some are saved, never after a cancel or a failed save (which a box explains), and
// stores the device state on every request, even one that is ignored or cancelled. Every mix of
// answers and save outcomes ends, and none waits for an event that never comes.
#include "AudioFixtures.h"
#include "BoxRecorder.h"
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"
#include "PlaybackTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VQuitSequence.h"
#include "document/settings/VSettings.h"

#include <map>
#include <vector>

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
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override { asked.add (file); return answer; }

    A::CloseAnswer answer;
    juce::Array<VAudioFile*> asked;
};

/** Answers each document's question at once with its answer (No to All for one without), and
    notes what had been said and which saves still ran when it was asked. */
struct PerDocumentAnswers : VAudioEngineObserver
{
    PerDocumentAnswers (VAudioEngine& e, std::function<juce::String()> s) : engine (e), said (std::move (s)) { engine.addObserver (this); }
    ~PerDocumentAnswers() override { engine.removeObserver (this); }
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override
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
class QuitSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAudioEngine::deleteInstance();
        wav = folder["tone.wav"];
        ASSERT_TRUE (writeWav (wav, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
        engine = VAudioEngine::getInstance();
        boxes = std::make_unique<BoxRecorder>();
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
        boxes.reset();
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

    juce::String said() const { return boxes->said(); }

    TempFolder folder;
    juce::File wav;
    VAudioEngine* engine = nullptr;
    std::unique_ptr<VQuitSequence> sequence;
    int quits = 0;
    std::unique_ptr<BoxRecorder> boxes;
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
        EXPECT_TRUE (sequence->isUnderWay()) << "waits for the save";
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
        boxes->clear();
        quits = 0;
        sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
        PerDocumentAnswers answers (*engine, [this] { return said(); });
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

namespace
{
/** How a save answered with "Yes" ends: written (its document closes), refused (an MP2), failed
    (the disk fills up) or stopped from the progress bar while it waits behind an edit. */
enum class SaveEnd { saved, refused, failed, stopped };

struct QuitStep
{
    A::CloseAnswer answer;   // noAnswer: not asked (an earlier "to All" or Cancel)
    SaveEnd end;
};

const char* nameOf (A::CloseAnswer answer)
{
    switch (answer)
    {
        case A::cancel: return "Cancel";
        case A::saveAndClose: return "Yes";
        case A::saveAll: return "YesToAll";
        case A::closeWithoutSaving: return "No";
        case A::closeAllWithoutSaving: return "NoToAll";
        default: return "-";
    }
}

const char* nameOf (SaveEnd end)
{
    switch (end)
    {
        case SaveEnd::saved: return "saved";
        case SaveEnd::refused: return "refused";
        case SaveEnd::failed: return "failed";
        case SaveEnd::stopped: return "stopped";
    }
    return "";
}

/** Every sequence of answers for count documents, asked newest first: a save's end varies only
    where a save is answered; documents after "to All" carry its answer, after Cancel are not asked. */
std::vector<std::vector<QuitStep>> everySequence (int count)
{
    constexpr SaveEnd ends[] = { SaveEnd::saved, SaveEnd::refused, SaveEnd::failed, SaveEnd::stopped };
    std::vector<std::vector<QuitStep>> sequences;
    std::function<void (std::vector<QuitStep>, A::CloseAnswer)> extend = [&] (std::vector<QuitStep> steps, A::CloseAnswer carried)
    {
        if ((int) steps.size() == count)
        {
            sequences.push_back (steps);
            return;
        }
        const bool stopped = ! steps.empty() && steps.back().answer == A::cancel;
        if (stopped || carried == A::closeAllWithoutSaving)
        {
            steps.push_back ({ A::noAnswer, SaveEnd::saved });
            extend (steps, carried);
            return;
        }
        if (carried == A::saveAll)
        {
            for (auto end : ends)
            {
                auto next = steps;
                next.push_back ({ A::noAnswer, end });
                extend (next, carried);
            }
            return;
        }
        for (auto answer : { A::saveAndClose, A::saveAll })
            for (auto end : ends)
            {
                auto next = steps;
                next.push_back ({ answer, end });
                extend (next, answer == A::saveAll ? A::saveAll : A::noAnswer);
            }
        for (auto answer : { A::closeWithoutSaving, A::closeAllWithoutSaving, A::cancel })
        {
            auto next = steps;
            next.push_back ({ answer, SaveEnd::saved });
            extend (next, answer == A::closeAllWithoutSaving ? answer : A::noAnswer);
        }
    };
    extend ({}, A::noAnswer);
    return sequences;
}

juce::String describe (const std::vector<QuitStep>& steps)
{
    juce::StringArray parts;
    for (auto& step : steps)
        parts.add (juce::String (nameOf (step.answer)) + "/" + nameOf (step.end));
    return parts.joinIntoString (", ");
}

/** An edit that waits at its first block until released or stopped: a save answered meanwhile
    waits behind it. */
struct HeldEdit
{
    explicit HeldEdit (VAudioFile& file)
    {
        auto* edit = new TestInsertAction (&file, 0, 100, 0.25f);
        edit->beforeEachBlock = [this, edit] { while (! edit->shouldExit() && ! released.wait (2)) {} };
        file.addAction (std::unique_ptr<VAction> (edit));
    }
    juce::WaitableEvent released { true };
};

} // namespace

// Every sequence of Yes, No, Cancel, Yes to All and No to All over one to three modified
// documents, each save saved, refused, failed or stopped: each question comes once the saves
// answered before it have ended and their failures are said; the last answer ends the program
// when every file closed, else one box names the files not saved and the next request asks again.
TEST_F (QuitSequenceTest, EverySequenceOfAnswersAndSaveEndsEndsTheQuit)
{
    const auto mp2 = folder["source.mp2"];
    ASSERT_TRUE (makeWithFfmpeg (mp2, 0.2, 44100, 1, { "-c:a", "mp2" }));
    const auto mp2Bytes = mp2.getSize();
    constexpr int failedEditFrames = 40000;   // 16-bit mono: twice the limit
    constexpr rlim_t fileSizeLimit = 40000;
    int run = 0;

    for (int count = 1; count <= 3; ++count)
        for (auto& steps : everySequence (count))
        {
            SCOPED_TRACE (describe (steps).toStdString());
            ++run;
            // Document k is asked k-th: opened last-first, the newest is asked first.
            std::vector<VAudioFile*> documents ((size_t) count, nullptr);
            std::vector<juce::File> paths ((size_t) count);
            std::vector<std::unique_ptr<HeldEdit>> held ((size_t) count);
            for (int k = count; --k >= 0;)
            {
                const auto& step = steps[(size_t) k];
                const auto place = folder["run" + juce::String (run) + "-" + juce::String (k)];
                ASSERT_TRUE (place.createDirectory());
                auto& path = paths[(size_t) k];
                path = place.getChildFile ("doc" + juce::String (k) + (step.end == SaveEnd::refused ? ".mp2" : ".wav"));
                ASSERT_TRUE (step.end == SaveEnd::refused ? mp2.copyFileTo (path)
                                                          : writeWav (path, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
                auto* document = engine->openFile (path.getFullPathName());
                ASSERT_NE (document, nullptr);
                ASSERT_TRUE (waitForActions (*document));
                // The failed save's file outgrows the size limit the quit runs under.
                document->addAction (std::unique_ptr<VAction> (new TestInsertAction (document, 0, step.end == SaveEnd::failed ? failedEditFrames : 100, 0.5f)));
                ASSERT_TRUE (waitForActions (*document) && document->isModified());
                if (step.end == SaveEnd::stopped)
                    held[(size_t) k] = std::make_unique<HeldEdit> (*document);
                documents[(size_t) k] = document;
            }
            boxes->clear();
            quits = 0;
            sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
            PerDocumentAnswers answers (*engine, [this] { return said(); });
            for (int k = 0; k < count; ++k)
                if (steps[(size_t) k].answer != A::noAnswer)
                    answers.answers[documents[(size_t) k]] = steps[(size_t) k].answer;

            // The model: which documents are asked, which close, which stay unsaved.
            juce::StringArray expectedAsked, unsaved;
            std::vector<bool> closes ((size_t) count, false), saves ((size_t) count, false);
            bool cancelled = false;
            A::CloseAnswer carried = A::noAnswer;
            for (int k = 0; k < count && ! cancelled; ++k)
            {
                const auto& step = steps[(size_t) k];
                const auto answer = carried != A::noAnswer ? carried : step.answer;
                if (carried == A::noAnswer)
                    expectedAsked.add (paths[(size_t) k].getFileName());
                if (answer == A::cancel)
                    cancelled = true;
                else if (answer == A::closeWithoutSaving || answer == A::closeAllWithoutSaving)
                    closes[(size_t) k] = true;
                else if (step.end == SaveEnd::saved)
                    closes[(size_t) k] = saves[(size_t) k] = true;
                else
                    unsaved.add (paths[(size_t) k].getFileName());
                if (answer == A::saveAll || answer == A::closeAllWithoutSaving)
                    carried = answer;
            }

            // The progress bar's Stop, for a save waiting behind a held edit.
            const auto stopWaitingSaves = [&]
            {
                for (int k = 0; k < count; ++k)
                    if (held[(size_t) k] != nullptr && engine->isOpen (documents[(size_t) k])
                        && documents[(size_t) k]->isCloseAfterSavePending())
                        documents[(size_t) k]->cancelAllActions();
            };
            {
                // The disk fills up during the failing save: the others' files stay well below it.
                const FileSizeLimit diskFull (fileSizeLimit);
                ASSERT_TRUE (diskFull.isActive());
                sequence->request();
                ASSERT_TRUE (pumpMessagesUntil ([&] { stopWaitingSaves(); return quits > 0 || ! sequence->isUnderWay(); }))
                    << "the quit never ended; asked " << answers.asked.joinIntoString (",") << "\n" << said();
            }

            EXPECT_EQ (answers.asked.joinIntoString (","), expectedAsked.joinIntoString (","));
            for (int i = 1; i < answers.asked.size(); ++i)
            {
                EXPECT_FALSE (answers.savingWhenAsked[i]) << answers.asked[i] << " asked while a save ran";
                for (int k = 0; k < i; ++k)
                    if (unsaved.contains (paths[(size_t) k].getFileName()) && steps[(size_t) k].end != SaveEnd::stopped)
                        EXPECT_TRUE (answers.saidWhenAsked[i].contains (paths[(size_t) k].getFileName().quoted()))
                            << answers.asked[i] << " asked before the failure of " << paths[(size_t) k].getFileName() << " was said";
            }
            const bool ends = ! cancelled && unsaved.isEmpty();
            EXPECT_EQ (quits, ends ? 1 : 0);
            for (int k = 0; k < count; ++k)
            {
                EXPECT_EQ (engine->isOpen (documents[(size_t) k]), ! closes[(size_t) k]) << paths[(size_t) k].getFileName();
                if (steps[(size_t) k].end == SaveEnd::refused)
                    EXPECT_EQ (paths[(size_t) k].getSize(), mp2Bytes);
                else
                    EXPECT_EQ (decodeWav (paths[(size_t) k]).getNumSamples(), saves[(size_t) k] ? 1100 : 1000) << paths[(size_t) k].getFileName();
            }
            const auto summaries = said().indexOf ("Klangorn keeps running") < 0 ? 0
                                 : said().indexOf ("Klangorn keeps running") == said().lastIndexOf ("Klangorn keeps running") ? 1 : 2;
            EXPECT_EQ (summaries, ! cancelled && ! unsaved.isEmpty() ? 1 : 0) << "said: " << said() << "\nasked: " << answers.asked.joinIntoString (",");
            for (auto& name : unsaved)
                if (! cancelled)
                    EXPECT_TRUE (said().fromLastOccurrenceOf ("Klangorn keeps running", false, false).contains (name.quoted())) << said();

            // Asked again when it went on running; "No to All" ends it.
            if (! ends)
            {
                for (auto& edit : held)
                    if (edit != nullptr)
                        edit->released.signal();
                answers.answers.clear();
                sequence->request();
                EXPECT_TRUE (pumpMessagesUntil ([&] { return quits == 1; }));
            }
            for (int i = engine->getNumFiles(); --i >= 0;)
                engine->closeFile (engine->getFile (i), A::closeWithoutSaving);
            held.clear();
            if (HasFailure())
                return;
        }
}

// A file closed from the Files panel while the quit waits for a save (held behind an edit) waits
// its turn; the quit goes on when the save ends and ends the program.
TEST_F (QuitSequenceTest, AFileClosedFromTheFilesPanelWhileTheQuitWaitsLetsItEnd)
{
    struct Case
    {
        const char* name;
        int closedFromPanel;   // 0: the saving document, 1: one not asked yet, 2: an unmodified one
    };
    for (const Case c : { Case { "the saving file", 0 }, Case { "a file not asked yet", 1 }, Case { "an unmodified file", 2 } })
    {
        SCOPED_TRACE (c.name);
        std::vector<VAudioFile*> documents;
        for (int k = 0; k < 3; ++k)
        {
            const auto path = folder["panel" + juce::String (k) + ".wav"];
            ASSERT_TRUE (writeWav (path, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
            auto* document = engine->openFile (path.getFullPathName());
            ASSERT_NE (document, nullptr);
            ASSERT_TRUE (waitForActions (*document));
            if (k < 2)
            {
                document->addAction (std::unique_ptr<VAction> (new TestInsertAction (document, 0, 100, 0.5f)));
                ASSERT_TRUE (waitForActions (*document));
            }
            documents.push_back (document);
        }
        // documents[1] is asked first (newest modified); its save waits behind a held edit.
        auto* saving = documents[1];
        HeldEdit edit (*saving);
        quits = 0;
        sequence = std::make_unique<VQuitSequence> (*engine, *VSettings::getInstance(), [this] { ++quits; });
        PerDocumentAnswers answers (*engine, [this] { return said(); });
        answers.answers = { { documents[0], A::saveAndClose }, { documents[1], A::saveAndClose } };

        sequence->request();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return saving->isCloseAfterSavePending(); }));
        auto* fromPanel = c.closedFromPanel == 0 ? saving : c.closedFromPanel == 1 ? documents[0] : documents[2];
        EXPECT_EQ (engine->closeFile (fromPanel, A::noAnswer), A::answerLater) << "waits for the quit";
        EXPECT_EQ (answers.asked.size(), 1) << "the next question waits for the save";
        edit.released.signal();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return quits == 1; })) << answers.asked.joinIntoString (",") << "\n" << said();
        EXPECT_EQ (answers.asked.joinIntoString (","), "panel1.wav,panel0.wav");
        EXPECT_EQ (engine->getNumFiles(), 0);
        EXPECT_EQ (decodeWav (folder["panel0.wav"]).getNumSamples(), 1100);
        EXPECT_EQ (decodeWav (folder["panel1.wav"]).getNumSamples(), 1200) << "saved with the held edit";
    }
}

namespace
{
/** A quit asked for while a batch runs: by someone who answers (the close button, "Exit") with
    Stop or Cancel, or by a signal, which nobody answers. */
struct RunningBatchQuit
{
    const char* name;
    bool attended;
    bool answerStop;
    // What follows.
    int questions, stops, quits;
};

void PrintTo (const RunningBatchQuit& c, std::ostream* out) { *out << c.name; }

class QuitWhileABatchRuns : public QuitSequenceTest, public ::testing::WithParamInterface<RunningBatchQuit>
{
};
} // namespace

TEST_P (QuitWhileABatchRuns, AsksBeforeAnyFileClosesAndStopsTheBatchOnlyWhenTold)
{
    const auto& c = GetParam();
    // The batch's file: modified, so a save question would show any close begun before the answer.
    auto* file = openModified();
    ASSERT_NE (file, nullptr);
    SaveQuestion saveQuestion (A::closeAllWithoutSaving);

    bool running = true;
    int stops = 0;
    juce::StringArray questions;
    sequence->isWorkRunning = [&] { return running; };
    sequence->stopWork = [&] (std::function<void()> stopped)
    {
        ++stops;
        running = false;
        juce::MessageManager::callAsync (std::move (stopped));   // stopped actions end later
    };
    VMessageBox::setHook ([&] (int, const juce::String&, const juce::String& text)
    {
        // Asked before any file is asked about or closed.
        EXPECT_TRUE (saveQuestion.asked.isEmpty());
        EXPECT_EQ (engine->getNumFiles(), 1);
        questions.add (text);
        return c.answerStop;
    });
    const juce::ScopeGuard hookRemoved { [] { VMessageBox::setHook (nullptr); } };

    if (c.attended)
        sequence->request();
    else
        sequence->requestUnattended();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return quits > 0 || (! sequence->isUnderWay() && ! questions.isEmpty()); }));

    EXPECT_EQ (questions.size(), c.questions) << questions.joinIntoString ("\n");
    EXPECT_EQ (stops, c.stops);
    EXPECT_EQ (quits, c.quits);
    EXPECT_EQ (engine->getNumFiles(), 1 - c.quits);
    if (c.quits == 0)
    {
        EXPECT_TRUE (running) << "the batch runs on";
        EXPECT_TRUE (saveQuestion.asked.isEmpty());
        // The next request asks again.
        sequence->request();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return questions.size() == 2 && ! sequence->isUnderWay(); }));
    }
}

INSTANTIATE_TEST_SUITE_P (Answers, QuitWhileABatchRuns,
                          ::testing::Values (RunningBatchQuit { "Stop", true, true, 1, 1, 1 },
                                             RunningBatchQuit { "Cancel", true, false, 1, 0, 0 },
                                             RunningBatchQuit { "Signal", false, false, 0, 1, 1 }));
