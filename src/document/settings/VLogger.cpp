/*
 * Builds trace lines and hands them to the debugger output. The printf-style entry points share
 * formatArguments, which takes a va_list because variadic arguments cannot be passed on directly;
 * each caller pairs its own va_start and va_end around it.
 */
#include "document/settings/VLogger.h"

#include <cstdarg>
#include <cstdio>

namespace
{
juce::String formatArguments (const char* format, va_list args)
{
    // Holds 8191 bytes and the terminator; vsnprintf cuts longer text to fit.
    char buffer[VLogger::maxFormattedLength + 1] = {};
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    return juce::String::fromUTF8 (buffer);
}
} // namespace

void VLogger::writeToLog (const juce::String& text)
{
    const auto now = juce::Time::currentTimeMillis();
    juce::Logger::outputDebugString (formatLine (getCurrentThreadName(), now, text));
}

juce::String VLogger::formatLine (const juce::String& threadName, juce::int64 millisecondsSinceEpoch,
                                  const juce::String& text)
{
    const juce::Time time (millisecondsSinceEpoch);
    // Milliseconds are not padded: 9 hours, 5 minutes, 3 seconds and 7 ms give "9:05:03.7".
    return threadName + " | " + juce::String (time.getHours()) + ":"
         + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":"
         + juce::String (time.getSeconds()).paddedLeft ('0', 2) + "."
         + juce::String (time.getMilliseconds()) + ": " + text;
}

juce::String VLogger::getCurrentThreadName()
{
    if (auto* thread = juce::Thread::getCurrentThread())
        return thread->getThreadName();
    return "Unknown thread";
}

juce::String VLogger::format (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    auto text = formatArguments (format, args);
    va_end (args);
    return text;
}

void VLogger::formatAndWrite (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    auto text = formatArguments (format, args);
    va_end (args);
    writeToLog (text);
}
