// A recording stand-in for the desktop's opener, first on PATH for the lifetime of the object.
#pragma once

#include "KlangornTestSupport.h"

#include "platform/VDesktopOpener.h"

namespace klangorn::test
{
/** A recording `xdg-open` first on PATH: it writes its arguments, each followed by a NUL byte,
    and then the marker "done", into a log in its folder, and ends with the exit code given (as the
    real one does with 3 when the desktop has no application for the path). */
class FakeDesktopOpener
{
public:
    explicit FakeDesktopOpener (int exitCode = 0)
        : path ("PATH", bin.getFile().getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"))
    {
        const auto script = bin[VDesktopOpener::openerProgram];
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + log().getFullPathName() + ".part'\n"
                                "printf 'done' >> '" + log().getFullPathName() + ".part'\n"
                                "mv '" + log().getFullPathName() + ".part' '" + log().getFullPathName() + "'\n"
                                "exit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    juce::File log() const { return bin["opened.log"]; }

    /** The argument vector of the one call, once the fake has finished. */
    juce::StringArray waitForArguments() const
    {
        if (! pumpMessagesUntil ([this] { return log().existsAsFile(); }, 10000))
            return { "(xdg-open was not started)" };
        juce::MemoryBlock bytes;
        log().loadFileAsData (bytes);
        juce::StringArray arguments;
        const auto* data = static_cast<const char*> (bytes.getData());
        size_t start = 0;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (data[i] == 0)
            {
                arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                start = i + 1;
            }
        EXPECT_EQ (juce::String::fromUTF8 (data + start, (int) (bytes.getSize() - start)), "done");
        return arguments;
    }

    void reset() const { log().deleteFile(); }

    TempFolder bin;

private:
    ScopedEnv path;
};
} // namespace klangorn::test
