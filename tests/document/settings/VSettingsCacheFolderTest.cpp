/*
 * Checks that each running process keeps a cache folder of its own inside the shared "Caches"
 * folder, and that a start of the settings clears away what ended processes left there. A start is
 * imitated by restartSettings(), which drops and recreates the VSettings instance. For a second
 * live process the test executable launches itself: the child reports its folder on standard
 * output and waits until the parent creates a release file. Environment variables carry the
 * profile and the release path to the child.
 */
#include "KlangornChildProcess.h"
#include "KlangornTestSupport.h"

#include "document/settings/VSettings.h"

#include <cstdlib>
#include <iostream>

namespace
{
// Holds the parent's HOME, and also tells the child's test that it was started on purpose: when it
// is empty that test skips itself.
constexpr const char* holderHomeVariable = "KLANGORN_TEST_HOLD_CACHE_HOME";
constexpr const char* holderReleaseVariable = "KLANGORN_TEST_HOLD_CACHE_RELEASE";
// Marks the one line the parent needs among the test framework's own output.
constexpr const char* holderOutputPrefix = "HELD CACHE FOLDER: ";

// Starts this test executable again as a second process that takes its cache folder in the same
// settings folder and keeps running until the release file appears.
class CacheHoldingProcess
{
public:
    explicit CacheHoldingProcess (const juce::File& releaseFile)
    {
        // Set before the start because the child inherits the environment as it is then, and
        // removed afterwards so that later children of this process do not see it.
        setenv (holderHomeVariable, juce::SystemStats::getEnvironmentVariable ("HOME", {}).toRawUTF8(), 1);
        setenv (holderReleaseVariable, releaseFile.getFullPathName().toRawUTF8(), 1);
        auto command = klangorn::test::commandForThisExecutable();
        // The holder test is disabled by its name, so it needs this flag to run; the filter keeps
        // the child from running any other test.
        command.addArray ({ "--gtest_also_run_disabled_tests",
                            "--gtest_filter=VSettingsCacheHolder.DISABLED_HoldsItsCacheFolder" });
        started = process.start (command);
        unsetenv (holderHomeVariable);
        unsetenv (holderReleaseVariable);
    }

    ~CacheHoldingProcess()
    {
        if (process.isRunning()) // a failed check left it waiting for the release file
            process.kill();
    }

    /** The folder the child reports once it holds it, or an empty File when it ended first. */
    juce::File waitForHeldFolder()
    {
        juce::String output;
        char c = 0;
        // One byte at a time: a larger read waits for the buffer to fill or the child to end.
        while (started && process.readProcessOutput (&c, 1) == 1)
        {
            output += juce::String::charToString ((juce::juce_wchar) (juce::uint8) c);
            // The path counts only once its newline has arrived. After "HELD CACHE FOLDER: /a/b"
            // without one, the loop reads on, since more of the path may follow.
            const auto line = output.fromFirstOccurrenceOf (holderOutputPrefix, false, false);
            if (line.containsChar ('\n'))
                return juce::File (line.upToFirstOccurrenceOf ("\n", false, false).trim());
        }
        // Reached when the child did not start or its output ended without the line.
        ADD_FAILURE() << "child output: " << output;
        return {};
    }

    bool finishedCleanly()
    {
        // A test executable returns 0 only if its checks passed, so this covers the child's own
        // assertions as well.
        return process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    }

    bool started = false;
    juce::ChildProcess process;
};

// True for direct children only: /a/b is inside /a, /a/b/c is not.
bool isInside (const juce::File& file, const juce::File& folder) { return file.getParentDirectory() == folder; }

void restartSettings()
{
    // Without this, getInstance() would return the existing object and no start would take place.
    VSettings::deleteInstance();
    VSettings::getInstance();
}
} // namespace

// Runs only as the child of CacheFolderOfARunningProcessSurvivesAnotherStart.
TEST (VSettingsCacheHolder, DISABLED_HoldsItsCacheFolder)
{
    const auto home = juce::SystemStats::getEnvironmentVariable (holderHomeVariable, {});
    const juce::File release (juce::SystemStats::getEnvironmentVariable (holderReleaseVariable, {}));
    if (home.isEmpty())
        GTEST_SKIP() << "started by another test only";

    // The parent's profile, so both processes share one "Caches" folder.
    setenv ("HOME", home.toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").toRawUTF8(), 1);
    const auto folder = VSettings::getCacheFolder();
    // Written before the folder is reported, so the parent can rely on the file once it has read
    // the line.
    ASSERT_TRUE (folder.getChildFile ("child_1.pcm").replaceWithText ("samples"));
    // std::endl also flushes; otherwise the line could stay in the child's buffer while both
    // processes wait for each other.
    std::cout << holderOutputPrefix << folder.getFullPathName() << std::endl;

    // Ends the child after a minute if the parent never releases it, and the check after the loop
    // then makes it fail.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! release.exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);
    EXPECT_TRUE (release.exists());
}

TEST (VSettingsCacheFolder, OwnFolderInsideCachesStableAndRecreated)
{
    restartSettings();
    const auto folder = VSettings::getCacheFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (isInside (folder, VSettings::getCachesFolder()));
    EXPECT_EQ (VSettings::getCachesFolder(), VSettings::getSettingsFolder().getChildFile ("Caches"));

    ASSERT_TRUE (folder.getChildFile ("doc_1.pcm").replaceWithText ("x"));
    restartSettings();
    EXPECT_EQ (VSettings::getCacheFolder(), folder) << "one folder for the whole run";
    EXPECT_TRUE (folder.getChildFile ("doc_1.pcm").existsAsFile()) << "a start never deletes this process's own caches";

    // Clearing the folder's files must not leave it unprotected.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        entry.getFile().deleteFile();
    EXPECT_EQ (VSettings::getCacheFolder(), folder);
    // The lock file has to be there again after the call above, even though the loop cleared the
    // folder's files.
    ASSERT_TRUE (folder.getChildFile (".lock").existsAsFile());

    // With the folder itself gone, the next call has to create one rather than return a path to
    // nothing.
    ASSERT_TRUE (folder.deleteRecursively());
    const auto again = VSettings::getCacheFolder();
    EXPECT_TRUE (again.isDirectory());
    EXPECT_TRUE (isInside (again, VSettings::getCachesFolder()));
}

TEST (VSettingsCacheFolder, StartDeletesWhatEndedRunsLeft)
{
    const auto caches = VSettings::getCachesFolder();
    caches.createDirectory();
    const auto endedWithLock = caches.getChildFile ("Process-999991");
    const auto endedWithoutLock = caches.getChildFile ("Process-999992");
    // create() also makes the missing parent folders, so the two process folders come into being
    // here.
    endedWithLock.getChildFile ("a_1.pcm").create();
    // An empty lock file that no process holds: its mere presence must not save the folder.
    endedWithLock.getChildFile (".lock").create();
    endedWithoutLock.getChildFile ("a_1.pks").create();
    // Lies directly in "Caches", outside any process folder, and has to go as well.
    const auto loose = caches.getChildFile ("pasteboard.pcm");
    loose.create();
    ASSERT_TRUE (endedWithLock.getChildFile ("a_1.pcm").existsAsFile() && loose.existsAsFile());

    restartSettings();
    EXPECT_FALSE (endedWithLock.exists());
    EXPECT_FALSE (endedWithoutLock.exists());
    EXPECT_FALSE (loose.exists());
    EXPECT_TRUE (VSettings::getCacheFolder().isDirectory());
}

TEST (VSettingsCacheFolder, CacheFolderOfARunningProcessSurvivesAnotherStart)
{
    klangorn::test::TempFolder temp;
    const auto release = temp["release"];
    // Taken before the child starts, so this process already has its folder and the child must end
    // up with a different one.
    const auto own = VSettings::getCacheFolder();

    CacheHoldingProcess child (release);
    ASSERT_TRUE (child.started);
    const auto childFolder = child.waitForHeldFolder();
    ASSERT_TRUE (childFolder.isDirectory());
    EXPECT_TRUE (isInside (childFolder, VSettings::getCachesFolder()));
    EXPECT_NE (childFolder, own);

    restartSettings(); // this process "starts" while the child runs
    EXPECT_TRUE (childFolder.getChildFile ("child_1.pcm").existsAsFile());
    EXPECT_TRUE (own.isDirectory());

    // The child waits for this file, so it has to exist before the wait for its end.
    release.create();
    EXPECT_TRUE (child.finishedCleanly());

    restartSettings(); // the next start after the child ended
    // The same folder that survived the restart above is now a leftover, as its process has ended.
    EXPECT_FALSE (childFolder.exists());
    EXPECT_TRUE (own.isDirectory());
}
