#include "TestWatchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef KLANGORN_TEST_TIMEOUT_SECONDS
 #define KLANGORN_TEST_TIMEOUT_SECONDS 600
#endif

namespace klangorn::test
{
namespace
{
std::string readProcFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string firstLine (const std::string& text) { return text.substr (0, text.find ('\n')); }

std::vector<int> numericEntries (const std::string& folder)
{
    std::vector<int> numbers;
    if (DIR* dir = opendir (folder.c_str()))
    {
        while (const dirent* entry = readdir (dir))
            if (const int number = std::atoi (entry->d_name); number > 0)
                numbers.push_back (number);
        closedir (dir);
    }
    std::sort (numbers.begin(), numbers.end());
    return numbers;
}

/** A /proc stat line's name (between the parentheses) and the fields after it. */
struct Stat
{
    std::string name;
    std::vector<std::string> fields; // from the state on
};

Stat parseStat (const std::string& line)
{
    Stat stat;
    const auto open = line.find ('('), close = line.rfind (')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return stat;
    stat.name = line.substr (open + 1, close - open - 1);
    std::istringstream rest (line.substr (close + 1));
    for (std::string field; rest >> field;)
        stat.fields.push_back (field);
    return stat;
}

/** This process and every process below it, parents before their children. */
std::vector<int> processTreeOf (int root)
{
    std::vector<std::pair<int, int>> parentOf; // (pid, ppid)
    for (const int pid : numericEntries ("/proc"))
        if (const auto stat = parseStat (readProcFile ("/proc/" + std::to_string (pid) + "/stat")); stat.fields.size() > 1)
            parentOf.emplace_back (pid, std::atoi (stat.fields[1].c_str()));
    std::vector<int> tree { root };
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parentOf)
            if (ppid == tree[i] && pid != root)
                tree.push_back (pid);
    return tree;
}

std::string commandLineOf (int pid)
{
    auto command = readProcFile ("/proc/" + std::to_string (pid) + "/cmdline");
    std::replace (command.begin(), command.end(), '\0', ' ');
    return command;
}

/** Each thread's name, state, the kernel function it waits in and its system call (number and
    arguments, or "running"), with the kernel's stack where it may be read. */
void printThreadsOf (int pid)
{
    const auto base = "/proc/" + std::to_string (pid);
    std::fprintf (stderr, "--- process %d: %s\n", pid, commandLineOf (pid).c_str());
    for (const int tid : numericEntries (base + "/task"))
    {
        const auto task = base + "/task/" + std::to_string (tid);
        const auto stat = parseStat (readProcFile (task + "/stat"));
        std::fprintf (stderr, "  thread %d '%s' state %s, waits in %s, system call %s\n", tid, stat.name.c_str(),
                      stat.fields.empty() ? "?" : stat.fields[0].c_str(), readProcFile (task + "/wchan").c_str(),
                      firstLine (readProcFile (task + "/syscall")).c_str());
        std::istringstream stack (readProcFile (task + "/stack"));
        for (std::string line; std::getline (stack, line);)
            std::fprintf (stderr, "      %s\n", line.c_str());
    }
}

bool gdbInstalled()
{
    const char* path = std::getenv ("PATH");
    std::istringstream folders (path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline (folders, folder, ':');)
        if (! folder.empty() && access ((folder + "/gdb").c_str(), X_OK) == 0)
            return true;
    return false;
}

/** Every thread's stack of the process as gdb shows it (under an emulator, the emulator's own). */
void printStacksOf (int pid, int limitSeconds)
{
    std::fprintf (stderr, "--- stacks of process %d (gdb):\n", pid);
    std::fflush (stderr);
    const auto command = "timeout -s KILL " + std::to_string (limitSeconds) + " gdb -p " + std::to_string (pid)
                       + " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' </dev/null 2>&1";
    if (FILE* gdb = popen (command.c_str(), "r"))
    {
        char line[4096];
        while (std::fgets (line, sizeof (line), gdb) != nullptr)
            std::fputs (line, stderr);
        pclose (gdb);
    }
}
} // namespace

TestWatchdog::TestWatchdog (int limit)
{
    state->limitSeconds = limit;
    // Detached, not joined: under qemu-i386 a join after the process raised a signal to itself
    // (the quit-signal tests do) fails with EDEADLK. The thread ends soon after it is told to.
    if (limit > 0)
        std::thread (watch, state).detach();
}

TestWatchdog::~TestWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->stopping = true;
    }
    state->changed.notify_all();
}

int TestWatchdog::limitFromEnvironment()
{
    if (const char* value = std::getenv ("KLANGORN_TEST_WATCHDOG_SECONDS"); value != nullptr && *value != 0)
        return std::max (0, std::atoi (value));
    // Room below ctest's limit for the report (30 s of 600): gdb reads the symbols of every
    // library loaded. What /proc shows is printed first, so it stays even if ctest ends gdb.
    constexpr int timeout = KLANGORN_TEST_TIMEOUT_SECONDS;
    return timeout - std::max (10, timeout / 20);
}

void TestWatchdog::OnTestStart (const ::testing::TestInfo& test)
{
    restart (std::string (test.test_suite_name()) + "." + test.name());
}

void TestWatchdog::OnTestEnd (const ::testing::TestInfo& test)
{
    restart ("the time after " + std::string (test.test_suite_name()) + "." + test.name());
}

void TestWatchdog::restart (std::string what)
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->running = std::move (what);
        state->since = std::chrono::steady_clock::now();
    }
    state->changed.notify_all();
}

void TestWatchdog::watch (std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock (state->mutex);
    while (! state->stopping)
    {
        const auto deadline = state->since + std::chrono::seconds (state->limitSeconds);
        if (std::chrono::steady_clock::now() >= deadline)
        {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (std::chrono::steady_clock::now() - state->since).count();
            const auto what = state->running;
            lock.unlock();
            reportAndAbort (*state, what, (long) seconds);
        }
        state->changed.wait_until (lock, deadline);
    }
}

void TestWatchdog::reportAndAbort (const State& state, const std::string& what, long seconds)
{
    const int self = (int) getpid();
    std::fprintf (stderr, "\n=== test watchdog: %s has run for %ld s, past the limit of %d s (KLANGORN_TEST_WATCHDOG_SECONDS);"
                          " the threads of process %d and of the processes it started:\n",
                  what.c_str(), seconds, state.limitSeconds, self);
    const auto processes = processTreeOf (self);
    for (const int pid : processes)
        printThreadsOf (pid);
    if (gdbInstalled())
    {
        // Where the kernel lets only a debugger's parent attach (Yama), this one may attach too.
        prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        // Within the time left before ctest ends the process, this one's stacks first.
        const auto reportEnds = std::chrono::steady_clock::now() + std::chrono::seconds (25);
        for (const int pid : processes)
        {
            const auto left = std::chrono::duration_cast<std::chrono::seconds> (reportEnds - std::chrono::steady_clock::now()).count();
            if (left < 2)
                break;
            printStacksOf (pid, (int) std::min<long long> (left, 15));
        }
    }
    else
    {
        std::fprintf (stderr, "--- no stacks: gdb is not installed\n");
    }
    std::fprintf (stderr, "=== test watchdog: aborting the test process\n");
    std::fflush (stderr);
    std::abort();
}
} // namespace klangorn::test
