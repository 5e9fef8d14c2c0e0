#pragma once

#include <juce_events/juce_events.h>

/** Keeps X events from waiting in Xlib's queue. JUCE 7.0.5 reads X events only when the display
    connection becomes readable; a reply that Xlib waits for outside that handler (the XSync that
    destroys a pop-up menu's window, a property read) moves the events that came before it into the
    queue, where they stay until some later event arrives. The Expose of the area a closed menu
    uncovered is one of them: the menu's pixels stayed on screen until the mouse moved. While
    events wait there, this sends the program a message of its own through the server, which makes
    the connection readable so that JUCE handles them. Message thread only. */
class VXEventWaker : private juce::Timer
{
public:
    VXEventWaker();
    ~VXEventWaker() override;

private:
    void timerCallback() override;

    unsigned long wakeMessageType = 0;  // an X atom, made on first use

    JUCE_DECLARE_NON_COPYABLE (VXEventWaker)
};
