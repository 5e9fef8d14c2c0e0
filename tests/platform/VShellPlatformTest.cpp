// The shell's platform layer: the per-user single-instance lock, quit signals through the message
// loop, and the journal of temporary save files.
#include "KlangornTestSupport.h"

#include "platform/VPlatform.h"
#include "platform/VQuitSignals.h"
#include "platform/VSingleInstanceLock.h"
#include "platform/VTemporaryFileJournal.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
// Gives the permission bits of the path itself: lstat does not follow a link, and -1, which no
// mode can equal, stands for a failed call. A folder's 040700 gives 0700 once the type bits are
// masked off.
int modeOf (const juce::File& f)
{
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
}
} // namespace

TEST (VSingleInstanceLock, OneHolderPerNameInAPrivateRuntimeFolder)
{
    TempFolder runtime;
    // Keeps the test away from the lock of an instance really running for this user.
    ScopedEnv env ("XDG_RUNTIME_DIR", runtime.getFile().getFullPathName().toRawUTF8());

    {
        VSingleInstanceLock first ("Klangorn");
        ASSERT_TRUE (first.isHeld());
        EXPECT_EQ (VSingleInstanceLock::getLockFolder(), runtime["klangorn"]);
        EXPECT_EQ (modeOf (runtime["klangorn"]), 0700);
        EXPECT_TRUE (runtime["klangorn/Klangorn.lock"].existsAsFile());

        // Both holders are in one process, so the lock has to conflict between objects; a POSIX
        // record lock belongs to the process and would alone let the second one in.
        VSingleInstanceLock second ("Klangorn");
        EXPECT_FALSE (second.isHeld()) << "a second holder while the first lives";
        EXPECT_TRUE (second.isHeldElsewhere());
        EXPECT_FALSE (first.isHeldElsewhere());
        VSingleInstanceLock other ("Other");
        EXPECT_TRUE (other.isHeld()) << "names are independent";
    }
    VSingleInstanceLock again ("Klangorn");
    EXPECT_TRUE (again.isHeld()) << "released with its holder";
}

TEST (VSingleInstanceLock, UnsafeRuntimeFoldersFallBackToTheSettingsFolder)
{
    TempFolder runtime;
    ScopedEnv env ("XDG_RUNTIME_DIR", runtime.getFile().getFullPathName().toRawUTF8());
    const auto folder = runtime["klangorn"];

    // Too open: tightened to 0700 and used.
    ASSERT_TRUE (folder.createDirectory());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    // The call itself tightens the folder, so the mode is read after it.
    EXPECT_EQ (VSingleInstanceLock::getLockFolder(), folder);
    EXPECT_EQ (modeOf (folder), 0700);
    folder.deleteRecursively();

    // A link in its place (to a folder anyone could have prepared) is not followed.
    TempFolder elsewhere;
    // The link leads to a real folder, so a check that followed links would accept it.
    ASSERT_TRUE (elsewhere.getFile().createSymbolicLink (folder, true));
    EXPECT_EQ (VSingleInstanceLock::getLockFolder(), VPlatform::getSettingsFolder());
    folder.deleteFile();

    // Another user's folder (the tests may run as root: hand it to "nobody").
    if (::getuid() == 0)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        EXPECT_EQ (VSingleInstanceLock::getLockFolder(), VPlatform::getSettingsFolder());
        VSingleInstanceLock lock ("Klangorn");
        // The fallback has to work as well as be named: the lock is taken and its file lies in the
        // settings folder.
        EXPECT_TRUE (lock.isHeld());
        EXPECT_TRUE (VPlatform::getSettingsFolder().getChildFile ("Klangorn.lock").existsAsFile());
    }

    ScopedEnv unset ("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ (VSingleInstanceLock::getLockFolder(), VPlatform::getSettingsFolder());
}

TEST (VQuitSignals, InterruptAndTerminateReachTheMessageThreadOnce)
{
    int calls = 0;
    // Has to come before the raise, as the default action of these signals would end the test
    // process. The callback refers to a local counter, so it must be removed before the test
    // returns.
    VQuitSignals::install ([&calls] { ++calls; });
    ASSERT_EQ (::raise (SIGTERM), 0);
    // Waiting for the first call before raising the next signal keeps two pending signals from
    // being taken as one.
    ASSERT_TRUE (pumpMessagesUntil ([&calls] { return calls == 1; }));
    ASSERT_EQ (::raise (SIGINT), 0);
    ASSERT_TRUE (pumpMessagesUntil ([&calls] { return calls == 2; }));
    // Gives a surplus call for the same signal time to arrive.
    pumpMessages (50);
    EXPECT_EQ (calls, 2);

    VQuitSignals::remove();
    // A null new action makes sigaction only read the current one.
    struct sigaction current {};
    ::sigaction (SIGTERM, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_DFL);
}

TEST (VTemporaryFileJournal, TemporaryNamesAreThoseOfHiddenTemporaryFiles)
{
    // The cases ask for a leading dot, _temp, at least one hexadecimal digit and at most one
    // extension after that: 7f passes, xyz does not, and .wav.bak is one extension too many.
    const struct { const char* name; bool temporary; } cases[] = {
        { ".take_temp1a2b3c4d.wav", true },
        { ".take_tempdeadbeef", true },
        { ".my.song_temp7f.flac", true },
        { "take_temp1a2b.wav", false },      // not hidden
        { ".take.wav", false },
        { ".take_temp.wav", false },         // no digits
        { ".take_tempxyz.wav", false },
        { ".take_temp12.wav.bak", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (VTemporaryFileJournal::isTemporaryName (c.name), c.temporary) << c.name;

    // What juce::TemporaryFile makes is recognised.
    juce::TemporaryFile made (juce::File ("/tmp/some take.wav"), juce::TemporaryFile::useHiddenFile);
    EXPECT_TRUE (VTemporaryFileJournal::isTemporaryName (made.getFile().getFileName())) << made.getFile().getFileName();
}

TEST (VTemporaryFileJournal, EntriesLiveWithTheirObjectAndOnlyListedTemporaryFilesAreRemoved)
{
    TempFolder folder;
    const auto journal = folder["cache/TemporaryFiles.txt"];
    folder["cache"].createDirectory();

    const auto listedTemp = folder[".take_temp1234abcd.wav"];
    // Never created: it stands for a temporary file that already got its final name.
    const auto listedButRenamed = folder[".gone_temp99.wav"];
    const auto listedOrdinary = folder["take.wav"];
    const auto unlistedTemp = folder[".other_temp42.wav"];
    {
        VTemporaryFileJournal::Entry kept (journal);
        kept.add (listedTemp);
        {
            VTemporaryFileJournal::Entry finished (journal);
            finished.add (folder[".done_tempff.wav"]);
            EXPECT_TRUE (journal.loadFileAsString().contains (".done_tempff.wav"));
        }
        EXPECT_FALSE (journal.loadFileAsString().contains (".done_tempff.wav")) << "left when its object went";
        VTemporaryFileJournal::add (journal, listedButRenamed);
        VTemporaryFileJournal::add (journal, listedOrdinary);

        for (auto& f : { listedTemp, listedOrdinary, unlistedTemp })
            ASSERT_TRUE (f.replaceWithText ("x"));

        // As if the process had been killed here: the entries stay.
        const auto copy = folder["cache/copy.txt"];
        // The entry of "kept" goes at the end of the block, so the removal works on a copy taken
        // while it is still listed. Of the three listed names only .take_temp1234abcd.wav counts:
        // .gone_temp99.wav does not exist and take.wav is no temporary name, hence 1.
        ASSERT_TRUE (journal.copyFileTo (copy));
        EXPECT_EQ (VTemporaryFileJournal::removeListedFiles (copy), 1);
        // The list goes too once it has been worked through.
        EXPECT_FALSE (copy.exists());
    }
    EXPECT_FALSE (listedTemp.exists());
    EXPECT_TRUE (listedOrdinary.existsAsFile()) << "an ordinary name is never removed";
    EXPECT_TRUE (unlistedTemp.existsAsFile()) << "an unlisted temporary file is never removed";
}
