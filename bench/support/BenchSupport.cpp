#include "BenchSupport.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace klangorn::bench
{
juce::File Context::input (const juce::String& name) const
{
    const auto file = material.getChildFile (name);
    if (! file.existsAsFile())
        fail ("missing material " + file.getFullPathName() + " (scripts/bench.sh generates it)");
    return file;
}

namespace
{
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

double medianSeconds (int runs, const std::function<void()>& run, const std::function<void()>& prepare)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        if (prepare)
            prepare();
        const auto start = now();
        run();
        times.push_back (now() - start);
    }
    return median (times);
}

double medianCommandSeconds (int runs, const juce::StringArray& command, juce::int64* peakKiB)
{
    // The peer runs under GNU time, which reports its peak resident memory: the rusage of a child
    // spawned from here would start from this process's own, shared until the exec.
    const auto timeReport = juce::File::createTempFile (".peak");
    std::vector<std::string> arguments;
    const bool haveTime = juce::File ("/usr/bin/time").existsAsFile();
    if (haveTime)
        for (const char* a : { "/usr/bin/time", "-f", "%M", "-o" })
            arguments.push_back (a);
    if (haveTime)
        arguments.push_back (timeReport.getFullPathName().toStdString());
    for (const auto& a : command)
        arguments.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<double> times;
    juce::int64 peak = 0;
    for (int i = 0; i < runs; ++i)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto start = now();
        pid_t pid = 0;
        const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
            fail ("cannot start " + command.joinIntoString (" "));
        int status = 0;
        rusage usage {};
        if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            fail ("failed: " + command.joinIntoString (" "));
        times.push_back (now() - start);
        if (haveTime)
            peak = std::max (peak, timeReport.loadFileAsString().trim().getLargeIntValue());
    }
    timeReport.deleteFile();
    if (peakKiB != nullptr)
        *peakKiB = peak;
    return median (times);
}

void resetPeakMemory()
{
    // "5" resets the peak resident set size of the process (Linux 4.0 and later).
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", f);
        std::fclose (f);
    }
}

juce::int64 peakMemoryKiB()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

void pumpUntil (const std::function<bool()>& done, const char* what)
{
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
    const auto end = now() + 3600.0;
    while (! done())
    {
        if (now() > end)
            fail (juce::String ("timed out: ") + what);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void report (const Result& r)
{
    // Tab-separated: the runner builds its table from these lines.
    std::printf ("BENCH\t%s\t%.6f\t%s\t%.6f\t%lld\t%lld\n", r.name.toRawUTF8(), r.klangornSeconds,
                 r.peer.isEmpty() ? "-" : r.peer.toRawUTF8(), r.peerSeconds, (long long) r.peakKiB,
                 (long long) r.peerPeakKiB);
    std::fflush (stdout);
}

void fail (const juce::String& message)
{
    std::fprintf (stderr, "benchmark failed: %s\n", message.toRawUTF8());
    std::fflush (stderr);
    std::_Exit (1);
}
} // namespace klangorn::bench
