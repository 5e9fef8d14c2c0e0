/*
 * Opens folders and files through VDesktopOpener with a fake opener in place of the desktop's, and
 * compares the arguments it was started with to the path asked for. The return value tells whether
 * an opener could be started for a suitable target; a failure after that comes later, through an
 * optional callback that needs the message loop to run. Tests that start the opener wait for its
 * recorded arguments before they look for side effects.
 */
#include "FakeDesktopOpener.h"

#include "platform/VDesktopOpener.h"

using klangorn::test::FakeDesktopOpener;
using klangorn::test::ScopedEnv;
using klangorn::test::TempFolder;
using klangorn::test::pumpMessagesUntil;

TEST (VDesktopOpener, HostileNamesReachTheOpenerAsOneArgumentAndRunNothing)
{
    FakeDesktopOpener opener;
    TempFolder place;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Pasted into a shell line, the names with touch would create a file called pwned; none holds
    // a slash, so each is one legal file name.
    const char* const names[] = { "a$(touch pwned)b", "x; touch pwned; y", "it's \"quoted\"", "`touch pwned`",
                                  "line\nbreak & touch pwned", "-rf" };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto folder = place[name];
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile (juce::String (name) + ".txt");
        ASSERT_TRUE (file.replaceWithText ("text"));

        for (const bool openingFolder : { true, false })
        {
            opener.reset();
            const auto target = openingFolder ? folder : file;
            ASSERT_TRUE (openingFolder ? VDesktopOpener::openFolder (target) : VDesktopOpener::openFile (target));
            // Comparing the whole list fails for a split name as well as for an added argument.
            EXPECT_EQ (opener.waitForArguments(), juce::StringArray (target.getFullPathName()));
        }
    }

    // The touch uses a relative path, so the file would land in the working directory of whatever
    // shell ran it.
    for (const auto& where : { cwd, place.getFile(), opener.bin.getFile(), juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
        EXPECT_FALSE (where.getChildFile ("pwned").exists()) << where.getFullPathName();
}

TEST (VDesktopOpener, AnExecutableFileIsOpenedNeverRun)
{
    FakeDesktopOpener opener;
    TempFolder place;
    const auto program = place["program.sh"];
    const auto marker = place["ran"];
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    ASSERT_TRUE (VDesktopOpener::openFile (program));
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray (program.getFullPathName()));
    // Means something only after the wait above, when the opener has already been started with the
    // script's path.
    EXPECT_FALSE (marker.exists());
}

TEST (VDesktopOpener, RefusesWhatIsNotThereAndReportsAMissingOpener)
{
    TempFolder place;
    const auto file = place["file.txt"];
    ASSERT_TRUE (file.replaceWithText ("text"));
    {
        // With an opener at hand, a refusal here comes from the target, which is missing or of the
        // wrong kind.
        FakeDesktopOpener opener;
        EXPECT_FALSE (VDesktopOpener::openFolder (file));
        EXPECT_FALSE (VDesktopOpener::openFolder (place["missing"]));
        EXPECT_FALSE (VDesktopOpener::openFile (place.getFile()));
        EXPECT_FALSE (VDesktopOpener::openFile (place["missing.txt"]));
        EXPECT_FALSE (opener.log().exists());
    }

    TempFolder emptyBin;
    // Now the targets are good and the search path is empty, so false means that no opener was
    // found.
    ScopedEnv path ("PATH", emptyBin.getFile().getFullPathName());
    EXPECT_FALSE (VDesktopOpener::openFolder (place.getFile()));
    EXPECT_FALSE (VDesktopOpener::openFile (file));
}

// The opener tells only its standard error when the desktop has no application for the path: its
// exit code reaches the caller on the message thread. A success, reaped before the failure that
// follows it started, reaches nobody.
TEST (VDesktopOpener, AFailingOpenerIsReportedOnTheMessageThread)
{
    TempFolder place;
    // Declared outside the block, since the first callback refers to its flag and could still run
    // while the second opener is awaited.
    bool succeededReported = false, failedReported = false, onMessageThread = false;
    {
        FakeDesktopOpener opener (0);
        ASSERT_TRUE (VDesktopOpener::openFolder (place.getFile(), [&] { succeededReported = true; }));
        EXPECT_EQ (opener.waitForArguments(), juce::StringArray (place.getFile().getFullPathName()));
    }
    FakeDesktopOpener opener (3);
    ASSERT_TRUE (VDesktopOpener::openFolder (place.getFile(), [&]
    {
        failedReported = true;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }));
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray (place.getFile().getFullPathName()));
    EXPECT_TRUE (pumpMessagesUntil ([&failedReported] { return failedReported; }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (succeededReported);
}
