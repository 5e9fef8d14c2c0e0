#include "KlangornTestSupport.h"

#include "platform/VDesktopOpener.h"

using klangorn::test::ScopedEnv;
using klangorn::test::TempFolder;
using klangorn::test::pumpMessagesUntil;

namespace
{
/** A recording `xdg-open` first on PATH: it writes its arguments, each followed by a NUL byte,
    and then the marker "done", into a log in its folder. */
class FakeOpener
{
public:
    FakeOpener()
        : path ("PATH", bin.getFile().getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"))
    {
        const auto script = bin[VDesktopOpener::openerProgram];
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + log().getFullPathName() + ".part'\n"
                                "printf 'done' >> '" + log().getFullPathName() + ".part'\n"
                                "mv '" + log().getFullPathName() + ".part' '" + log().getFullPathName() + "'\n",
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
} // namespace

TEST (VDesktopOpener, HostileNamesReachTheOpenerAsOneArgumentAndRunNothing)
{
    FakeOpener opener;
    TempFolder place;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const char* const names[] = { "a$(touch pwned)b", "x; touch pwned; y", "it's \"quoted\"", "`touch pwned`",
                                  "line\nbreak & touch pwned", "-rf" };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto folder = place[name];
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile (juce::String (name) + ".txt");
        ASSERT_TRUE (file.replaceWithText ("text"));

        for (const bool openingFolder : { true, false })
        {
            opener.reset();
            const auto target = openingFolder ? folder : file;
            ASSERT_TRUE (openingFolder ? VDesktopOpener::openFolder (target) : VDesktopOpener::openFile (target));
            EXPECT_EQ (opener.waitForArguments(), juce::StringArray (target.getFullPathName()));
        }
    }

    for (const auto& where : { cwd, place.getFile(), opener.bin.getFile(), juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
        EXPECT_FALSE (where.getChildFile ("pwned").exists()) << where.getFullPathName();
}

TEST (VDesktopOpener, AnExecutableFileIsOpenedNeverRun)
{
    FakeOpener opener;
    TempFolder place;
    const auto program = place["program.sh"];
    const auto marker = place["ran"];
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    ASSERT_TRUE (VDesktopOpener::openFile (program));
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray (program.getFullPathName()));
    EXPECT_FALSE (marker.exists());
}

TEST (VDesktopOpener, RefusesWhatIsNotThereAndReportsAMissingOpener)
{
    TempFolder place;
    const auto file = place["file.txt"];
    ASSERT_TRUE (file.replaceWithText ("text"));
    {
        FakeOpener opener;
        EXPECT_FALSE (VDesktopOpener::openFolder (file));
        EXPECT_FALSE (VDesktopOpener::openFolder (place["missing"]));
        EXPECT_FALSE (VDesktopOpener::openFile (place.getFile()));
        EXPECT_FALSE (VDesktopOpener::openFile (place["missing.txt"]));
        EXPECT_FALSE (opener.log().exists());
    }

    TempFolder emptyBin;
    ScopedEnv path ("PATH", emptyBin.getFile().getFullPathName());
    EXPECT_FALSE (VDesktopOpener::openFolder (place.getFile()));
    EXPECT_FALSE (VDesktopOpener::openFile (file));
}
