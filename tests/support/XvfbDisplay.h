// A private virtual X display for process-level interface tests: Xvfb picks a free display number
// itself (-displayfd), so tests never collide with each other or with a display already in use.
#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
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
        int fds[2];
        if (pipe (fds) != 0)
            return;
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
        if (number.containsOnly ("0123456789") && number.isNotEmpty())
            name = ":" + number;
    }

    ~XvfbDisplay()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
        }
    }

    /** ":N", or empty when Xvfb could not be started. */
    const juce::String& getName() const noexcept { return name; }

private:
    pid_t pid = -1;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (XvfbDisplay)
};
} // namespace klangorn::test
