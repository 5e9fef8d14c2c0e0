// A private virtual X display for process-level interface tests: Xvfb picks a free display number
// itself (-displayfd), so tests never collide with each other or with a display already in use.
#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klangorn::test
{
class XvfbDisplay
{
public:
    explicit XvfbDisplay (const char* screen = "1280x800x24")
    {
        // A server that announced its number but takes no client (it lost the number to another
        // server starting at the same moment) is replaced, once or twice, saying so.
        for (int attempt = 0; attempt < 3 && name.isEmpty(); ++attempt)
        {
            const auto number = startServer (screen);
            if (number.isEmpty())
                break;
            if (holdConnection (":" + number))
            {
                name = ":" + number;
                break;
            }
            std::fprintf (stderr, "Xvfb on :%s took no client; starting another server\n", number.toRawUTF8());
            stop();
        }
    }

    ~XvfbDisplay() { stop(); }

    /** ":N", or empty when Xvfb could not be started. */
    const juce::String& getName() const noexcept { return name; }

private:
    /** Starts Xvfb; the display number it announced, or empty. */
    juce::String startServer (const char* screen)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return {};
        const auto parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            // The server ends with the process that started it, even when that one crashes or is
            // killed by a time-out, and never outlives its test.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (127);
            close (fds[0]);
            const auto fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                    (char*) nullptr);
            _exit (127);
        }
        close (fds[1]);
        juce::String number;
        pollfd p { fds[0], POLLIN, 0 };
        // On a loaded machine Xvfb can take a while to find a free display number.
        while (pid > 0 && poll (&p, 1, 60000) > 0)
        {
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        }
        close (fds[0]);
        return number.containsOnly ("0123456789") ? number : juce::String();
    }

    /** Connects a client that stays for the server's life: the display is known to take clients,
        and the server never resets (forgetting atoms and root properties) between the test's
        own clients. It watches a root property nobody sets, so it prints one line, once connected. */
    bool holdConnection (const juce::String& display)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;
        const auto parent = getpid();
        keeper = fork();
        if (keeper == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (127);
            close (fds[0]);
            dup2 (fds[1], STDOUT_FILENO);
            close (fds[1]);
            execlp ("xprop", "xprop", "-display", display.toRawUTF8(), "-root", "-spy", "KLANGORN_TEST_DISPLAY_KEEPER",
                    (char*) nullptr);
            _exit (127);
        }
        close (fds[1]);
        pollfd p { fds[0], POLLIN, 0 };
        char c = 0;
        const bool connected = keeper > 0 && poll (&p, 1, 60000) > 0 && read (fds[0], &c, 1) == 1;
        // Kept open: the keeper never fails writing.
        keeperOutput = fds[0];
        return connected;
    }

    void stop()
    {
        for (auto* child : { &keeper, &pid })
            if (*child > 0)
            {
                endChild (*child);
                *child = -1;
            }
        if (keeperOutput >= 0)
            close (keeperOutput);
        keeperOutput = -1;
    }

    /** Ends a child and reaps it. Xvfb notes a SIGTERM that comes just before it goes to sleep
        but does not wake for it, and then sleeps until its next timer, up to 10 minutes: the
        signal is sent again every 100 ms, which wakes it; after 30 s the child is killed. */
    static void endChild (pid_t child)
    {
        int status = 0;
        for (int tries = 0; tries < 300; ++tries)
        {
            kill (child, SIGTERM);
            for (int step = 0; step < 10; ++step)
            {
                if (waitpid (child, &status, WNOHANG) != 0)
                    return;
                usleep (10000);
            }
        }
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
    }

    pid_t pid = -1, keeper = -1;
    int keeperOutput = -1;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (XvfbDisplay)
};
} // namespace klangorn::test
