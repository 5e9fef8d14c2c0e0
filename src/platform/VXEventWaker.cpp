#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "VXEventWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Below a frame at 60 Hz: an uncovered area is painted again with the next frames.
constexpr int checkIntervalMs = 15;
constexpr const char* wakeMessageName = "_KLANGORN_WAKE";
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
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* peer = juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
    if (display == nullptr || peer == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    // Counts only what Xlib already holds: no request, no reading from the connection.
    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return;

    if (wakeMessageType == 0)
        wakeMessageType = x->xInternAtom (display, wakeMessageName, False);

    // With an empty event mask the server delivers the message to the window's creator, this
    // program; JUCE ignores a client message of a type it does not know.
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = (::Window) peer->getNativeHandle();
    message.xclient.message_type = (::Atom) wakeMessageType;
    message.xclient.format = 32;
    x->xSendEvent (display, message.xclient.window, False, NoEventMask, &message);
    x->xFlush (display);
}
