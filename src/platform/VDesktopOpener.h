#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens folders and files with the desktop's own applications through `xdg-open`. The path is
    handed over as one element of the argument vector, never through a shell, so no character of a
    file name (quotes, ";", "$(...)", line breaks) can change what runs; a file is never executed
    itself, whatever its permissions. */
namespace VDesktopOpener
{
/** Called on the message thread when `xdg-open` started but ended with a failure (the desktop
    has no application for it, which the opener only tells on its standard error). */
using Failed = std::function<void()>;

/** Shows the folder in the desktop's file browser. False when it is no folder or `xdg-open`
    could not be started; returns without waiting for the browser. */
bool openFolder (const juce::File& folder, Failed onFailed = nullptr);

/** Opens the file with the application the desktop associates with its type. False when it is
    no existing file or `xdg-open` could not be started. */
bool openFile (const juce::File& file, Failed onFailed = nullptr);

/** The program on PATH that does the opening. */
inline constexpr const char* openerProgram = "xdg-open";
} // namespace VDesktopOpener
