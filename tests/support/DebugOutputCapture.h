#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>
#include <fcntl.h>
#include <unistd.h>

namespace klangorn::test
{
/** Sends the debug output (stderr) to a file while it exists. */
class DebugOutputCapture
{
public:
    explicit DebugOutputCapture (const juce::File& target) : file (target)
    {
        std::fflush (stderr);
        saved = ::dup (2);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (fd, 2);
        ::close (fd);
        // A write that failed before (stderr a file past a test's file size limit) leaves the
        // stream failed, and it would write nothing here.
        std::cerr.clear();
    }
    ~DebugOutputCapture() { finish(); }

    /** Restores stderr and returns the texts of the lines written meanwhile. */
    juce::StringArray finish()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            ::dup2 (saved, 2);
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
    juce::File file;
    int saved = -1;
};
} // namespace klangorn::test
