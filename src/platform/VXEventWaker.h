#pragma once

#include <juce_events/juce_events.h>

/** Keeps X events from waiting in Xlib's queue. JUCE 7.0.5 reads X events only when the display
    connection becomes readable; a reply that Xlib waits for outside that handler (the XSync that
    destroys a pop-up menu's window, a property read) moves the events that came before it into the
    queue, where they stay until some later event arrives. The Expose of the area a closed menu
    uncovered is one of them: the menu's pixels stayed on screen until the mouse moved, and a click
    stayed unhandled while a busy program's own requests kept taking in whatever arrived. While
    events wait there, this hands them to JUCE's handler itself. Message thread only. */
class VXEventWaker : private juce::Timer
{
public:
    VXEventWaker();
    ~VXEventWaker() override;

    /** Has JUCE handle the events that wait in Xlib's queue; false when none waited. */
    bool handleQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (VXEventWaker)
};
