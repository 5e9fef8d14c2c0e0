// The real Klangorn on X displays of its own: which starts run, which hand over, files named on the
// command line, the window's first and remembered size, and an interrupt that asks about unsaved
// work. Each start writes the test probe (KLANGORN_PROBE_FILE), which the tests wait on.
#include "DocumentTestHelpers.h"
#include "UiTestSupport.h"
#include "KlangornDriver.h"
#include "KlangornProcess.h"
#include "XvfbDisplay.h"

#include <optional>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
using KlangornRun = KlangornProcess;

struct ShellFixture
{
    ShellFixture() : display ("1920x1080x24") {}

    juce::File profile (const juce::String& name) const { return folder[name]; }

    XvfbDisplay display;
    TempFolder folder;
};

bool writeTone (const juce::File& file, int frames = 44100)
{
    file.getParentDirectory().createDirectory();
    return writeWav (file, 2, 44100.0, 16, frames, [] (int c, int f) { return 0.25f * (float) std::sin (0.05 * f + c); });
}

/** Runs an X tool (xdotool, xprop) on the display; what it printed. */
juce::String x11Tool (const juce::String& display, const juce::String& tool, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "DISPLAY=" + display, tool };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

/** Sends keys to the window of a process through XTEST. */
void xdotool (const juce::String& display, const juce::StringArray& arguments)
{
    x11Tool (display, "xdotool", arguments);
}

/** The X windows shown under that name (a regular expression), in hex as xprop takes them. */
juce::StringArray windowsNamed (const juce::String& display, const juce::String& nameRegex, const juce::StringArray& extra = {})
{
    juce::StringArray arguments { "search", "--onlyvisible" };
    arguments.addArray (extra);
    arguments.addArray ({ "--name", nameRegex });
    juce::StringArray ids;
    for (auto& line : juce::StringArray::fromLines (x11Tool (display, "xdotool", arguments)))
        if (line.trim().containsOnly ("0123456789") && line.trim().isNotEmpty())
            ids.add ("0x" + juce::String::toHexString (line.trim().getLargeIntValue()));
    return ids;
}

/** Whether the shown windows of that name carry _NET_WM_STATE_ABOVE, as a window manager reads
    it; nothing while there is no such window or they disagree (a window being replaced). */
std::optional<bool> isAboveOthers (const juce::String& display, const juce::String& nameRegex)
{
    std::optional<bool> above;
    for (auto& id : windowsNamed (display, nameRegex))
    {
        const bool thisOne = x11Tool (display, "xprop", { "-id", id, "_NET_WM_STATE" }).contains ("_NET_WM_STATE_ABOVE");
        if (above.has_value() && *above != thisOne)
            return {};
        above = thisOne;
    }
    return above;
}

/** The on-top state the probe reports for the window of that name, or -1 when it is not shown. */
int probedOnTop (const KlangornProcess& app, const juce::String& windowName)
{
    for (auto& line : app.lines ("window"))
        if (juce::StringArray::fromTokens (line, "\t", {})[1] == windowName)
            return line.fromLastOccurrenceOf ("on-top=", false, false).getIntValue();
    return -1;
}

/** Another program on the display, ended with the test. */
struct OtherProgram
{
    OtherProgram (const juce::String& display, std::vector<std::string> arguments)
    {
        auto environment = "DISPLAY=" + display.toStdString();
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        char* envp[] = { environment.data(), nullptr };
        if (::posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), envp) != 0)
            pid = -1;
    }
    ~OtherProgram()
    {
        if (pid > 0 && ::kill (pid, SIGTERM) == 0)
            ::waitpid (pid, nullptr, 0);
    }
    pid_t pid = -1;
};

/** Makes a window the active one, as a window manager does when it gets the focus. */
void setActiveWindow (const juce::String& display, const juce::String& windowId)
{
    x11Tool (display, "xprop", { "-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", windowId });
}
} // namespace

TEST (KlangornShell, SecondStartWithoutArgumentsHandsOverAndOneWithFilesRunsBeside)
{
    ShellFixture f;
    ASSERT_TRUE (f.display.getName().isNotEmpty());
    const auto home = f.profile ("user");

    KlangornRun first (f.display.getName(), home);
    ASSERT_TRUE (first.waitForWindow()) << first.readProbe().joinIntoString ("\n");
    const auto firstWindows = first.lines ("window");

    // Without arguments while the first holds the lock: ends at once, without a window.
    KlangornRun second (f.display.getName(), home, {}, -1, "second.txt");
    EXPECT_EQ (second.wait (30000), 0);
    EXPECT_FALSE (second.probe.exists()) << "no window was built";
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (first.lines ("window"), firstWindows) << "the first copy shows no change";
    EXPECT_TRUE (first.files().isEmpty());

    // With a file: a second window with the file open; the first copy is unchanged.
    const auto tone = f.folder["media/x.wav"];
    ASSERT_TRUE (writeTone (tone));
    {
        KlangornRun withFile (f.display.getName(), home, { tone.getFullPathName() }, -1, "with-file.txt");
        ASSERT_TRUE (withFile.waitFor ([&] { return withFile.files() == juce::StringArray ({ "x.wav status=5 modified=0 current=1" }); }))
            << withFile.readProbe().joinIntoString ("\n");
        EXPECT_TRUE (withFile.waitForWindow());
        EXPECT_TRUE (first.files().isEmpty());
        EXPECT_TRUE (first.isRunning());
    }

    // With a folder: its readable audio files, one of them current.
    ASSERT_TRUE (writeTone (f.folder["media/inner/y.WAV"]));
    f.folder["media/notes.txt"].replaceWithText ("not audio");
    {
        KlangornRun withFolder (f.display.getName(), home, { f.folder["media"].getFullPathName() }, -1, "with-folder.txt");
        ASSERT_TRUE (withFolder.waitFor ([&] { return withFolder.files().size() == 2; })) << withFolder.readProbe().joinIntoString ("\n");
        const auto files = withFolder.files();
        EXPECT_EQ (files.joinIntoString ("|").contains ("notes"), false);
        int current = 0;
        for (auto& line : files)
            current += line.endsWith ("current=1") ? 1 : 0;
        EXPECT_EQ (current, 1);
    }
    EXPECT_TRUE (first.isRunning());
    first.signal (SIGTERM);
    EXPECT_EQ (first.wait (30000), 0) << "a polite kill without unsaved work quits cleanly";
}

TEST (KlangornShell, AnotherUserStartsACopyOfTheirOwn)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process as another user";

    ShellFixture f;
    ASSERT_TRUE (f.display.getName().isNotEmpty());
    KlangornRun first (f.display.getName(), f.profile ("root"));
    ASSERT_TRUE (first.waitForWindow());

    // A profile and a copy of the program the other user can reach: the test's own folders and the
    // build folder may lie below a private one (a checkout in root's home folder).
    const auto shared = juce::File ("/tmp").getNonexistentChildFile ("klangorn-other-user", {}, false);
    ASSERT_TRUE (shared.createDirectory());
    struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } removeShared { shared };
    ASSERT_TRUE (KlangornProcess::copyProgramTo (shared.getChildFile ("bin")));
    ::chmod (shared.getFullPathName().toRawUTF8(), 0755);

    const int nobody = 65534;
    KlangornRun other (f.display.getName(), shared.getChildFile ("nobody"), {}, nobody, "probe.txt", {}, shared.getChildFile ("bin"));
    EXPECT_TRUE (other.waitForWindow()) << "exit " << other.wait (0) << "\n" << other.readProbe().joinIntoString ("\n");
    EXPECT_TRUE (other.isRunning());
    EXPECT_TRUE (first.isRunning());
}

TEST (KlangornShell, FirstStartIsEightyPercentCentredAndTheSizeIsRemembered)
{
    ShellFixture f;
    ASSERT_TRUE (f.display.getName().isNotEmpty());
    const auto home = f.profile ("user");
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);

    juce::Rectangle<int> resized;
    {
        KlangornRun run (f.display.getName(), home);
        ASSERT_TRUE (run.waitForWindow());
        const auto view = run.mainViewBounds();
        EXPECT_EQ (view.getWidth(), 1536);
        EXPECT_EQ (view.getHeight(), 864);

        // The window (view plus title bar, menu bar and borders) is centred.
        const auto windows = run.lines ("window");
        ASSERT_EQ (windows.size(), 1) << windows.joinIntoString ("\n");
        const auto w = juce::StringArray::fromTokens (windows[0], "\t", {});
        const juce::Rectangle<int> window (w[3].getIntValue(), w[4].getIntValue(), w[5].getIntValue(), w[6].getIntValue());
        EXPECT_NEAR (window.getCentreX(), screen.getCentreX(), 1) << window.toString();
        EXPECT_NEAR (window.getCentreY(), screen.getCentreY(), 1) << window.toString();
        EXPECT_TRUE (window.contains (view));

        // Drag the bottom right corner of the window's border up and left with the mouse.
        const auto corner = window.getBottomRight() - juce::Point<int> (2, 2);
        const auto display = f.display.getName();
        xdotool (display, { "mousemove", juce::String (corner.x), juce::String (corner.y) });
        xdotool (display, { "mousedown", "1" });
        xdotool (display, { "mousemove", juce::String (corner.x - 150), juce::String (corner.y - 40) });
        xdotool (display, { "mousemove", juce::String (corner.x - 300), juce::String (corner.y - 80) });
        xdotool (display, { "mouseup", "1" });
        // The drag ends 300 pixels further left: wait for its last step, not an intermediate one.
        ASSERT_TRUE (run.waitFor ([&] { return run.mainViewBounds().getWidth() <= 1536 - 300; }));
        resized = run.mainViewBounds();
        run.signal (SIGTERM);
        ASSERT_EQ (run.wait (30000), 0);
    }

    KlangornRun again (f.display.getName(), home);
    ASSERT_TRUE (again.waitForWindow());
    const auto view = again.mainViewBounds();
    EXPECT_EQ (view.getWidth(), resized.getWidth());
    EXPECT_EQ (view.getHeight(), resized.getHeight());
    EXPECT_NEAR (view.getCentreX(), screen.getCentreX(), 4) << "centred, not at the old position";
}

TEST (KlangornShell, InterruptWithUnsavedWorkAsksAndCancelKeepsEverything)
{
    ShellFixture f;
    ASSERT_TRUE (f.display.getName().isNotEmpty());
    const auto tone = f.folder["x.wav"];
    ASSERT_TRUE (writeTone (tone));

    KlangornRun run (f.display.getName(), f.profile ("user"), { tone.getFullPathName() });
    ASSERT_TRUE (run.waitFor ([&] { return run.files() == juce::StringArray ({ "x.wav status=5 modified=0 current=1" }); }));

    // Select all and delete through the command keys: the file is modified.
    const auto display = f.display.getName();
    xdotool (display, { "search", "--name", "^Klangorn$", "windowfocus", "--sync" });
    xdotool (display, { "key", "ctrl+a" });
    ASSERT_TRUE (run.waitFor ([&] { return run.lines ("file")[0].contains ("selection=0-44100"); })) << run.readProbe().joinIntoString ("\n");
    xdotool (display, { "key", "Delete" });
    ASSERT_TRUE (run.waitFor ([&] { return run.files() == juce::StringArray ({ "x.wav status=5 modified=1 current=1" }); }))
        << run.readProbe().joinIntoString ("\n");

    const auto questionShown = [&] { return run.lines ("modal").joinIntoString ("").contains ("SaveAlertWindow"); };
    run.signal (SIGINT);
    ASSERT_TRUE (run.waitFor (questionShown)) << run.readProbe().joinIntoString ("\n");

    // A second request while the question is up asks nothing more.
    run.signal (SIGTERM);
    juce::Thread::sleep (300);
    EXPECT_TRUE (run.isRunning());

    xdotool (display, { "key", "Escape" });
    ASSERT_TRUE (run.waitFor ([&] { return ! questionShown(); }));
    juce::Thread::sleep (300);
    EXPECT_TRUE (run.isRunning());
    EXPECT_EQ (run.files(), juce::StringArray ({ "x.wav status=5 modified=1 current=1" }));

    // A later request asks again.
    run.signal (SIGTERM);
    EXPECT_TRUE (run.waitFor (questionShown));
}

TEST (KlangornShell, FloatingWindowsLeaveTheTopWhileAnotherProgramIsInFront)
{
    ShellFixture f;
    const auto display = f.display.getName();
    ASSERT_TRUE (display.isNotEmpty());

    // Another program's window. It is started first: it also keeps the X server from resetting,
    // which forgets atoms and root properties, when the tools below disconnect.
    OtherProgram other (display, { "xmessage", "-title", "Other Program", "another program" });
    ASSERT_GT (other.pid, 0);
    juce::StringArray otherWindows;
    for (int i = 0; i < 100 && otherWindows.isEmpty(); ++i, juce::Thread::sleep (100))
        otherWindows = windowsNamed (display, "^Other Program$");
    ASSERT_EQ (otherWindows.size(), 1);
    // xmessage does not name its process; a window manager's clients do.
    x11Tool (display, "xprop", { "-id", otherWindows[0], "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", juce::String (other.pid) });

    // JUCE writes a window's states only with atoms the server knows when it connects, which a
    // window manager creates; on a bare server a window shows no state at all. Setting a property
    // interns its name and its value; the property itself is not wanted.
    x11Tool (display, "xprop", { "-root", "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE" });
    x11Tool (display, "xprop", { "-root", "-remove", "_NET_WM_STATE" });

    const auto tone = f.folder["x.wav"];
    ASSERT_TRUE (writeTone (tone));
    KlangornRun run (display, f.profile ("user"), { tone.getFullPathName() });
    ASSERT_TRUE (run.waitFor ([&] { return run.files() == juce::StringArray ({ "x.wav status=5 modified=0 current=1" }); }))
        << run.probeText();
    KlangornDriver drive (display, run, "shell-foreground");
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("Processor", "Amplification")) << run.probeText();
    const auto amplification = "^Amplification$";
    const auto onTop = [&] (bool expected)
    {
        return probedOnTop (run, "Amplification") == (int) expected && isAboveOthers (display, amplification) == expected;
    };

    // No active window (nothing in front): the floating window stays above, the main window does not.
    ASSERT_TRUE (run.waitFor ([&] { return onTop (true); })) << run.probeText();
    EXPECT_EQ (isAboveOthers (display, "^Klangorn$"), false);
    const auto mainWindows = windowsNamed (display, "^Klangorn$", { "--all", "--pid", juce::String (run.pid) });
    ASSERT_EQ (mainWindows.size(), 1);

    // Another program in front: the next tick takes the floating window off the top.
    setActiveWindow (display, otherWindows[0]);
    EXPECT_TRUE (run.waitFor ([&] { return onTop (false); })) << run.probeText();
    drive.screenshot ("other-program-in-front");

    // Klangorn in front again: back on top.
    setActiveWindow (display, mainWindows[0]);
    EXPECT_TRUE (run.waitFor ([&] { return onTop (true); })) << run.probeText();
    drive.screenshot ("klangorn-in-front");

    run.signal (SIGTERM);
    EXPECT_EQ (run.wait (30000), 0);
}

namespace
{
struct ArgumentLanguage
{
    const char* name;
    const char* language;   // LC_ALL
};

void PrintTo (const ArgumentLanguage& c, std::ostream* os) { *os << c.name; }

const ArgumentLanguage argumentLanguages[] = { { "English", "C.UTF-8" }, { "Chinese", "zh_CN.UTF-8" } };

class FailedArguments : public testing::TestWithParam<ArgumentLanguage>
{
};
} // namespace

// Standard error gives each path that failed with the reason its box gives, in the same language:
// a path that names nothing, a file that is not audio, and an audio file that cannot be read.
TEST_P (FailedArguments, StandardErrorGivesTheReasonOfEachPath)
{
    ShellFixture f;
    ASSERT_TRUE (f.display.getName().isNotEmpty());
    const auto missing = f.folder["media/gone.wav"], notes = f.folder["media/notes.txt"], bad = f.folder["media/bad.mp3"];
    ASSERT_TRUE (f.folder["media"].createDirectory());
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    juce::MemoryBlock noise (20000);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (bad.replaceWithData (noise.getData(), noise.getSize()));

    const bool chinese = juce::String (GetParam().language).startsWith ("zh");
    const juce::LocalisedStrings table (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false);
    const auto text = [&] (const char* english) { return chinese ? table.translate (english) : juce::String (english); };
    const std::pair<juce::File, juce::String> expected[] = {
        { missing, text ("NAME does not exist.").replace ("NAME", missing.getFullPathName().quoted()) },
        { notes, text ("The file NAME is not an audio file.").replace ("NAME", notes.getFullPathName().quoted()) },
        { bad, text ("The file NAME cannot be read.").replace ("NAME", bad.getFileName().quoted()) },
    };

    KlangornRun run (f.display.getName(), f.profile ("user"), { missing.getFullPathName(), notes.getFullPathName(), bad.getFullPathName() },
                     -1, "probe.txt", { juce::String ("LC_ALL=") + GetParam().language });
    ASSERT_TRUE (run.waitFor ([&] { return run.errorOutput().contains (bad.getFullPathName()); })) << run.errorOutput();
    for (const auto& [path, reason] : expected)
        EXPECT_TRUE (run.waitFor ([&] { return run.errorOutput().contains ("Klangorn: cannot open " + path.getFullPathName() + "\n  " + reason + "\n"); }))
            << run.errorOutput() << "\nlacks the reason: " << reason;
    run.signal (SIGTERM);
    EXPECT_EQ (run.wait (600000), 0);
}

INSTANTIATE_TEST_SUITE_P (Languages, FailedArguments, testing::ValuesIn (argumentLanguages));
