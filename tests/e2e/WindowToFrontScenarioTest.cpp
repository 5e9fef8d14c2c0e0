// End to end: a window asked for again comes to the front. A processor, analyser or Batch window
// that another of the program's windows covers is on top, with the keyboard focus, after it is
// chosen again from the menu, its quick button or the Files panel's Batch button. A dialog opened
// from a modal window stays in front of it: the plug-in scan's folder window after its Add has
// chosen a folder is above the Preferences window, and its Cancel takes one click.
#include "ScenarioSupport.h"
#include "XServerWindows.h"

#include <optional>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The window is the highest of the viewable top-level windows, and (when asked) the program's
    keyboard focus is in it; otherwise the stacking order, from the lowest up, and the focus. */
testing::AssertionResult isOnTop (const KlangornProcess& app, const juce::String& display, const juce::String& window, bool focused)
{
    const auto names = listStackedWindowNames (display);
    const auto focus = app.lines ("focus").joinIntoString ("");
    if (names[names.size() - 1] == window && (! focused || focus.endsWith ("\twindow=" + window)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << window << " is not on top" << (focused ? " with the focus" : "") << "; bottom to top: "
                                       << names.joinIntoString (" | ") << "; focus: " << focus;
}

/** The middle of the largest part of a control of the main window that no other window of the
    program covers (a user clicks what shows of a button); none when all of it is covered. */
std::optional<juce::Point<int>> uncoveredPoint (const KlangornProcess& app, const ProbedComponent& control)
{
    juce::RectangleList<int> shown (control.bounds);
    for (auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] != control.window)
            shown.subtract (juce::Rectangle<int> (f[3].getIntValue(), f[4].getIntValue(), f[5].getIntValue(), f[6].getIntValue()));
    std::optional<juce::Point<int>> centre;
    int largest = 0;
    for (auto& part : shown)
        if (part.getWidth() * part.getHeight() > largest)
        {
            largest = part.getWidth() * part.getHeight();
            centre = part.getCentre();
        }
    return centre;
}

class WindowToFront : public testing::TestWithParam<LanguageAndScale>
{
};

/** At a scale of 2 the screen is twice as large, so that the floating windows leave the menu bar
    and the buttons of the main window in sight as they do at a scale of 1. */
const LanguageAndScale languagesAndScales[] = { { "en_GB.UTF-8", 1.0, "1280x800x24" },
                                                { "zh_CN.UTF-8", 1.0, "1280x800x24" },
                                                { "en_GB.UTF-8", 2.0, "2560x1600x24" },
                                                { "zh_CN.UTF-8", 2.0, "2560x1600x24" } };
} // namespace

TEST_P (WindowToFront, AWindowAskedForAgainComesOutFromUnderTheOthers)
{
    const auto& setting = GetParam();
    Scenario scenario ("window-to-front-" + juce::String (setting.name()), setting.screen);
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], 2 * sampleRate, -12.0, setting.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);
    const auto display = scenario.display.getName();

    const auto processorMenu = setting.text ("Processor", "\xe6\x95\x88\xe6\x9e\x9c\xe5\x99\xa8");
    const auto spectrum = setting.text ("Spectrum", "\xe9\xa2\x91\xe8\xb0\xb1");
    const auto oscilloscope = setting.text ("Oscilloscope", "\xe7\xa4\xba\xe6\xb3\xa2\xe5\x99\xa8");
    const auto fade = setting.text ("Fade", "\xe6\xb7\xa1\xe5\x85\xa5\xe6\xb7\xa1\xe5\x87\xba");
    const auto batch = setting.text ("Batch", "\xe6\x89\xb9\xe5\xa4\x84\xe7\x90\x86");

    enum class Way { menu, quickButton, fileMenuBatch, batchButton };
    struct Step
    {
        const char* what;
        Way way;
        juce::String window;
        bool again;   // the window is open already, under another one
    };
    // Each window is covered by the one opened after it, then asked for again. An effect closes
    // the analysers, so it comes last; its quick button is one of those in sight.
    const Step steps[] = {
        { "open Spectrum", Way::menu, spectrum, false },
        { "cover it with Batch", Way::fileMenuBatch, batch, false },
        { "Spectrum from the menu", Way::menu, spectrum, true },
        { "Batch from its button", Way::batchButton, batch, true },
        { "cover it with Oscilloscope", Way::menu, oscilloscope, false },
        { "Spectrum from the menu over another analyser", Way::menu, spectrum, true },
        { "Batch from the File menu", Way::fileMenuBatch, batch, true },
        { "open Fade", Way::quickButton, fade, false },
        { "cover it with Spectrum", Way::menu, spectrum, false },
        { "Fade from its quick button", Way::quickButton, fade, true },
        { "Batch from its button over Fade", Way::batchButton, batch, true },
        { "Fade from the menu", Way::menu, fade, true },
    };

    int n = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto onTop = [&] { return isOnTop (app, display, step.window, step.again); };
        // A button of the main window is clicked where it shows, until the window is on top: the
        // click changes nothing once it is, and a click can be lost while the focus moves.
        const auto clickButton = [&] (const juce::String& label)
        {
            const auto control = drive.waitForComponent ([&] (const ProbedComponent& c)
                                                         { return c.label == label && c.kind == "Button" && c.window == "Klangorn"; });
            const auto point = uncoveredPoint (app, control);
            return control.isValid() && point.has_value() && drive.clickUntil ("Klangorn", *point, [&] { return (bool) onTop(); });
        };
        switch (step.way)
        {
            case Way::menu:
                // Looked for in the menu: a quick button has the same name.
                ASSERT_TRUE (chooseThroughMenus (drive, inMenuBar (processorMenu), { step.window }));
                break;
            case Way::fileMenuBatch:
                ASSERT_TRUE (chooseThroughMenus (drive, inMenuBar (setting.text ("File", "\xe6\x96\x87\xe4\xbb\xb6")), { batch + "..." }));
                break;
            case Way::quickButton:
                ASSERT_TRUE (clickButton (step.window)) << onTop().message() << "\n" << drive.describe();
                break;
            case Way::batchButton:
                ASSERT_TRUE (clickButton (batch)) << onTop().message() << "\n" << drive.describe();
                break;
        }
        EXPECT_TRUE (app.waitFor ([&] { return (bool) onTop(); })) << onTop().message();
        drive.screenshot (juce::String (++n) + "-" + juce::String (step.what).replaceCharacter (' ', '-'));
    }
}


TEST_P (WindowToFront, TheFolderWindowStaysAbovePreferencesAfterItsAddHasChosenAFolder)
{
    const auto& setting = GetParam();
    Scenario scenario ("folder-window-above-preferences-" + juce::String (setting.name()), setting.screen);
    const auto added = scenario.folder["added plug-ins"];
    ASSERT_TRUE (added.createDirectory());
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0, setting.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);
    const auto display = scenario.display.getName();

    const auto preferences = setting.text ("Preferences", "\xe9\xa6\x96\xe9\x80\x89\xe9\xa1\xb9");
    const auto folders = setting.text ("Select VST folders...", "\xe9\x80\x89\xe6\x8b\xa9 VST \xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9...");
    const auto chooser = setting.text ("Add a folder...", "\xe6\xb7\xbb\xe5\x8a\xa0\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9...");
    const auto in = [] (const juce::String& window, const juce::String& label, const char* kind)
    { return [=] (const ProbedComponent& c) { return c.label == label && c.kind == kind && c.window == window; }; };
    const auto options = in (preferences, setting.text ("Options...", "\xe9\x80\x89\xe9\xa1\xb9..."), "Button");

    // The README's way: File > Preferences..., Plug-ins, Options... > the VST scan, Add.
    ASSERT_TRUE (drive.chooseMenuItem (setting.text ("File", "\xe6\x96\x87\xe4\xbb\xb6"), preferences + "...")) << drive.describe();
    ASSERT_TRUE (drive.clickUntil (in (preferences, setting.text ("Plug-ins", "\xe6\x8f\x92\xe4\xbb\xb6"), "Button"),
                                   [&] { return drive.findComponent (options).isValid(); }))
        << drive.describe();
    const auto scanItem = setting.text ("Scan for new or updated", "\xe6\x89\xab\xe6\x8f\x8f\xe6\x96\xb0\xe7\x9a\x84\xe6\x88\x96\xe5\xb7\xb2\xe6\x9b\xb4\xe6\x96\xb0\xe7\x9a\x84")
                        + " VST " + setting.text ("plug-ins", "\xe6\x8f\x92\xe4\xbb\xb6");
    ASSERT_TRUE (drive.chooseFromPopup (options, inMenu (scanItem))) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (folders)) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return (bool) isOnTop (app, display, folders, false); })) << isOnTop (app, display, folders, false).message();
    drive.screenshot ("folder-window");

    const auto nameBox = [&] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == chooser; };
    // One click: the folder window is mapped and in front. A second click, sent while a slow
    // program was still opening the chooser, landed on the chooser's file list where Add had been.
    ASSERT_TRUE (drive.click (drive.waitForComponent (in (folders, setting.text ("Add", "\xe6\xb7\xbb\xe5\x8a\xa0"), "Button"))));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (nameBox).isValid(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (chooser)) << drive.describe();
    ASSERT_TRUE (drive.clickUntil (nameBox, [&] { return hasFocusedTextEditor (app, chooser); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type (added.getFullPathName()));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (nameBox).state["text"] == added.getFullPathName(); })) << drive.describe();
    drive.screenshot ("chooser");
    ASSERT_TRUE (drive.clickUntil (in (chooser, setting.text ("Open", "\xe6\x89\x93\xe5\xbc\x80"), "Button"),
                                   [&] { return app.windowBounds (chooser).isEmpty(); }))
        << drive.describe();

    // Back from the chooser the folder window is the one in front: nothing covers its buttons.
    EXPECT_TRUE (app.waitFor ([&] { return (bool) isOnTop (app, display, folders, false); })) << isOnTop (app, display, folders, false).message();
    drive.screenshot ("folder-added");

    // One click on Cancel ends it, where a covered button would leave the click to Preferences.
    const auto cancel = drive.waitForComponent (in (folders, setting.text ("Cancel", "\xe5\x8f\x96\xe6\xb6\x88"), "Button"));
    ASSERT_TRUE (cancel.isValid()) << drive.describe();
    ASSERT_TRUE (drive.click (cancel));
    EXPECT_TRUE (app.waitFor ([&] { return ! drive.isWindowMapped (folders); })) << "the click on Cancel did not reach it";
    EXPECT_TRUE (drive.isWindowMapped (preferences));
    drive.screenshot ("cancelled");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, WindowToFront, testing::ValuesIn (languagesAndScales));
