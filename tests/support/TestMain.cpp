// Shared main of every test executable: a private HOME and XDG folders per process, so no test
// touches the real user's settings, and a JUCE message manager on the main thread, so change
// messages are delivered while a test pumps the loop (see KlangornTestSupport.h).
#include "KlangornTestSupport.h"
#include "TestWatchdog.h"
#include "XvfbDisplay.h"

#include "platform/VTestAudioDeviceType.h"
#include "platform/VXSharedImages.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string makePrivateHome()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/klangorn-test-XXXXXX";
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);
    if (mkdtemp (buffer.data()) == nullptr)
        return {};
    return buffer.data();
}

void usePrivateHome (const std::string& home)
{
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("XDG_CONFIG_DIRS", (home + "/.config").c_str(), 1);
    // The single-instance lock of a started Klangorn lives in the runtime folder: a private one,
    // so tests never hand over to a copy that another test run started.
    const auto runtime = home + "/.runtime";
    mkdir (runtime.c_str(), 0700);
    setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No desktop folder exists in a fresh profile; code must fall back to the home folder.
    unsetenv ("XDG_DESKTOP_DIR");
}

/** Names of this process's threads, other than the main one, that carry a name of their own,
    waiting up to two seconds for them to end. */
juce::StringArray namedThreadsStillRunning()
{
    const auto self = juce::File ("/proc/self/comm").loadFileAsString().trim();
    juce::StringArray names;
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        names.clear();
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = task.getChildFile ("comm").loadFileAsString().trim();
            if (task.getFileName() != juce::String (getpid()) && name.isNotEmpty() && name != self)
                names.add (name);
        }
        if (names.isEmpty())
            break;
        juce::Thread::sleep (10);
    }
    return names;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // A test that hangs leaves every thread's state and stack before ctest ends it.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* watchdog = new klangorn::test::TestWatchdog (::testing::GTEST_FLAG (list_tests)
                                                           ? 0 : klangorn::test::TestWatchdog::limitFromEnvironment());
    listeners.Append (watchdog);

    // JUCE installs its X error handlers only for a standalone application; without them a window
    // on a fresh X display ends the process ("X Error BadAtom"). No application object is made.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    // Under ctest each interface test runs on an X server of its own (KLANGORN_TEST_OWN_DISPLAY):
    // no other test's window can take its keyboard focus or move its pointer, so interface tests
    // run side by side without a lock. Children started by the test share the display.
    std::unique_ptr<klangorn::test::XvfbDisplay> ownDisplay;
    if (std::getenv ("KLANGORN_TEST_OWN_DISPLAY") != nullptr && ! ::testing::GTEST_FLAG (list_tests))
    {
        ownDisplay = std::make_unique<klangorn::test::XvfbDisplay>();
        if (ownDisplay->getName().isEmpty())
        {
            std::fprintf (stderr, "cannot start an X server of its own (Xvfb) for this test\n");
            return 1;
        }
        setenv ("DISPLAY", ownDisplay->getName().toRawUTF8(), 1);
        unsetenv ("KLANGORN_TEST_OWN_DISPLAY");
    }

    // A child started by a test may share its parent's profile (KLANGORN_TEST_HOME); the parent
    // removes it.
    const char* sharedHome = std::getenv ("KLANGORN_TEST_HOME");
    const auto home = sharedHome != nullptr && *sharedHome != 0 ? std::string (sharedHome) : makePrivateHome();
    if (home.empty())
    {
        std::fprintf (stderr, "cannot create a private HOME for the tests\n");
        return 1;
    }
    usePrivateHome (home);

    // A plug-in's editor on a loaded machine may take longer than the program's second to show its
    // window; the tests of an editor that shows none set the program's own limit again.
    setenv ("KLANGORN_EDITOR_WINDOW_WAIT_MS", "30000", 0);

    // A value given from outside (a rate list, or "0" for the real device types) is kept, so a
    // child started by a test runs on the device its parent chose.
    if (std::getenv (VTestAudioDeviceType::environmentVariable) == nullptr)
        klangorn::test::useTestAudioDeviceByDefault();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        if (const char* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
            VXSharedImages::install();
        result = RUN_ALL_TESTS();
        klangorn::test::shutdownSingletons();
    }
    delete listeners.Release (watchdog);

    // With the message manager gone, no named thread (the framework's or ours) may still run: a
    // timer thread started during shut-down would post to a deleted message manager. Unnamed
    // threads are libraries' own. A thread just joined may linger in /proc for a moment.
    const auto left = namedThreadsStillRunning();
    if (! left.isEmpty())
    {
        std::fprintf (stderr, "threads still running after shut-down: %s\n", left.joinIntoString (", ").toRawUTF8());
        result = 1;
    }

    if (std::getenv ("KLANGORN_KEEP_TEST_HOME") == nullptr && sharedHome == nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
