// End to end, with no window manager: a message shown from a modal dialog comes in front of it, and
// the dialog stays in front of the windows beneath it. The Batch Export Settings' Choose refuses a
// folder nothing can be written into: its box is the highest window, the dialog is above the Batch
// and main windows while the box is up and after it has been answered (the Batch window stepping
// aside for the box, and taking its place on top again, once left both below the main window,
// where every click went to a window the dialog blocked). Its chooser stays above the dialog when
// the main window, which they block, is raised and given the focus (it ended under the dialog).
#include "ScenarioSupport.h"
#include "XServerWindows.h"

#include <algorithm>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** A folder that even root cannot write into while this lives (chattr +i); isLocked() is false
    where the file system has no such flag. */
class ImmutableFolder
{
public:
    explicit ImmutableFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        locked = folder.createDirectory() && run ("+i") && ! folder.getChildFile ("probe").create();
    }
    ~ImmutableFolder() { run ("-i"); }

    bool isLocked() const { return locked; }

private:
    bool run (const char* flag) const
    {
        juce::ChildProcess chattr;
        return chattr.start (juce::StringArray { "chattr", flag, folder.getFullPathName() }) && chattr.waitForProcessToFinish (10000)
            && chattr.getExitCode() == 0;
    }

    juce::File folder;
    bool locked = false;
};

/** The program's modal window's native id, from the probe's "modal" line (0 without one). */
unsigned long modalWindowId (const KlangornProcess& app)
{
    return (unsigned long) app.lines ("modal").joinIntoString ("").fromFirstOccurrenceOf ("\tnative=", false, false)
        .upToFirstOccurrenceOf ("\t", false, false).getLargeIntValue();
}

/** The viewable top-level windows, from the lowest up. */
std::vector<XServerWindow> stackedWindows (const juce::String& display)
{
    const auto windows = listServerWindows (display);
    std::vector<XServerWindow> stacked;
    if (! windows.empty())
        std::copy_if (windows.begin(), windows.end(), std::back_inserter (stacked),
                      [root = windows.front().parent] (const XServerWindow& w) { return w.parent == root && w.viewable; });
    return stacked;
}

/** The windows named `below` all show, under the window `above` (the one with that id when one is
    given), and `above` is the highest when asked; otherwise the order, from the lowest up. */
testing::AssertionResult isStackedAbove (const juce::String& display, const juce::String& aboveName, unsigned long aboveId,
                                         const juce::StringArray& below, bool highest)
{
    const auto stacked = stackedWindows (display);
    juce::StringArray order;
    int abovePlace = -1;
    for (size_t i = 0; i < stacked.size(); ++i)
    {
        order.add (stacked[i].name + " (" + juce::String::toHexString ((juce::int64) stacked[i].id) + ")");
        if (aboveId != 0 ? stacked[i].id == aboveId : stacked[i].name == aboveName)
            abovePlace = (int) i;
    }
    bool holds = abovePlace >= 0 && (! highest || abovePlace == (int) stacked.size() - 1);
    for (auto& name : below)
    {
        const auto it = std::find_if (stacked.begin(), stacked.end(), [&] (const XServerWindow& w) { return w.name == name; });
        holds = holds && it != stacked.end() && (int) (it - stacked.begin()) < abovePlace;
    }
    if (holds)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << aboveName << " is not " << (highest ? "on top" : "above") << " of "
                                       << below.joinIntoString (", ") << "; bottom to top: " << order.joinIntoString (" | ");
}

class ModalStack : public testing::TestWithParam<LanguageAndScale>
{
};

} // namespace

TEST_P (ModalStack, TheRefusedExportFolderShowsItsBoxAboveTheDialogAndTheDialogAboveTheMainWindow)
{
    const auto& setting = GetParam();
    Scenario scenario ("modal-stack-" + juce::String (setting.name()), setting.screen);
    const ImmutableFolder locked (scenario.folder["locked"]);
    if (! locked.isLocked())
        GTEST_SKIP() << "chattr +i is not possible here";
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0, setting.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);
    const auto display = scenario.display.getName();

    const auto batch = setting.text ("Batch", "\xe6\x89\xb9\xe5\xa4\x84\xe7\x90\x86");
    const auto settings = setting.text ("Batch Export Settings", "\xe6\x89\xb9\xe9\x87\x8f\xe5\xaf\xbc\xe5\x87\xba\xe8\xae\xbe\xe7\xbd\xae");
    const auto chooser = setting.text ("Choose export folder", "\xe9\x80\x89\xe6\x8b\xa9\xe5\xaf\xbc\xe5\x87\xba\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9");
    const auto refusal = setting.text ("Lack of writing priviledge to target place.",
                                       "\xe6\xb2\xa1\xe6\x9c\x89\xe5\x86\x99\xe5\x85\xa5\xe7\x9b\xae\xe6\xa0\x87\xe4\xbd\x8d\xe7\xbd\xae\xe7\x9a\x84\xe6\x9d\x83\xe9\x99\x90\xe3\x80\x82");
    const auto in = [] (const juce::String& window, const juce::String& label, const char* kind)
    { return [=] (const ProbedComponent& c) { return c.label == label && c.kind == kind && c.window == window; }; };
    const auto settingsShown = [&] { return drive.findComponent ([&] (const ProbedComponent& c) { return c.window == settings; }).isValid(); };

    // File > Batch..., Add > Export, its Configure.
    ASSERT_TRUE (chooseThroughMenus (drive, inMenuBar (setting.text ("File", "\xe6\x96\x87\xe4\xbb\xb6")), { batch + "..." }));
    ASSERT_TRUE (drive.chooseFromPopup (in (batch, setting.text ("Add", "\xe6\xb7\xbb\xe5\x8a\xa0"), "Button"),
                                        inMenu (setting.text ("Export", "\xe5\xaf\xbc\xe5\x87\xba"))))
        << drive.describe();
    const auto configure = in (batch, "ConfigureButton", "Button");
    ASSERT_TRUE (drive.clickUntil (configure, settingsShown)) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (settings)) << drive.describe();

    // Choose, the locked folder typed, Open.
    const auto nameBox = [&] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == chooser; };
    ASSERT_TRUE (drive.clickUntil (in (settings, setting.text ("Choose", "\xe9\x80\x89\xe6\x8b\xa9"), "Button"),
                                   [&] { return drive.findComponent (nameBox).isValid(); }))
        << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (chooser)) << drive.describe();
    const auto chooserOnTop = [&] { return isStackedAbove (display, chooser, 0, { settings, batch, "Klangorn" }, true); };
    EXPECT_TRUE (app.waitFor ([&] { return (bool) chooserOnTop(); })) << chooserOnTop().message();
    drive.screenshot ("chooser-over-dialog");

    // The main window raised and given the focus from outside, as a window manager's switcher does:
    // the chooser and the dialog come back above it in their order.
    ASSERT_TRUE (drive.xdotool ({ "search", "--onlyvisible", "--name", "^Klangorn$", "windowraise", "windowfocus" }));
    EXPECT_TRUE (app.waitFor ([&] { return chooserOnTop() && isStackedAbove (display, settings, 0, { batch, "Klangorn" }, false); }))
        << chooserOnTop().message() << "\n" << isStackedAbove (display, settings, 0, { batch, "Klangorn" }, false).message();
    drive.screenshot ("chooser-after-main-window-focused");
    // The keys go to the chooser: the X focus is given to it, and the program has read that (and so
    // the main window's focus before it, which would otherwise take its own focus away later).
    ASSERT_TRUE (drive.focusWindow ("^" + chooser + "$")) << drive.describe();
    ASSERT_TRUE (drive.clickUntil (nameBox, [&] { return hasFocusedTextEditor (app, chooser); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type (scenario.folder["locked"].getFullPathName()));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (nameBox).state["text"] == scenario.folder["locked"].getFullPathName(); }))
        << drive.describe();
    ASSERT_TRUE (drive.clickUntil (in (chooser, setting.text ("Open", "\xe6\x89\x93\xe5\xbc\x80"), "Button"),
                                   [&] { return app.windowBounds (chooser).isEmpty(); }))
        << drive.describe();

    // The box, with its words, on top of every window; the dialog above the Batch and main windows.
    ASSERT_TRUE (app.waitFor ([&] { return boxText (app).endsWith (refusal) && modalWindowId (app) != 0; })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return drive.isModalWindowMapped(); })) << drive.describe();
    const auto boxOnTop = [&]
    { return isStackedAbove (display, "the box", modalWindowId (app), { settings, batch, "Klangorn" }, true); };
    EXPECT_TRUE (app.waitFor ([&] { return (bool) boxOnTop(); })) << boxOnTop().message();
    const auto dialogAbove = [&] (bool highest) { return isStackedAbove (display, settings, 0, { batch, "Klangorn" }, highest); };
    EXPECT_TRUE (dialogAbove (false)) << dialogAbove (false).message();
    drive.screenshot ("refused");

    // A click on the main window, which the box blocks, leaves the box in front (the framework's
    // restack put it under the dialog), and its OK takes a click; the dialog is then in front, also
    // once the Batch window is on top again.
    const auto file = setting.text ("File", "\xe6\x96\x87\xe4\xbb\xb6");
    ASSERT_TRUE (drive.click (drive.waitForComponent ([&] (const ProbedComponent& c) { return inMenuBar (file) (c) && c.window == "Klangorn"; })))
        << drive.describe();
    ASSERT_TRUE (drive.clickUntil (in ("Quellmoor", setting.text ("OK", "\xe7\xa1\xae\xe5\xae\x9a"), "Button"),
                                   [&] { return boxText (app).isEmpty(); }))
        << boxOnTop().message() << "\n" << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return batchWindowOnTop (app) == "1"; })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return (bool) dialogAbove (true); })) << dialogAbove (true).message();
    drive.screenshot ("answered");

    // The dialog takes a click, and the Batch window the mouse again.
    ASSERT_TRUE (drive.clickUntil (in (settings, setting.text ("Cancel", "\xe5\x8f\x96\xe6\xb6\x88"), "Button"),
                                   [&] { return ! settingsShown(); }))
        << dialogAbove (true).message() << "\n" << drive.describe();
    ASSERT_TRUE (drive.clickUntil (configure, settingsShown)) << drive.describe();
    drive.screenshot ("configure-again");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, ModalStack, testing::ValuesIn (everyLanguageAndScale));
