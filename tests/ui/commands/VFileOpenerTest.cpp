// The one way the program opens files: named paths (folders searched, only readable audio files
// opened), a picked file (opened as it is, in the format given), the three rules for which file is
// current afterwards, and the file current instead of one whose load fails, which is told to the
// opening that asked. These tests run without an X server (ctest runs them with DISPLAY unset).
#include "EditTestHelpers.h"
#include "KlangornChildProcess.h"
#include "ShellTestSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"
#include "ui/commands/VFileOpener.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
/** A short silent mono WAV, its folders created. */
bool writeSilence (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return writeWav (file, 1, 8000.0, 16, 80, [] (int, int) { return 0.0f; });
}

void waitForAllActions (VAudioEngine& engine)
{
    for (int i = 0; i < engine.getNumFiles(); ++i)
        waitForActions (*engine.getFile (i));
}

/** Delivers messages until the failed loads have closed their documents and the others are
    loaded: that many files open, every one ready. */
bool settles (VAudioEngine& engine, int numFiles)
{
    const bool settled = pumpMessagesUntil ([&]
    {
        if (engine.getNumFiles() != numFiles)
            return false;
        for (int i = 0; i < numFiles; ++i)
            if (engine.getFile (i)->getStatus() != statusReady || engine.getFile (i)->hasPendingActions())
                return false;
        return true;
    });
    pumpMessages (20);
    return settled;
}
} // namespace

TEST (VFileOpener, NamedPathsOpenReadableFilesAndFolderContentsAndListWhatOpenedNothing)
{
    TempFolder folder;
    ClosesDocuments closes;
    ASSERT_TRUE (writeSilence (folder["first.wav"]));
    ASSERT_TRUE (writeSilence (folder["set/one.wav"]));
    ASSERT_TRUE (writeSilence (folder["set/inner/two.wav"]));
    folder["set/readme.txt"].replaceWithText ("x");
    folder["notes.txt"].replaceWithText ("x");
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);

    juce::StringArray notOpened;
    auto* last = opener.open (VOpenPaths::named ({ folder["first.wav"].getFullPathName(), folder["set"].getFullPathName(),
                                                   folder["nothing.wav"].getFullPathName(), folder["notes.txt"].getFullPathName() }),
                              VOpenRule::lastOpenedIfNoneIsCurrent, &notOpened);
    ASSERT_EQ (engine->getNumFiles(), 3);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (engine->getFile (0)->getFileName(), "first.wav");
    juce::StringArray names;
    for (int i = 1; i < 3; ++i)
        names.add (engine->getFile (i)->getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "one.wav", "two.wav" }));
    EXPECT_EQ (notOpened.joinIntoString ("|"), folder["nothing.wav"].getFullPathName() + "|" + folder["notes.txt"].getFullPathName());

    EXPECT_EQ (opener.open (VOpenPaths::named (juce::StringArray (folder["set/readme.txt"].getFullPathName())), VOpenRule::lastOpened), nullptr);
    EXPECT_EQ (engine->getNumFiles(), 3);
    waitForAllActions (*engine);
}

// Each named path that opens nothing is told with its cause, the path named in full.
TEST (VFileOpener, NamedPathsThatOpenNothingAreToldWithTheirCause)
{
    TempFolder folder;
    ClosesDocuments closes;
    ASSERT_TRUE (folder["empty"].createDirectory());
    ASSERT_TRUE (folder["texts/readme.txt"].getParentDirectory().createDirectory());
    ASSERT_TRUE (folder["texts/readme.txt"].replaceWithText ("x"));
    ASSERT_TRUE (folder["notes.txt"].replaceWithText ("x"));
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);

    const struct { const char* name; const char* says; } cases[] = {
        { "nothing.wav", "PATH does not exist." },
        { "empty", "The folder PATH holds no audio file that can be read." },
        { "texts", "The folder PATH holds no audio file that can be read." },
        { "notes.txt", "The file PATH is not an audio file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder[c.name].getFullPathName();
        juce::StringArray notOpened;
        EXPECT_EQ (opener.open (VOpenPaths::named (juce::StringArray (path)), VOpenRule::lastOpened, &notOpened), nullptr);
        EXPECT_EQ (notOpened, juce::StringArray (path));
        EXPECT_EQ (VPathOpener::describeNotOpened (path), juce::String (c.says).replace ("PATH", path.quoted()));
    }
    EXPECT_EQ (engine->getNumFiles(), 0);
}

// A file the user may not read opens, whichever way it is asked for (named on the command line
// or dropped, picked in File > Open or the Browser), and its load fails saying why; dragged, it
// is taken. Root reads every file, so as root the test runs again in a child of this executable
// without the capabilities that let it.
TEST (VFileOpener, AFileTheUserMayNotReadOpensAndItsLoadSaysWhy)
{
    constexpr const char* childMark = "KLANGORN_TEST_WITHOUT_READ_OVERRIDE";
    if (::geteuid() == 0 && std::getenv (childMark) == nullptr)
    {
        juce::StringArray command { "setpriv", "--bounding-set", "-dac_override,-dac_read_search" };
        command.addArray (commandForThisExecutable());
        command.add ("--gtest_filter=VFileOpener.AFileTheUserMayNotReadOpensAndItsLoadSaysWhy");
        ::setenv (childMark, "1", 1);
        juce::ChildProcess child;
        const bool started = child.start (command);
        ::unsetenv (childMark);
        ASSERT_TRUE (started);
        const auto output = child.readAllProcessOutput();
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    TempFolder folder;
    MessageRecorder boxes;
    const auto locked = folder["locked.wav"];
    ASSERT_TRUE (writeSilence (locked));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_FALSE (locked.hasReadAccess()) << "the user may read a file of mode 000";
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);
    EXPECT_TRUE (opener.canOpen (juce::StringArray (locked.getFullPathName())));

    for (const auto& paths : { VOpenPaths::named (juce::StringArray (locked.getFullPathName())), VOpenPaths::picked (locked.getFullPathName()) })
    {
        SCOPED_TRACE (paths.searched ? "named" : "picked");
        ClosesDocuments closes;
        const int boxesBefore = boxes.count();
        juce::StringArray notOpened, failed, reasons;
        ASSERT_NE (opener.open (paths, VOpenRule::lastOpened, &notOpened,
                                [&] (const juce::String& p, const juce::String& reason) { failed.add (p); reasons.add (reason); }),
                   nullptr);
        EXPECT_TRUE (notOpened.isEmpty());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->getNumFiles() == 0 && boxes.count() > boxesBefore; }));
        EXPECT_EQ (failed, juce::StringArray (locked.getFullPathName()));
        const juce::ScopedLock sl (boxes.lock);
        EXPECT_EQ (boxes.texts[boxesBefore], "The file \"locked.wav\" cannot be read: you have no permission to read it.");
        // The one told of the failure has the box's reason.
        EXPECT_EQ (reasons, juce::StringArray (boxes.texts[boxesBefore]));
    }
}

// A picked file opens whatever its name (the load then decides), in the format it is given; a
// path that names no file opens nothing.
TEST (VFileOpener, APickedFileOpensAsItIs)
{
    TempFolder folder;
    ClosesDocuments closes;
    ASSERT_TRUE (writeSilence (folder["take.dat"]));
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);

    EXPECT_EQ (opener.open (VOpenPaths::named (juce::StringArray (folder["take.dat"].getFullPathName())), VOpenRule::lastOpened), nullptr)
        << "named: not a readable audio file";
    VAudioFileInfo format;
    format.sampleRate = 8000;
    format.numChannels = 1;
    auto* picked = opener.open (VOpenPaths::picked (folder["take.dat"].getFullPathName(), format), VOpenRule::lastOpened);
    ASSERT_NE (picked, nullptr);
    EXPECT_EQ (picked->getFilePath(), folder["take.dat"].getFullPathName());

    juce::StringArray notOpened;
    EXPECT_EQ (opener.open (VOpenPaths::picked (folder["gone.wav"].getFullPathName()), VOpenRule::lastOpened, &notOpened), nullptr);
    EXPECT_EQ (notOpened, juce::StringArray (folder["gone.wav"].getFullPathName()));
    waitForAllActions (*engine);
}

// Which file is current afterwards, by rule, with a file current before and with files open but
// none current. The first file into an empty engine is current whatever the rule (the engine's
// own rule).
TEST (VFileOpener, TheRuleDecidesWhichFileIsCurrent)
{
    TempFolder folder;
    ASSERT_TRUE (writeSilence (folder["a.wav"]));
    ASSERT_TRUE (writeSilence (folder["b.wav"]));
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);

    enum class Before { current, noneCurrent };
    enum class After { opened, asBefore };
    const struct { VOpenRule rule; Before before; After after; } cases[] = {
        { VOpenRule::lastOpened, Before::current, After::opened },
        { VOpenRule::lastOpened, Before::noneCurrent, After::opened },
        { VOpenRule::lastOpenedIfNoneIsCurrent, Before::current, After::asBefore },
        { VOpenRule::lastOpenedIfNoneIsCurrent, Before::noneCurrent, After::opened },
        { VOpenRule::currentUnchanged, Before::current, After::asBefore },
        { VOpenRule::currentUnchanged, Before::noneCurrent, After::asBefore },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.rule * 10 + (int) c.before);
        ClosesDocuments closes;
        auto* first = opener.open (VOpenPaths::named (juce::StringArray (folder["a.wav"].getFullPathName())), c.rule);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (engine->getCurrentFile(), first) << "the first file of an empty engine";
        if (c.before == Before::noneCurrent)
            engine->setCurrentFileIndex (-1);
        auto* const currentBefore = engine->getCurrentFile();

        auto* second = opener.open (VOpenPaths::picked (folder["b.wav"].getFullPathName()), c.rule);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (engine->getCurrentFile(), c.after == After::opened ? second : currentBefore);
        waitForAllActions (*engine);
    }
}

// A file an opening made current counts only once it has loaded: when its load fails, the last
// file of the same opening that can still be shown becomes current, else the file current before,
// else none; never a file the user made current meanwhile.
TEST (VFileOpener, AFailedLoadLeavesTheFileShownBeforeCurrent)
{
    TempFolder folder;
    MessageRecorder boxes;
    for (auto* name : { "a.wav", "b.wav" })
        ASSERT_TRUE (writeSilence (folder[name]));
    for (auto* name : { "bad.wav", "worse.wav" })
        ASSERT_TRUE (folder[name].replaceWithText ("no audio in here"));
    auto* engine = VAudioEngine::getInstance();
    VFileOpener opener (*engine);
    const auto paths = [&] (const juce::StringArray& names)
    {
        juce::StringArray result;
        for (auto& name : names)
            result.add (folder[name].getFullPathName());
        return VOpenPaths::named (result);
    };
    const auto currentName = [&] { return engine->getCurrentFile() != nullptr ? engine->getCurrentFile()->getFileName() : juce::String(); };

    const struct
    {
        const char* shownBefore;
        juce::StringArray opened;
        VOpenRule rule;
        const char* currentAfter;
    } cases[] = {
        { "a.wav", { "bad.wav" }, VOpenRule::lastOpened, "a.wav" },
        { "", { "b.wav", "bad.wav" }, VOpenRule::lastOpened, "b.wav" },
        { "", { "bad.wav", "b.wav" }, VOpenRule::lastOpened, "b.wav" },
        { "", { "bad.wav", "b.wav" }, VOpenRule::lastOpenedIfNoneIsCurrent, "b.wav" },
        { "a.wav", { "b.wav", "bad.wav", "worse.wav" }, VOpenRule::lastOpened, "b.wav" },
        { "a.wav", { "bad.wav", "worse.wav" }, VOpenRule::lastOpened, "a.wav" },
        { "", { "bad.wav" }, VOpenRule::lastOpened, "" },
        { "a.wav", { "bad.wav" }, VOpenRule::lastOpenedIfNoneIsCurrent, "a.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shownBefore) + " + " + c.opened.joinIntoString (" ") + " rule " + juce::String ((int) c.rule));
        ClosesDocuments closes;
        int good = 0;
        if (juce::String (c.shownBefore).isNotEmpty())
        {
            opener.open (paths ({ c.shownBefore }), VOpenRule::lastOpened);
            ASSERT_TRUE (settles (*engine, ++good));
        }
        juce::StringArray unreadable, toldFailed;
        for (auto& name : c.opened)
        {
            const bool bad = name.contains ("bad") || name.contains ("worse");
            good += bad ? 0 : 1;
            if (bad)
                unreadable.add (folder[name].getFullPathName());
        }

        opener.open (paths (c.opened), c.rule, nullptr, [&toldFailed] (const juce::String& path, const juce::String&) { toldFailed.add (path); });
        EXPECT_TRUE (settles (*engine, good));
        EXPECT_EQ (currentName().toStdString(), c.currentAfter);
        toldFailed.sort (false);
        EXPECT_EQ (toldFailed, unreadable);   // each failed load once, no loaded file
    }

    // The user's own choice, made while the load still ran, stands.
    ClosesDocuments closes;
    opener.open (paths ({ "a.wav", "b.wav" }), VOpenRule::lastOpened);
    ASSERT_TRUE (settles (*engine, 2));
    opener.open (paths ({ "bad.wav" }), VOpenRule::lastOpened);
    engine->setCurrentFileIndex (0);
    EXPECT_TRUE (settles (*engine, 2));
    EXPECT_EQ (currentName().toStdString(), "a.wav");
    EXPECT_GT (boxes.count(), 0);
}
