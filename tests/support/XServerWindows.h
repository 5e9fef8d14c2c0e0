// The windows of an X server as another client sees them: for checks on windows the program does
// not list itself (a plug-in's own, the native windows the program makes for them), a window
// manager's close request (the title bar's close button where no window manager runs), and the
// X errors a process's connections receive.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace klangorn::test
{
struct XServerWindow
{
    unsigned long id = 0, parent = 0;
    juce::String name, className;
    /** On the screen (relative to the root window), in pixels. */
    juce::Rectangle<int> bounds;
    bool viewable = false;
};

/** Every window of the server below the root, parents before their children; empty when the
    display cannot be opened. */
std::vector<XServerWindow> listServerWindows (const juce::String& display);

/** The windows whose name or class name is the text. */
std::vector<XServerWindow> findServerWindows (const juce::String& display, const juce::String& nameOrClass);

/** The names of the viewable top-level windows, from the lowest to the highest in the stacking
    order. */
juce::StringArray listStackedWindowNames (const juce::String& display);

/** The window that has the keyboard focus (0 for none or the pointer's window). */
unsigned long getFocusWindow (const juce::String& display);

/** Whether the window `inner` is a descendant of `outer` on the server. */
bool isInsideWindow (const std::vector<XServerWindow>& windows, unsigned long inner, unsigned long outer);

/** Creates the names of the window manager's protocol messages on the server, as a window manager
    does before any program starts: the framework offers a window's protocols only when their
    names exist when it opens the display, and a bare Xvfb has none of them. */
bool createWindowManagerAtoms (const juce::String& display);

/** Asks the top-level window of that name to close, as a window manager does when its title
    bar's close button is clicked (WM_DELETE_WINDOW; see createWindowManagerAtoms); false when
    there is no such window. */
bool sendCloseRequest (const juce::String& display, const juce::String& windowName);

/** Counts the X errors of every connection of this process while it lives (the handler is the
    process's, replaced for the time and put back after). A request naming no property at all is
    not counted: the framework makes those whenever a window manager's names are missing. */
class XErrorCounter
{
public:
    XErrorCounter();
    ~XErrorCounter();

    /** The errors so far, after the framework's connection has had its requests answered (other
        connections report theirs when they next wait for the server or close). */
    int count() const;
    /** Their descriptions ("BadWindow (request 7)", ...). */
    juce::StringArray descriptions() const;

private:
    void* previous = nullptr;
};
} // namespace klangorn::test
