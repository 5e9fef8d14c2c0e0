// A save killed mid-way leaves its temporary file beside the target; the next start removes it
// (it is journalled in the killed process's cache folder) and nothing else.
#include "DocumentTestHelpers.h"
#include "KlangornChildProcess.h"
#include "KlangornTestSupport.h"

#include "document/VAudioFile.h"
#include "document/settings/VSettings.h"
#include "platform/VTemporaryFileJournal.h"

using namespace klangorn::test;

namespace
{
constexpr const char* targetVariable = "KLANGORN_SAVE_CHILD_TARGET";

juce::Array<juce::File> temporaryFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (VTemporaryFileJournal::isTemporaryName (entry.getFile().getFileName()))
            found.add (entry.getFile());
    return found;
}

/** Starts this executable again on one test, sharing this process's profile. */
bool startChild (juce::ChildProcess& child, const juce::String& test, const juce::String& target)
{
    auto command = commandForThisExecutable();
    command.add ("--gtest_also_run_disabled_tests");
    command.add ("--gtest_filter=" + test);
    ScopedEnv home ("KLANGORN_TEST_HOME", juce::SystemStats::getEnvironmentVariable ("HOME", {}).toRawUTF8());
    ScopedEnv where (targetVariable, target.toRawUTF8());
    return child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}
} // namespace

// Run only as the child of the test below: saves a long document as FLAC and waits to be killed.
TEST (VSaveJournalChild, DISABLED_SavesUntilKilled)
{
    const auto target = juce::SystemStats::getEnvironmentVariable (targetVariable, {});
    if (target.isEmpty())
        GTEST_SKIP() << "started by VSaveJournal only";

    LoadedDocument document (2, 44100.0, 44100 * 120, [] (int c, int f) { return (float) ((f * 13 + c * 7) % 1000) / 2000.0f; }, 16);
    VSettings::getCacheFolder();
    auto info = document->getInfo();
    info.codec = codecFLAC;
    info.format = formatFLAC;
    document->saveAs (target, info, conversionQualityHigh, ditherOff);
    for (;;)
        juce::Thread::sleep (100);
}

TEST (VSettings_SaveJournal, TemporaryFileOfAKilledSaveIsRemovedByTheNextStart)
{
    TempFolder folder;
    const auto target = folder["killed.flac"];
    const auto keep = folder["keep.wav"];
    const auto unlisted = folder[".someone_temp1234.flac"];
    ASSERT_TRUE (keep.replaceWithText ("kept"));
    ASSERT_TRUE (unlisted.replaceWithText ("not ours"));

    juce::ChildProcess saver;
    ASSERT_TRUE (startChild (saver, "VSaveJournalChild.DISABLED_SavesUntilKilled", target.getFullPathName()));

    // Killed as soon as its temporary file exists, before the rename.
    const bool caught = pumpMessagesUntil ([&] { return temporaryFilesIn (folder.getFile()).size() > 1; }, 60000);
    saver.kill();
    saver.waitForProcessToFinish (10000);
    ASSERT_TRUE (caught) << saver.readAllProcessOutput();
    ASSERT_FALSE (target.exists()) << "the save completed before the kill";
    ASSERT_EQ (temporaryFilesIn (folder.getFile()).size(), 2);

    // The next start: a process creating its settings sweeps the caches of ended processes.
    juce::ChildProcess next;
    ASSERT_TRUE (startChild (next, "VSaveJournalChild.DISABLED_SettingsOnly", {}));
    next.waitForProcessToFinish (60000);

    const auto left = temporaryFilesIn (folder.getFile());
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (left[0], unlisted);
    EXPECT_EQ (keep.loadFileAsString(), "kept");
    EXPECT_FALSE (target.exists());
}

// The child that only starts: creating the settings sweeps the caches of ended processes.
TEST (VSaveJournalChild, DISABLED_SettingsOnly)
{
    VSettings::getInstance();
}
