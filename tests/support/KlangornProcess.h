// The real Klangorn started as a child process on an X display, with a profile folder of its own
// (HOME, settings, runtime folder) and the test probe (KLANGORN_PROBE_FILE), which tests read to
// wait on conditions instead of sleeping.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace klangorn::test
{
/** One control of a window as the probe lists it. */
struct ProbedComponent
{
    juce::String window, label, kind;
    juce::Rectangle<int> bounds;
    juce::StringPairArray state;  // "selected", "items", "text", "value", "enabled", ...

    bool isValid() const noexcept { return kind.isNotEmpty(); }
};

class KlangornProcess
{
public:
    /** Starts bin/Klangorn beside this executable, or the copy in programFolder (see copyProgramTo).
        uid >= 0 starts it as that user (needs root). */
    KlangornProcess (const juce::String& display, const juce::File& profile, const juce::StringArray& arguments = {},
                     int uid = -1, const juce::String& probeName = "probe.txt", const juce::StringArray& extraEnvironment = {},
                     const juce::File& programFolder = {})
        : probe (profile.getChildFile (probeName))
    {
        const auto bin = programFolder != juce::File() ? programFolder : programBesideTests();
        profile.createDirectory();
        profile.getChildFile ("runtime").createDirectory();
        ::chmod (profile.getChildFile ("runtime").getFullPathName().toRawUTF8(), 0700);
        probe.deleteFile();

        std::vector<std::string> env {
            "DISPLAY=" + display.toStdString(),
            "HOME=" + profile.getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + profile.getChildFile (".config").getFullPathName().toStdString(),
            "XDG_RUNTIME_DIR=" + profile.getChildFile ("runtime").getFullPathName().toStdString(),
            "KLANGORN_RESOURCE_DIR=" + bin.getChildFile ("Resource").getFullPathName().toStdString(),
            "KLANGORN_PROBE_FILE=" + probe.getFullPathName().toStdString(),
            "KLANGORN_TEST_AUDIO_DEVICE=1",
            "LANG=C.UTF-8",
            "PATH=/usr/bin:/bin"
        };
        // A sanitizer build's program reports where the tests' own reports go.
        for (auto* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS" })
            if (const auto* value = ::getenv (name))
                env.push_back (std::string (name) + "=" + value);
        // The tests' limit for a plug-in editor's window (TestMain.cpp) holds for the program too.
        if (const auto* wait = ::getenv ("KLANGORN_EDITOR_WINDOW_WAIT_MS"))
            env.push_back (std::string ("KLANGORN_EDITOR_WINDOW_WAIT_MS=") + wait);
        // An extra entry replaces the one of the same name (the first of two would count).
        for (auto& e : extraEnvironment)
        {
            const auto name = e.upToFirstOccurrenceOf ("=", true, false).toStdString();
            env.erase (std::remove_if (env.begin(), env.end(), [&name] (const std::string& s) { return s.rfind (name, 0) == 0; }),
                       env.end());
            env.push_back (e.toStdString());
        }
        // Where the kernel cannot run 32-bit programs, the 32-bit build's tests run through an
        // emulator (KLANGORN_TEST_EMULATOR): start Klangorn through it too. The emulator runs the
        // program in its own process, so the pid, signals and exit code are the program's.
        std::vector<std::string> args;
        if (const auto emulator = emulatorPath(); emulator.isNotEmpty())
            args.push_back (emulator.toStdString());
        args.push_back (bin.getChildFile ("Klangorn").getFullPathName().toStdString());
        for (auto& a : arguments)
            args.push_back (a.toStdString());

        if (uid >= 0)
            for (auto& f : { profile, profile.getChildFile ("runtime") })
                ::chown (f.getFullPathName().toRawUTF8(), (uid_t) uid, (gid_t) uid);

        // What the program writes on stderr: "<probe name>.stderr" beside the probe.
        const auto stderrPath = profile.getChildFile (probeName + ".stderr").getFullPathName().toStdString();
        pid = ::fork();
        if (pid == 0)
        {
            const int devnull = ::open ("/dev/null", O_RDWR);
            const int errors = ::open (stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2 (devnull, 1);
            ::dup2 (errors >= 0 ? errors : devnull, 2);
            if (uid >= 0 && (::setgroups (0, nullptr) != 0 || ::setgid ((gid_t) uid) != 0 || ::setuid ((uid_t) uid) != 0))
                ::_exit (126);
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back (a.data());
            for (auto& e : env) envp.push_back (e.data());
            argv.push_back (nullptr);
            envp.push_back (nullptr);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
    }

    /** The folder holding bin/Klangorn and its Resource folder, beside this executable. */
    static juce::File programBesideTests()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    }

    /** Copies the program and its resources into folder, readable and runnable by every user: another
        user may not reach the build folder (a checkout below a private folder). */
    static bool copyProgramTo (const juce::File& folder)
    {
        const auto bin = programBesideTests();
        if (! folder.createDirectory() || ! bin.getChildFile ("Klangorn").copyFileTo (folder.getChildFile ("Klangorn"))
            || ! bin.getChildFile ("Resource").copyDirectoryTo (folder.getChildFile ("Resource")))
            return false;
        bool ok = true;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            ok = ::chmod (entry.getFile().getFullPathName().toRawUTF8(), entry.isDirectory() ? 0755 : 0644) == 0 && ok;
        ok = ::chmod (folder.getChildFile ("Klangorn").getFullPathName().toRawUTF8(), 0755) == 0 && ok;
        return ::chmod (folder.getFullPathName().toRawUTF8(), 0755) == 0 && ok;
    }

    /** The emulator the tests run through (KLANGORN_TEST_EMULATOR), as a full path; empty without one. */
    static juce::String emulatorPath()
    {
        const auto emulator = juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_EMULATOR", {});
        if (emulator.isEmpty() || juce::File::isAbsolutePath (emulator))
            return emulator;
        for (auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {}))
            if (const auto candidate = juce::File (folder).getChildFile (emulator); candidate.existsAsFile())
                return candidate.getFullPathName();
        return emulator;
    }

    ~KlangornProcess()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            wait (5000);
        }
    }

    bool isRunning()
    {
        if (exited)
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
        return ! exited;
    }

    /** Waits for the process to end; its exit code, or -1 when it still runs. */
    int wait (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (isRunning() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);
        return exited ? exitCode : -1;
    }

    void signal (int sig) { ::kill (pid, sig); }
    pid_t getPid() const { return pid; }

    /** What the program has written on stderr so far. */
    juce::String errorOutput() const { return probe.getSiblingFile (probe.getFileName() + ".stderr").loadFileAsString(); }

    juce::StringArray readProbe() const { return juce::StringArray::fromLines (probe.loadFileAsString()); }
    juce::String probeText() const { return probe.loadFileAsString(); }

    /** Whether the last report was taken at or after the time (milliseconds since 1970). */
    bool hasReportTakenSince (juce::int64 ms) const
    {
        return lines ("taken")[0].fromFirstOccurrenceOf ("\t", false, false).getLargeIntValue() >= ms;
    }

    /** Probe lines starting with the kind ("window", "file", ...). */
    juce::StringArray lines (const juce::String& kind) const
    {
        juce::StringArray found;
        for (auto& line : readProbe())
            if (line.startsWith (kind + "\t"))
                found.add (line);
        return found;
    }

    /** Polls the condition until it holds, the timeout passes or the process ends. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (condition())
                return true;
            if (! isRunning())
                return condition();
            juce::Thread::sleep (50);
        }
        return false;
    }

    bool waitForWindow() { return waitFor ([this] { return lines ("mainview").size() == 1; }); }

    juce::Rectangle<int> mainViewBounds() const
    {
        const auto fields = juce::StringArray::fromTokens (lines ("mainview")[0], "\t", {});
        return { fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue(), fields[4].getIntValue() };
    }

    /** The screen bounds of the shown window of that name as the probe lists it; empty when none. */
    juce::Rectangle<int> windowBounds (const juce::String& name) const
    {
        for (auto& line : lines ("window"))
            if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] == name)
                return { f[3].getIntValue(), f[4].getIntValue(), f[5].getIntValue(), f[6].getIntValue() };
        return {};
    }

    /** "name status modified current" of each open file. */
    juce::StringArray files() const
    {
        juce::StringArray result;
        for (auto& line : lines ("file"))
        {
            const auto f = juce::StringArray::fromTokens (line, "\t", {});
            result.add (f[1] + " " + f[2] + " " + f[5] + " " + f[6]);
        }
        return result;
    }

    /** A field ("length", "selection", ...) of the current file's record, or empty. */
    juce::String currentFileField (const juce::String& key) const
    {
        for (auto& line : lines ("file"))
            if (line.contains ("\tcurrent=1"))
                for (auto& f : juce::StringArray::fromTokens (line, "\t", {}))
                    if (f.startsWith (key + "="))
                        return f.fromFirstOccurrenceOf ("=", false, false);
        return {};
    }

    /** The first control whose label (name, ID, button text or accessible title) matches, in a
        window whose name matches when one is given; invalid when none is showing. */
    ProbedComponent component (const juce::String& label, const juce::String& window = {}, const juce::String& kind = {}) const
    {
        for (auto& c : components())
            if (c.label == label && (window.isEmpty() || c.window == window) && (kind.isEmpty() || c.kind == kind))
                return c;
        return {};
    }

    std::vector<ProbedComponent> components() const
    {
        std::vector<ProbedComponent> result;
        for (auto& line : lines ("component"))
        {
            const auto f = juce::StringArray::fromTokens (line, "\t", {});
            ProbedComponent c { f[1], f[2], f[3], {}, {} };
            for (int i = 4; i < f.size(); ++i)
            {
                const auto key = f[i].upToFirstOccurrenceOf ("=", false, false);
                const auto value = f[i].fromFirstOccurrenceOf ("=", false, false);
                if (key == "bounds")
                {
                    const auto b = juce::StringArray::fromTokens (value, ",", {});
                    c.bounds = { b[0].getIntValue(), b[1].getIntValue(), b[2].getIntValue(), b[3].getIntValue() };
                }
                else
                {
                    c.state.set (key, value);
                }
            }
            result.push_back (c);
        }
        return result;
    }

    juce::File probe;
    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (KlangornProcess)
};
} // namespace klangorn::test
