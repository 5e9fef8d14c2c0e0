// A small file system that fills up, for tests of what happens when the disk is full: the test
// runs again in a child process with a private mount namespace (unshare -m), where a tmpfs of a
// chosen size is mounted over this process's cache folder. Nothing is visible outside the child,
// and the mount ends with it. Needs root; skipped with a message otherwise.
#pragma once

#include "KlangornChildProcess.h"
#include "KlangornTestSupport.h"

#include "document/settings/VSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace klangorn::test
{
inline constexpr const char* privateMountVariable = "KLANGORN_TEST_PRIVATE_MOUNTS";

/** True inside the child that runs with private mounts. */
inline bool isInPrivateMountNamespace()
{
    return std::getenv (privateMountVariable) != nullptr;
}

/** In the parent: runs the current test in a child under `unshare -m` and passes on its result.
    Fails the test when the child fails, skips it when the child skipped or cannot be started. */
inline void runCurrentTestWithPrivateMounts()
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root: disk-full test skipped";

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::StringArray command { "unshare", "-m", "--propagation", "private" };
    command.addArray (commandForThisExecutable());
    command.add (juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name());

    ScopedEnv inChild (privateMountVariable, "1");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command)) << command.joinIntoString (" ");
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000)) << output;
    if (output.contains ("[  SKIPPED ]") && ! output.contains ("[  PASSED  ] 1 test"))
        GTEST_SKIP() << output;
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

/** In the child: mounts a tmpfs of the given size over this process's cache folder. */
inline bool mountSmallCacheFolder (juce::int64 bytes)
{
    const auto folder = VSettings::getCacheFolder();
    const auto options = "size=" + juce::String (bytes);
    return ::mount ("klangorn-test", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
}

/** Bytes still free on the file system of a folder. */
inline juce::int64 getFreeBytes (const juce::File& folder)
{
    struct statvfs status {};
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &status) != 0)
        return -1;
    return (juce::int64) status.f_bavail * (juce::int64) status.f_frsize;
}

/** Fills the folder's file system with one file until about bytesLeft remain free. */
inline bool fillLeaving (const juce::File& folder, juce::int64 bytesLeft)
{
    const auto toFill = getFreeBytes (folder) - bytesLeft;
    if (toFill <= 0)
        return toFill == 0;
    juce::FileOutputStream out (folder.getChildFile ("filler"));
    juce::MemoryBlock chunk (65536, true);
    for (juce::int64 done = 0; done < toFill;)
    {
        const auto n = (size_t) juce::jmin ((juce::int64) chunk.getSize(), toFill - done);
        if (! out.write (chunk.getData(), n))
            return false;
        done += (juce::int64) n;
    }
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace klangorn::test
