#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>
#include <fcntl.h>
#include <unistd.h>

namespace klangorn::test
{
/** Sends the debug output (stderr), or another of the process's output descriptors, to a file
    while it exists. */
class DebugOutputCapture
{
public:
    explicit DebugOutputCapture (const juce::File& target, int descriptor = STDERR_FILENO)
        : file (target), captured (descriptor)
    {
        flushStreams();
        saved = ::dup (captured);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (fd, captured);
        ::close (fd);
        // A write that failed before (stderr a file past a test's file size limit) leaves the
        // stream failed, and it would write nothing here.
        std::cerr.clear();
    }
    ~DebugOutputCapture() { finish(); }

    /** Restores the descriptor and returns the texts of the debug lines written meanwhile. */
    juce::StringArray finish()
    {
        if (saved >= 0)
        {
            flushStreams();
            ::dup2 (saved, captured);
            ::close (saved);
            saved = -1;
        }
        juce::StringArray texts;
        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.contains (" | "))
                texts.add (line.fromFirstOccurrenceOf (": ", false, false));
        return texts;
    }

private:
    static void flushStreams()
    {
        std::cout.flush();
        std::fflush (stdout);
        std::fflush (stderr);
    }

    juce::File file;
    int captured, saved = -1;
};
} // namespace klangorn::test
