/*
 * Sets the framework's quit flag, then leaves one byte in a private pipe that the Linux event loop
 * watches; pipeFds holds -1 while no pipe is open, which tells both functions whether there is
 * one.
 */
#include "VMessageLoopQuit.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

namespace VMessageLoopQuit
{
namespace
{
int pipeFds[2] = { -1, -1 };
} // namespace

void request()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::JUCEApplicationBase::quit();
    if (pipeFds[0] >= 0 || ::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (pipeFds[1], &byte, 1);
    // The byte is never read: the descriptor stays ready until release().
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [] (int) {});
}

void release()
{
    if (pipeFds[0] < 0)
        return;
    // Unregistered before the close, so the loop does not poll a closed descriptor or another file
    // given the same number.
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}
} // namespace VMessageLoopQuit
