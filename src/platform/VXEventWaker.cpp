#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "VXEventWaker.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Below a frame at 60 Hz: an uncovered area is painted again with the next frames.
constexpr int checkIntervalMs = 15;
} // namespace

VXEventWaker::VXEventWaker()
{
    startTimer (checkIntervalMs);
}

VXEventWaker::~VXEventWaker()
{
    stopTimer();
}

void VXEventWaker::timerCallback()
{
    handleQueuedEvents();
}

bool VXEventWaker::handleQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        // Counts only what Xlib already holds: no request, no reading from the connection.
        if (x->xEventsQueued (display, QueuedAlready) == 0)
            return false;
        connection = x->xConnectionNumber (display);
    }
    // The handler JUCE runs when the connection is readable: it takes every queued event. A
    // message sent through the server to wake it is no cure, since the next request of a busy
    // program takes that message into the queue too.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
