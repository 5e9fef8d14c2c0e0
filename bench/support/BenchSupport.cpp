/*
 * Times a case's own work against a peer's and prints the figures as one line. The interleave
 * functions take the two sides in turn, collect wall times and hand them to fillSpreads, which
 * stores medians, ranges and pairwise ratios in the Result; a command-line peer goes through
 * CommandRunner, which also finds its peak memory. The case fills in this process's own peak
 * itself, calling resetPeakMemory before the work and peakMemoryKiB after it. Errors end in fail,
 * which exits the process, so callers need no error paths.
 */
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
// Sorts its own copy, so the caller's run order stays intact. An even count averages the two
// middle values: 4, 1, 2, 3 gives 2.5. The list must not be empty.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The steady clock does not jump when the system time is set, so differences between two calls are
// real durations.
double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Runs a command (stdout and stderr discarded) under GNU time, which reports its peak resident
    memory: the rusage of a child spawned from here would start from this process's own, shared
    until the exec. Fails the case when the command fails. */
class CommandRunner
{
public:
    explicit CommandRunner (const juce::StringArray& commandToRun)
        : command (commandToRun)
    {
        const bool haveTime = juce::File ("/usr/bin/time").existsAsFile();
        if (haveTime)
            for (const char* a : { "/usr/bin/time", "-f", "%M", "-o" })
                arguments.push_back (a);
        if (haveTime)
            arguments.push_back (timeReport.getFile().getFullPathName().toStdString());
        for (const auto& a : command)
            arguments.push_back (a.toStdString());
        // Pointers are taken once all strings are in place: growing the vector could move the
        // strings and leave earlier pointers dangling. The closing null ends the list as
        // posix_spawnp expects.
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        measuresPeak = haveTime;
    }

    void run()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // Returns an error number instead of setting errno, and searches PATH for a command given
        // without a slash.
        const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
            fail ("cannot start " + command.joinIntoString (" "));
        int status = 0;
        rusage usage {};
        // A command killed by a signal fails the case just like a non-zero exit code.
        if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            fail ("failed: " + command.joinIntoString (" "));
        // GNU time overwrites its report on each run, so the largest value is kept here. Without
        // GNU time the peak stays 0.
        if (measuresPeak)
            peakKiB = std::max (peakKiB, timeReport.getFile().loadFileAsString().trim().getLargeIntValue());
    }

    juce::int64 peakKiB = 0;

private:
    juce::StringArray command;
    juce::TemporaryFile timeReport { ".peak" };
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    bool measuresPeak = false;
};

void deleteOutputs (const juce::Array<juce::File>& outputs)
{
    for (const auto& f : outputs)
    {
        // An output folder is emptied but kept, so the peer can write into it again. A file that
        // does not exist yet counts as deleted, which lets the first run pass.
        if (f.isDirectory())
        {
            for (const auto& child : f.findChildFiles (juce::File::findFilesAndDirectories, false))
                if (! child.deleteRecursively())
                    fail ("cannot delete " + child.getFullPathName());
        }
        else if (! f.deleteFile())
        {
            fail ("cannot delete " + f.getFullPathName());
        }
    }
}

// Entry i of both lists must come from the same pair. The median ratio can differ from the ratio
// of the medians: 1, 2, 6 against 1, 4, 3 gives ratios 1, 0.5, 2 with median 1, while the medians
// give 2 / 3. A peer time of 0 yields ratio 0 instead of a division by zero.
void fillSpreads (Result& r, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back (theirs[i] > 0.0 ? ours[i] / theirs[i] : 0.0);
    r.klangornRange = Spread::of (ours);
    r.peerRange = Spread::of (theirs);
    r.ratio = Spread::of (ratios);
    r.klangornSeconds = r.klangornRange.median;
    r.peerSeconds = r.peerRange.median;
}
} // namespace

Spread Spread::of (std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort (values.begin(), values.end());
    // The full name is needed because a plain median would mean the struct's own field here.
    return { klangorn::bench::median (values), values.front(), values.back() };
}

void interleave (Result& r, int runs, const std::function<void()>& prepare, const std::function<void()>& run,
                 const std::function<void()>& preparePeer, const std::function<void()>& runPeer)
{
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i)
    {
        if (prepare)
            prepare();
        auto start = now();
        run();
        ours.push_back (now() - start);

        if (preparePeer)
            preparePeer();
        start = now();
        runPeer();
        theirs.push_back (now() - start);
    }
    fillSpreads (r, ours, theirs);
}

void interleave (Result& r, int runs, const std::function<void()>& prepare, const std::function<void()>& run,
                 const PeerCommand& peer)
{
    CommandRunner runner (peer.command);
    // The runner is shared by all pairs, so its peak covers every peer run; deleting outputs stays
    // outside the timed part.
    interleave (r, runs, prepare, run, [&] { deleteOutputs (peer.outputs); }, [&] { runner.run(); });
    r.peerPeakKiB = runner.peakKiB;
}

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

double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void pumpUntil (const std::function<bool()>& done, const char* what)
{
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
    const auto end = now() + 3600.0;
    // The condition is tested before each 1 ms turn of the message loop, so one that already holds
    // returns without delivering anything. Must be called on the message thread.
    while (! done())
    {
        if (now() > end)
            fail (juce::String ("timed out: ") + what);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void report (const Result& r)
{
    // Tab-separated: the runner builds its table from these lines; the ranges follow the medians
    // (all 0 where a case timed one side only).
    std::printf ("BENCH\t%s\t%.6f\t%s\t%.6f\t%lld\t%lld\t%.6f\t%.6f\t%.6f\t%.6f\t%.4f\t%.4f\t%.4f\n",
                 r.name.toRawUTF8(), r.klangornSeconds, r.peer.isEmpty() ? "-" : r.peer.toRawUTF8(), r.peerSeconds,
                 (long long) r.peakKiB, (long long) r.peerPeakKiB, r.klangornRange.minimum, r.klangornRange.maximum,
                 r.peerRange.minimum, r.peerRange.maximum, r.ratio.median, r.ratio.minimum, r.ratio.maximum);
    // Flushed at once because fail ends the process without flushing stdout.
    std::fflush (stdout);
}

void fail (const juce::String& message)
{
    std::fprintf (stderr, "benchmark failed: %s\n", message.toRawUTF8());
    std::fflush (stderr);
    // _Exit skips destructors and exit handlers, so a failure deep inside a case cannot hang in a
    // shutdown.
    std::_Exit (1);
}
} // namespace klangorn::bench
