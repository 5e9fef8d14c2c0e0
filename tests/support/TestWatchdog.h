// A test that runs past its limit leaves, before ctest ends it, the state of every thread of its
// process and of the processes it started, and their stacks (through gdb where it is installed),
// then aborts: the next hang is found from the log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace klangorn::test
{
/** Watches each test of the process (and the time before the first and after the last): one that
    runs longer than the limit gets its report on stderr and the process aborts. The limit is
    KLANGORN_TEST_WATCHDOG_SECONDS when set (0 turns the watchdog off), else just below the time
    ctest gives each test. */
class TestWatchdog : public ::testing::EmptyTestEventListener
{
public:
    explicit TestWatchdog (int limitSeconds);
    ~TestWatchdog() override;

    /** The limit from the environment, or the default below ctest's time limit. */
    static int limitFromEnvironment();

    void OnTestStart (const ::testing::TestInfo& test) override;
    void OnTestEnd (const ::testing::TestInfo& test) override;

private:
    /** What the watching thread shares with the listener; the thread holds it until it ends. */
    struct State
    {
        int limitSeconds = 0;
        std::mutex mutex;
        std::condition_variable changed;
        std::string running = "the start of the test process";
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
        bool stopping = false;
    };

    void restart (std::string what);
    static void watch (std::shared_ptr<State> state);
    [[noreturn]] static void reportAndAbort (const State& state, const std::string& what, long seconds);

    std::shared_ptr<State> state = std::make_shared<State>();
};
} // namespace klangorn::test
