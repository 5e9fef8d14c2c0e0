#include "KlangornTestSupport.h"

#include "platform/VTestAudioDeviceType.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>

namespace klangorn::test
{
namespace
{
/** True for the message loop's descriptor that is the local connection to the X server. */
bool isXConnection (int fd)
{
    sockaddr_un address {};
    socklen_t size = sizeof (address);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&address), &size) != 0 || address.sun_family != AF_UNIX)
        return false;
    // A path, or an abstract name (leading NUL): "/tmp/.X11-unix/X<display>".
    const char* name = address.sun_path[0] == 0 ? address.sun_path + 1 : address.sun_path;
    return std::strstr (name, ".X11-unix/X") != nullptr;
}

/** Hands the events waiting in Xlib's own queue to JUCE. JUCE reads X events when the server's
    descriptor becomes readable, but a query that waits for a reply (the focus, the pointer)
    moves the events that came before the reply into Xlib's queue, where they stay until some
    later traffic wakes the descriptor: a focus or pointer event could then arrive seconds late,
    in the middle of a test's typing or drag. */
void deliverQueuedXEvents()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (isXConnection (fd))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void dispatchFor (int milliseconds)
{
    deliverQueuedXEvents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    deliverQueuedXEvents();
}
} // namespace

bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return predicate();
        dispatchFor (5);
    }
    return true;
}

void pumpMessages (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, milliseconds);
    do
        dispatchFor (juce::jlimit (0, 10, (int) (deadline - juce::Time::getMillisecondCounterHiRes())));
    while (juce::Time::getMillisecondCounterHiRes() < deadline);
}

bool deliverPostedMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpMessagesUntil ([delivered] { return delivered->load(); });
}

TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                  .getChildFile ("tmp")
                  .getNonexistentChildFile ("case", {}, false))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

ScopedEnv::ScopedEnv (const char* nameIn, const char* value) : name (nameIn)
{
    if (auto* old = std::getenv (name))
    {
        previous = old;
        hadValue = true;
    }
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        setenv (name, previous.c_str(), 1);
    else
        unsetenv (name);
}

void useTestAudioDeviceByDefault()
{
    setenv (VTestAudioDeviceType::environmentVariable, "1", 1);
}

void shutdownSingletons()
{
    juce::DeletedAtShutdown::deleteAll();
}
} // namespace klangorn::test
