#pragma once

namespace juce
{
class Component;
}

/** The program's top-level windows and the front of the screen: which program is in front (the
    window manager's active window, the root window's _NET_ACTIVE_WINDOW, and the process that owns
    it, that window's _NET_WM_PID), so that floating windows drop their always-on-top state while
    another program is in front; and raising a window in front of the others, also under an X
    server without window manager, where nothing answers the framework's requests to raise one.
    Message thread only. */
namespace VForegroundWindow
{
enum class Owner
{
    none,          // no active window (no window manager, or nothing focused)
    thisProcess,
    otherProcess   // another process, or a window that does not name its process
};

Owner getOwner();

/** Puts the top-level window (a peer's native handle) above every other window of the screen,
    also under an X server without window manager, where the framework's "bring to front" is a
    request nobody answers. */
void raise (void* nativeWindowHandle);

/** Raises the top-level window when another covers it and no window manager runs: there a click
    raises nothing, and the framework's "bring to front" is a request nobody answers. With a
    window manager nothing happens here; it raises what the framework asks it to. Raising only a
    covered window keeps a caller in broughtToFront from being called again without end. */
void raiseIfCoveredWithoutWindowManager (void* nativeWindowHandle);

/** Brings a showing top-level window in front of the others, with the keyboard focus when it
    takes keys: the framework's request, which a window manager answers, and the raise above. */
void bringToFront (juce::Component& window);
} // namespace VForegroundWindow
