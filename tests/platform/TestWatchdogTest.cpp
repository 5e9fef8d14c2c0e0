// The test main's watchdog: a test process that hangs past its limit prints the state of each of
// its threads and their stacks, names the test, and ends instead of running into ctest's limit.
#include "KlangornChildProcess.h"
#include "KlangornTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace klangorn::test;

namespace
{
constexpr const char* hangVariable = "KLANGORN_TEST_WATCHDOG_PROBE_HANGS";

std::mutex neverMutex;
std::condition_variable neverChanges;

/** Waits for a notification nobody sends. */
[[gnu::noinline]] void hangUntilTheWatchdogEnds()
{
    std::unique_lock<std::mutex> lock (neverMutex);
    for (;;)
        neverChanges.wait (lock);
}
} // namespace

TEST (TestWatchdog, AHangingTestLeavesTheStateAndStackOfEveryThreadAndEnds)
{
    if (std::getenv (hangVariable) != nullptr)
    {
        // The process this test starts: a second thread with a name of its own, then the hang.
        std::thread second ([] { hangUntilTheWatchdogEnds(); });
        pthread_setname_np (second.native_handle(), "watchdog-probe");
        hangUntilTheWatchdogEnds();
    }

    TempFolder folder;
    const auto log = folder["child.log"];
    ScopedEnv hang (hangVariable, "1");
    ScopedEnv limit ("KLANGORN_TEST_WATCHDOG_SECONDS", "2");
    // The child shares this process's profile, which this process removes.
    ScopedEnv home ("KLANGORN_TEST_HOME", juce::SystemStats::getEnvironmentVariable ("HOME", {}));

    // The child's status follows its output; a child that nothing ends is killed well after its
    // watchdog's limit.
    juce::StringArray command { "sh", "-c", "timeout -s KILL 240 \"$@\" >\"$0\" 2>&1; echo \"exit status $?\" >>\"$0\"",
                                log.getFullPathName() };
    command.addArray (commandForThisExecutable());
    command.add ("--gtest_filter=TestWatchdog.AHangingTestLeavesTheStateAndStackOfEveryThreadAndEnds");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command, 0));
    ASSERT_TRUE (child.waitForProcessToFinish (300000));
    const auto output = log.loadFileAsString();

    // Ended by its own abort (128 + SIGABRT), not by the outer kill.
    EXPECT_TRUE (output.contains ("exit status 134")) << output;
    EXPECT_TRUE (output.contains ("=== test watchdog: TestWatchdog.AHangingTestLeavesTheStateAndStackOfEveryThreadAndEnds has run for "))
        << output;
    // The /proc listing names every thread, the second one by its name, with its state.
    EXPECT_TRUE (output.contains ("'watchdog-probe' state ")) << output;
    // Natively gdb shows the test's own functions; under an emulator it shows the emulator's.
    EXPECT_TRUE (output.contains ("--- stacks of process ")) << output;
    if (juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_EMULATOR", {}).isEmpty())
    {
        EXPECT_TRUE (output.contains ("hangUntilTheWatchdogEnds")) << output;
        EXPECT_TRUE (output.contains ("Thread 2 ")) << output;
    }
    EXPECT_FALSE (output.contains ("[  PASSED  ]")) << output;
}
