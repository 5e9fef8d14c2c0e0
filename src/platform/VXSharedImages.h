#pragma once

/** Makes the framework's shared-memory window images safe against two faults of its X11 code.

    Its shared memory segments are removed from the system only when the image is deleted, so a
    program that crashes or is killed leaves them behind; once the system's table of segments is
    full, every program's images fall back to ordinary memory. That fallback then draws nothing:
    an image made in the 32-bit layout is sent with a depth of 32 to a window of depth 24, which
    the server refuses, and the window stays black.

    install() marks each segment for removal as soon as it is attached (Linux keeps it while the
    program and the server use it) and sends such images with the window's own depth. Call it on
    the message thread once the display is open; it does nothing without an X display. */
namespace VXSharedImages
{
void install();
} // namespace VXSharedImages
