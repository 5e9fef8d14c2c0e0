#pragma once

#include <juce_core/juce_core.h>

/** The debug trace: one line per call, stamped with the calling thread's name and the local time
    to the millisecond, written to the debugger output (stderr on Linux). Callable from any thread
    but the audio callback: every call builds strings, so it allocates (the playback track leaves
    its audio-thread events to the disk thread to log). Nothing is shared between calls. */
class VLogger
{
public:
    virtual ~VLogger() = default;

    /** Longest text a formatted call keeps; the rest is cut. */
    static constexpr int maxFormattedLength = 8191;

    static void writeToLog (const juce::String& text);
    static void log (const juce::String& text) { writeToLog (text); }
    static void log (bool enabled, const juce::String& text)
    {
        if (enabled)
            writeToLog (text);
    }

    /** printf-style; a disabled call returns before formatting. */
    template <typename... Args>
    static void logf (bool enabled, const char* format, Args... args)
    {
        if (enabled)
            formatAndWrite (format, args...);
    }

    template <typename... Args>
    static void logf (const char* format, Args... args)
    {
        formatAndWrite (format, args...);
    }

    /** The line for a text written by the named thread at the given time (ms since the epoch):
        "<thread> | H:MM:SS.<ms>: <text>", the hour without and the milliseconds without leading zeros. */
    static juce::String formatLine (const juce::String& threadName, juce::int64 millisecondsSinceEpoch,
                                    const juce::String& text);

    /** The calling thread's name when it is a juce::Thread, otherwise "Unknown thread". */
    static juce::String getCurrentThreadName();

    /** The printf formatting of logf, cut to maxFormattedLength characters. */
    static juce::String format (const char* format, ...);

private:
    static void formatAndWrite (const char* format, ...);
};
