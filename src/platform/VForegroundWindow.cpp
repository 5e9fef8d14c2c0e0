#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "VForegroundWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

namespace VForegroundWindow
{
namespace
{
/** The first 32-bit item of a window property of any type (window managers and tools differ in
    the type they give _NET_ACTIVE_WINDOW), or nothing. */
bool readFirstItem (::Display* display, ::Window window, const char* propertyName, unsigned long& value)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto property = x->xInternAtom (display, propertyName, True);
    if (property == None)
        return false;

    ::Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    const auto result = x->xGetWindowProperty (display, window, property, 0, 1, False, AnyPropertyType, &actualType,
                                               &actualFormat, &count, &bytesAfter, &data);
    const bool found = result == Success && data != nullptr && actualFormat == 32 && count >= 1;
    if (found)
        value = *reinterpret_cast<unsigned long*> (data); // format 32 items are longs in Xlib
    if (data != nullptr)
        x->xFree (data);
    return found;
}

/** Whether a window manager runs (the root window names one in _NET_SUPPORTING_WM_CHECK). */
bool hasWindowManager (::Display* display)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    unsigned long checkWindow = 0;
    return readFirstItem (display, juce::X11Symbols::getInstance()->xDefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", checkWindow)
        && checkWindow != 0;
}
} // namespace

Owner getOwner()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return Owner::none;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    unsigned long active = 0;
    if (! readFirstItem (display, x->xDefaultRootWindow (display), "_NET_ACTIVE_WINDOW", active) || active == 0)
        return Owner::none;

    unsigned long pid = 0;
    if (! readFirstItem (display, (::Window) active, "_NET_WM_PID", pid))
        return Owner::otherProcess;
    return pid == (unsigned long) ::getpid() ? Owner::thisProcess : Owner::otherProcess;
}

void raise (void* nativeWindowHandle)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || nativeWindowHandle == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    // The window is mapped already: this only raises it.
    x->xMapRaised (display, (::Window) (juce::pointer_sized_uint) nativeWindowHandle);
    x->xFlush (display);
}

void raiseIfCoveredWithoutWindowManager (void* nativeWindowHandle)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || nativeWindowHandle == nullptr || hasWindowManager (display))
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindowHandle;
    bool onTop = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x = juce::X11Symbols::getInstance();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, x->xDefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return;
        // The highest viewable window of the screen, the children listed from the lowest up.
        for (auto i = (int) count; --i >= 0;)
        {
            ::XWindowAttributes attributes {};
            if (x->xGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
            {
                onTop = children[i] == window;
                break;
            }
        }
        if (children != nullptr)
            x->xFree (children);
    }
    if (! onTop)
        raise (nativeWindowHandle);
}

void bringToFront (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    raiseIfCoveredWithoutWindowManager (peer->getNativeHandle());
    // Asks a window manager to activate it; in any case the window hears broughtToFront and its
    // listeners restack what belongs behind it.
    window.toFront (window.getWantsKeyboardFocus());
}
} // namespace VForegroundWindow
