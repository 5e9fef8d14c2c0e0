/*
 * Puts the VAudioEngine singleton through opening, creating, editing and closing documents, and
 * checks both its return values and the calls its observers get. The fixture deletes and recreates
 * the engine around each test, with an empty recent list and a short test file on disk. Edits and
 * saves run as actions, so the tests wait for a document's actions, or pump messages, before they
 * look at the result. A recording observer stands in for the user: it logs notifications as short
 * words and answers the question about a modified document with a preset answer.
 */
#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"

#include <optional>

using namespace klangorn::test;

namespace
{
// Registers itself with the engine for its own lifetime, so a test's scope decides which calls are
// seen. Calls are logged in the order they arrive, which lets a test compare the whole sequence.
struct RecordingObserver : VAudioEngineObserver
{
    explicit RecordingObserver (CloseAnswer modifiedAnswer = noAnswer) : answer (modifiedAnswer) { VAudioEngine::getInstance()->addObserver (this); }
    ~RecordingObserver() override
    {
        // The engine may have been deleted before the observer; getInstance() here would create a
        // new one just to unregister from it.
        if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
            engine->removeObserver (this);
    }

    void audioEngineFilesChanged() override { calls.add ("files"); }
    void audioEngineFileLoaded (VAudioFile*) override { calls.add ("loaded"); }
    void audioEngineFileDataChanged (VAudioFile*) override { calls.add ("data"); }
    void audioEngineSaveAsRequested (VAudioFile*) override { calls.add ("saveAs"); }
    // Logs the document before answering, so asked holds one entry per question, in order,
    // whatever the answer was.
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override { asked.add (file); return answer; }
    void audioEngineActionFinished (VAudioFile*) override { calls.add ("action"); }
    void audioEngineCurrentFileChanged() override { calls.add ("current"); }
    void audioEnginePlayHeadChanged() override { calls.add ("playHead"); }
    void audioEngineSelectionChanged (VAudioFile*, bool isUpdate) override { calls.add (isUpdate ? "selectionUpdate" : "selection"); }
    void audioEngineViewRangeChanged (VAudioFile*, bool isUpdate) override { calls.add (isUpdate ? "viewUpdate" : "view"); }

    // Not const: a test can change it between two closes to play a user who decides differently
    // the second time.
    CloseAnswer answer;
    juce::StringArray calls;
    juce::Array<VAudioFile*> asked;
};

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAudioEngine::deleteInstance();   // left over by other suites, with their recent files
        // Cleared while no engine exists, so the one created below starts without recent files and
        // the old one cannot bring its list back.
        VSettings::getInstance()->removeValue ("recentFiles");
        wav = folder["tone.wav"];
        // A fatal failure in SetUp makes GoogleTest skip the test body, so engine is not used
        // while still null.
        ASSERT_TRUE (writeWav (wav, 1, 8000.0, 16, 1000, [] (int, int i) { return (float) (i % 10) / 16.0f; }));
        engine = VAudioEngine::getInstance();
    }

    void TearDown() override
    {
        VAudioEngine::deleteInstance();
    }

    // Returns null when the engine refuses the path; otherwise the load has finished, so length
    // and status can be checked at once.
    VAudioFile* openLoaded()
    {
        auto* file = engine->openFile (wav.getFullPathName());
        if (file != nullptr)
            waitForActions (*file);
        return file;
    }

    // Makes a small edit and waits for it, because the document counts as modified only once the
    // action has run. The unique_ptr hands the action over to the document.
    void modify (VAudioFile* file)
    {
        file->addAction (std::unique_ptr<VAction> (new TestRemoveAction (file, { 0, 10 })));
        waitForActions (*file);
    }

    TempFolder folder;
    juce::File wav;
    VAudioEngine* engine = nullptr;
};
} // namespace

TEST_F (EngineTest, OpeningTwiceGivesTwoDocumentsAndOneRecentEntry)
{
    auto* first = openLoaded();
    auto* second = openLoaded();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);
    EXPECT_EQ (engine->getNumFiles(), 2);
    EXPECT_EQ (engine->getCurrentFile(), first);   // only the first opened becomes current
    // Both opens used the same path, so a second entry would mean the list does not recognise
    // duplicates.
    EXPECT_EQ (engine->getRecentFiles(), juce::StringArray (wav.getFullPathName()));
    EXPECT_EQ (first->getFileName(), "tone.wav");
    EXPECT_EQ (first->getStatus(), statusReady);

    // A missing file, a folder and an empty path are each refused with null, and none of them may
    // reach the recent list.
    EXPECT_EQ (engine->openFile (folder["missing.wav"].getFullPathName()), nullptr);
    EXPECT_EQ (engine->openFile (folder.getFile().getFullPathName()), nullptr);
    EXPECT_EQ (engine->openFile ({}), nullptr);
    EXPECT_EQ (engine->getRecentFiles().size(), 1);
}

TEST_F (EngineTest, RecentFilesAreNewestFirstAtMostTenAndReadWithAnyLineEnding)
{
    // Twelve additions to a list of ten leave 11 down to 2. Adding 5 again, which is still among
    // them, brings it to the front and pushes 11 to second place. The paths need not exist to be
    // listed.
    for (int i = 0; i < 12; ++i)
        engine->addRecentFile ("/music/" + juce::String (i) + ".wav");
    engine->addRecentFile ("/music/5.wav");
    auto recent = engine->getRecentFiles();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "/music/5.wav");
    EXPECT_EQ (recent[1], "/music/11.wav");
    // The setting holds one path per line, newest first, and is already up to date while the
    // engine is still running.
    EXPECT_EQ (VSettings::getInstance()->getValue ("recentFiles").upToFirstOccurrenceOf ("\n", false, false), "/music/5.wav");

    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("/stored/" + juce::String (i) + ".wav");
    // Twelve lines with Windows line endings: a leftover carriage return would break the
    // comparisons below, and entries 10 and 11 fall beyond the limit of ten.
    VSettings::getInstance()->setValue ("recentFiles", lines.joinIntoString ("\r\n"));
    // Only a new engine has to take its list from the setting. The old pointer is dead after this,
    // so the member is assigned again.
    VAudioEngine::deleteInstance();
    engine = VAudioEngine::getInstance();
    recent = engine->getRecentFiles();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "/stored/0.wav");
    EXPECT_EQ (recent[9], "/stored/9.wav");
}

TEST_F (EngineTest, NewFileCutsTheRateAndRefusesUnusableFormats)
{
    // The fraction is dropped, not rounded: 44100.9 gives 44100, not 44101.
    auto* file = engine->newFile ("Untitled", 44100.9, 2);
    ASSERT_NE (file, nullptr);
    waitForActions (*file);
    EXPECT_EQ (file->getSampleRate(), 44100);
    EXPECT_EQ (file->getInfo().bitsPerSample, 16);
    EXPECT_EQ (file->getStatus(), statusReady);
    EXPECT_EQ (file->getFileName (false), "Untitled");
    // Unlike the first opened file, a new document does not become current, and having no path it
    // is not listed as recent.
    EXPECT_EQ (engine->getCurrentFile(), nullptr);
    EXPECT_TRUE (engine->getRecentFiles().isEmpty());

    // 0.5 is above zero but cuts to a rate of 0, and 4.0e9 does not fit a signed 32-bit integer.
    // 800000 would fit, so it tests an upper limit on the rate, as 33 does for channels.
    const std::pair<double, int> refused[] = { { 0.0, 2 }, { -8000.0, 2 }, { 0.5, 2 }, { 800000.0, 2 },
                                               { 4.0e9, 2 }, { 44100.0, 0 }, { 44100.0, 33 }, { 44100.0, 65535 } };
    for (auto [rate, channels] : refused)
        EXPECT_EQ (engine->newFile ("x", rate, channels), nullptr) << rate << " " << channels;
    EXPECT_EQ (engine->getNumFiles(), 1);
}

TEST_F (EngineTest, CloseAnswers)
{
    RecordingObserver observer (VAudioEngineObserver::saveAndClose);
    auto* clean = openLoaded();
    // An unmodified document has nothing to ask about: the cancel passed in is overruled and the
    // document closes.
    EXPECT_EQ (engine->closeFile (clean, VAudioEngineObserver::cancel), VAudioEngineObserver::closeWithoutSaving);
    EXPECT_EQ (engine->getNumFiles(), 0);
    EXPECT_EQ (engine->getCurrentFile(), nullptr);

    auto* edited = openLoaded();
    modify (edited);
    ASSERT_TRUE (edited->isModified());
    // Passing noAnswer makes the engine ask its observers; the return value is the answer it got
    // from them.
    EXPECT_EQ (engine->closeFile (edited, VAudioEngineObserver::noAnswer), VAudioEngineObserver::saveAndClose);
    EXPECT_EQ (observer.asked, juce::Array<VAudioFile*> { edited });
    EXPECT_EQ (engine->getNumFiles(), 1);   // open until the save completes
    EXPECT_TRUE (edited->isCloseAfterSavePending());
    // The close completes from the message loop, and edited must not be used once the count
    // reaches zero.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return engine->getNumFiles() == 0; }));
}

TEST_F (EngineTest, SaveAndCloseOfADocumentWithoutPathCancelsAndAsksForAPath)
{
    RecordingObserver observer (VAudioEngineObserver::saveAndClose);
    auto* file = engine->newFile ("Untitled", 8000.0, 1);
    waitForActions (*file);
    file->addAction (std::unique_ptr<VAction> (new TestInsertAction (file, 0, 100, 0.5f)));
    waitForActions (*file);
    ASSERT_TRUE (file->isModified());

    // The observer said save and close, but there is nowhere to save to, so the close reports
    // cancel and the document stays open.
    EXPECT_EQ (engine->closeFile (file, VAudioEngineObserver::noAnswer), VAudioEngineObserver::cancel);
    EXPECT_EQ (engine->getNumFiles(), 1);
    // The request for a path reaches the observer through the message loop, so it is looked for
    // only after pumping.
    pumpMessages (50);
    EXPECT_TRUE (observer.calls.contains ("saveAs"));
    EXPECT_EQ (engine->closeAllFiles(), VAudioEngineObserver::CloseAllOutcome::cancelled);
    EXPECT_EQ (engine->getNumFiles(), 1);
}

TEST_F (EngineTest, CloseAllAsksModifiedDocumentsNewestFirstAndSaveAllStopsAsking)
{
    RecordingObserver observer (VAudioEngineObserver::saveAll);
    auto* a = openLoaded();
    auto* b = openLoaded();
    auto* c = openLoaded();
    modify (a);
    modify (c);

    // Goes from c back to a: c is asked and answers for all, b is unmodified, and a takes over c's
    // answer. Two saves are then pending, so the outcome cannot be final yet.
    EXPECT_EQ (engine->closeAllFiles(), VAudioEngineObserver::CloseAllOutcome::awaited) << "the saves still run";
    EXPECT_EQ (observer.asked, juce::Array<VAudioFile*> { c });   // c first, a saved without asking
    EXPECT_EQ (engine->indexOfFile (b), -1);                      // unmodified: closed at once
    EXPECT_TRUE (a->isCloseAfterSavePending());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return engine->getNumFiles() == 0; }));
}

TEST_F (EngineTest, CloseAllStopsAtCancelAndClosesCleanDocumentsAtOnce)
{
    {
        // The inner scope removes this observer before the last part, where unmodified documents
        // have to close with nobody there to answer.
        RecordingObserver observer (VAudioEngineObserver::cancel);
        auto* a = openLoaded();
        auto* b = openLoaded();
        modify (b);
        EXPECT_EQ (engine->closeAllFiles(), VAudioEngineObserver::CloseAllOutcome::cancelled);
        // Cancelling at b, the newest, also keeps the unmodified a open.
        EXPECT_EQ (engine->getNumFiles(), 2);
        EXPECT_EQ (observer.asked, juce::Array<VAudioFile*> { b });
        juce::ignoreUnused (a);

        observer.answer = VAudioEngineObserver::closeAllWithoutSaving;
        EXPECT_EQ (engine->closeAllFiles(), VAudioEngineObserver::CloseAllOutcome::everyDocumentClosed);
        EXPECT_EQ (engine->getNumFiles(), 0);
    }

    openLoaded();
    openLoaded();
    EXPECT_EQ (engine->closeAllFiles(), VAudioEngineObserver::CloseAllOutcome::everyDocumentClosed);
    EXPECT_EQ (engine->getNumFiles(), 0);
}

// An observer that asks the user answers later: the close that asked comes back at once and goes
// on with the answer; closes asked meanwhile wait their turn, and "to All" carries on from there.
TEST_F (EngineTest, QuestionsAnsweredLaterResumeTheirCloseAndQueueTheOthers)
{
    using A = VAudioEngineObserver;
    RecordingObserver observer (A::answerLater);
    auto* a = openLoaded();
    auto* b = openLoaded();
    auto* clean = openLoaded();
    modify (a);
    modify (b);

    EXPECT_EQ (engine->closeFile (a, A::noAnswer), A::answerLater);
    EXPECT_EQ (engine->closeFile (a, A::noAnswer), A::answerLater) << "its question is open already";
    EXPECT_EQ (engine->closeFile (b, A::noAnswer), A::answerLater) << "waits for a's answer";
    EXPECT_EQ (observer.asked, juce::Array<VAudioFile*> { a });

    // Cancel keeps a open; then b is asked.
    EXPECT_EQ (engine->closeFile (a, A::cancel), A::cancel);
    EXPECT_EQ (engine->indexOfFile (a), 0);
    // No messages were pumped in between, so b's question is asked within the call that delivered
    // a's answer.
    EXPECT_EQ (observer.asked, juce::Array<VAudioFile*> ({ a, b }));
    // A later answer is given by calling closeFile again with that answer in place of noAnswer.
    EXPECT_EQ (engine->closeFile (b, A::closeWithoutSaving), A::closeWithoutSaving);
    EXPECT_EQ (engine->indexOfFile (b), -1);

    // Closing all: the outcome arrives once the last question has its answer.
    modify (b = openLoaded());
    // Empty until the callback runs, which tells "not ended yet" apart from every real outcome.
    std::optional<A::CloseAllOutcome> outcome;
    EXPECT_EQ (engine->closeAllFiles ([&outcome] (A::CloseAllOutcome ended) { outcome = ended; }), A::CloseAllOutcome::awaited);
    EXPECT_EQ (observer.asked.getLast(), b) << "the newest modified document first";
    EXPECT_FALSE (outcome.has_value());
    // The answer carries over to a, and the callback runs before this call returns, as no messages
    // are pumped before the outcome is checked.
    EXPECT_EQ (engine->closeFile (b, A::closeAllWithoutSaving), A::closeAllWithoutSaving);
    EXPECT_EQ (observer.asked.getLast(), b) << "a closes without a question of its own";
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (*outcome, A::CloseAllOutcome::everyDocumentClosed);
    EXPECT_EQ (engine->getNumFiles(), 0);
    juce::ignoreUnused (clean);
}

TEST_F (EngineTest, AskingWithoutObserversAnswersSave)
{
    auto* file = openLoaded();
    EXPECT_EQ (engine->askFileModified (file), VAudioEngineObserver::saveAndClose);
}

TEST_F (EngineTest, AnnouncementsBecomeObserverCalls)
{
    auto* file = openLoaded();
    // Created after the load, so the calls from opening the file are not in the log.
    RecordingObserver observer;
    modify (file);
    EXPECT_TRUE (observer.calls.contains ("data"));
    EXPECT_TRUE (observer.calls.contains ("action"));
    EXPECT_TRUE (observer.calls.contains ("playHead"));   // a remove moves the play head to its start

    observer.calls.clear();
    file->setSelection ({ 1, 5 }, true);
    file->setSelection ({ 2, 5 });
    file->setViewRange ({ 0, 10 }, true);
    file->setViewRange ({ 0, 20 });
    pumpMessages (50);
    // Compares the whole log: updates and final changes must arrive separately and in order, and
    // an extra call would fail it too.
    EXPECT_EQ (observer.calls, juce::StringArray ({ "selectionUpdate", "selection", "viewUpdate", "view" }));

    // Undoing back to the load entry is a data change, not a fresh load.
    observer.calls.clear();
    file->undo();
    pumpMessages (50);
    EXPECT_TRUE (observer.calls.contains ("data"));
    EXPECT_FALSE (observer.calls.contains ("loaded"));

    // A fresh load announces "data" with a load as newest entry.
    observer.calls.clear();
    auto* second = openLoaded();
    pumpMessages (50);
    EXPECT_TRUE (observer.calls.contains ("loaded"));
    EXPECT_TRUE (observer.calls.contains ("files"));

    // The current document's play head moves the engine's play position.
    second->setPlayHead (77, true);
    // file was opened first and is still the current document, so the engine follows its 33 and
    // not the 77 of second.
    file->setPlayHead (33, true);
    pumpMessages (50);
    EXPECT_EQ (engine->getPlayPosition(), 33);
}

TEST_F (EngineTest, WorksWithoutAnAudioDevice)
{
    // A saved device that does not exist here: the engine still comes up.
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "No Such Type");
    saved.setAttribute ("audioOutputDeviceName", "Gone");
    VSettings::getInstance()->setValue ("audio", &saved);
    // The saved device is read when an engine is created, so the running one has to go first.
    VAudioEngine::deleteInstance();
    engine = VAudioEngine::getInstance();
    // Settings outlive the engine; left in place, the bogus device would be picked up by later
    // tests.
    VSettings::getInstance()->removeValue ("audio");

    EXPECT_GT (engine->getDeviceSampleRate(), 0.0);
    auto* file = openLoaded();
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getLength(), 1000);
}
