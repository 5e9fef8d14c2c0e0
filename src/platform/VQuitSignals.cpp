/*
 * Carries SIGINT and SIGTERM out of the handler through a pipe: the handler writes one byte, and
 * the message loop reads the waiting bytes and runs the stored callback once for each. A read end
 * of -1 means that nothing is installed.
 */
#include "VQuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace VQuitSignals
{
namespace
{
int pipeFds[2] = { -1, -1 };
std::function<void()> callback;

// Signal handler: only async-signal-safe calls.
void onSignal (int)
{
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (pipeFds[1], &byte, 1);
    errno = savedErrno;
}

void setAction (void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : { SIGINT, SIGTERM })
        ::sigaction (sig, &action, nullptr);
}
} // namespace

void install (std::function<void()> onSignalReceived)
{
    remove();
    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    callback = std::move (onSignalReceived);
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [] (int fd)
    {
        char bytes[16];
        auto count = ::read (fd, bytes, sizeof (bytes));
        for (; count > 0; --count)
            if (callback)
                callback();
    });
    // Comes last, so that the pipe is open before the handler can write to it.
    setAction (onSignal);
}

void remove()
{
    if (pipeFds[0] < 0)
        return;
    // Restored before the pipe is closed, so that a later signal does not write to a closed
    // descriptor.
    setAction (SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
    callback = nullptr;
}
} // namespace VQuitSignals
