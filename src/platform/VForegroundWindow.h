#pragma once

/** Which program is in front: the window manager's active window (the root window's
    _NET_ACTIVE_WINDOW) and the process that owns it (that window's _NET_WM_PID). Floating windows
    drop their always-on-top state while another program is in front. Message thread only. */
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
} // namespace VForegroundWindow
