// Events that wait in Xlib's queue: JUCE 7.0.5 handles X events only when the display connection
// becomes readable, and any request that waits for a reply takes in the events that came before it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PeerInput.h"

#include "platform/VXEventWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace klangorn::test;

namespace
{
void sendPointerEvent (::Display* display, ::Window window, int type, juce::Point<int> at)
{
    auto* x = juce::X11Symbols::getInstance();
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = x->xRootWindow (display, x->xDefaultScreen (display));
    event.xbutton.x = at.x;
    event.xbutton.y = at.y;
    event.xbutton.same_screen = True;
    event.xbutton.button = type == MotionNotify ? 0 : Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    // With an empty mask the server delivers it to the window's creator, this process.
    x->xSendEvent (display, window, False, NoEventMask, &event);
}
} // namespace

TEST (VXEventWaker, AClickTakenIntoXlibsQueueByARequestReachesTheButton)
{
    juce::TextButton button ("rec");
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.setBounds (60, 60, 80, 40);
    button.addToDesktop (0);
    button.setVisible (true);
    ASSERT_NE (button.getPeer(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&button] { return button.isShowing(); }));

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    const auto window = (::Window) button.getPeer()->getNativeHandle();
    VXEventWaker waker;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        for (const int type : { (int) MotionNotify, (int) ButtonPress, (int) ButtonRelease })
            sendPointerEvent (display, window, type, { 40, 20 });
        // The request of a busy program: its reply comes after the click, which Xlib queues.
        juce::X11Symbols::getInstance()->xSync (display, False);
        ASSERT_GE (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready), 3);
    }

    // Whatever else a busy program asks the server next takes in any message sent to wake it:
    // the queued click is handled now, not when the connection next becomes readable.
    EXPECT_TRUE (waker.handleQueuedEvents());
    EXPECT_EQ (clicks, 1);
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        EXPECT_EQ (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready), 0);
    }
    EXPECT_FALSE (waker.handleQueuedEvents());
    button.removeFromDesktop();
}
