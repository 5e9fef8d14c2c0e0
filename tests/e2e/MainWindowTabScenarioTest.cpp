// End to end: Tab in a fresh main window, with real keys. The window once kept the keyboard focus
// for itself from its start, and Tab went nowhere until a text field was clicked; it also stopped
// at the Metadata panel's scrolled area and its row holder, which show no focus. A field's Return
// left no control focused, and Shift+Tab from a transport field stopped at the bar itself.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int toneFrames = 60 * sampleRate;
constexpr int stopsWalked = 5;

/** The focused control's label and window as the probe lists them ("label@window"); empty when
    nothing is focused. */
juce::String focusedControl (const KlangornProcess& app)
{
    const auto focus = app.lines ("focus");
    if (focus.size() != 1)
        return {};
    return juce::StringArray::fromTokens (focus[0], "\t", {})[1] + "@" + focus[0].fromLastOccurrenceOf ("\twindow=", false, false);
}

/** A control of the main window a user can tell apart: labelled, and not the main view itself. */
bool isMainWindowControl (const juce::String& stop)
{
    return stop.endsWith ("@Klangorn") && ! stop.startsWith ("@") && stop != "VMainView@Klangorn";
}

bool isPlaying (const KlangornProcess& app) { return app.component ("play", "Klangorn", "Button").state["toggled"] == "1"; }
} // namespace

TEST (KlangornEndToEnd, TabWalksTheControlsOfAFreshMainWindow)
{
    for (const bool withFile : { true, false })
    {
        SCOPED_TRACE (withFile ? "started on a file" : "started without a file");
        Scenario scenario (withFile ? "main-window-tab-file" : "main-window-tab-empty");
        const auto tone = scenario.folder["media/tone.wav"];
        ASSERT_TRUE (writeTone (tone, toneFrames, -12.0));
        scenario.start (withFile ? juce::StringArray { tone.getFullPathName() } : juce::StringArray());
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        ASSERT_TRUE (app.waitForWindow()) << drive.describe();
        if (withFile)
            ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();
        ASSERT_TRUE (drive.waitForWindowMapped ("Klangorn"));

        // No window manager hands the X focus over: the keys reach the window under the pointer, as
        // the first keys of a fresh window do. The main view holds the focus, not the window.
        const auto view = app.mainViewBounds();
        ASSERT_TRUE (drive.xdotool ({ "mousemove", juce::String (view.getCentreX()), juce::String (view.getCentreY()) }));
        EXPECT_TRUE (app.waitFor ([&] { return focusedControl (app) == "VMainView@Klangorn"; })) << "the focus is at " << focusedControl (app);

        // Space plays while the main view has the focus.
        if (withFile)
        {
            ASSERT_TRUE (drive.key ("space"));
            ASSERT_TRUE (app.waitFor ([&] { return isPlaying (app); })) << drive.describe();
        }

        // The first Tab reaches the first control, the Files list; each further Tab a new control.
        juce::StringArray stops;
        for (int press = 0; press < stopsWalked; ++press)
        {
            const auto before = focusedControl (app);
            ASSERT_TRUE (drive.key ("Tab"));
            ASSERT_TRUE (app.waitFor ([&] { return focusedControl (app) != before; }))
                << "Tab " << press + 1 << " left the focus at " << before << "\n" << drive.describe();
            const auto stop = focusedControl (app);
            EXPECT_TRUE (isMainWindowControl (stop)) << "Tab " << press + 1 << " stops at " << stop;
            EXPECT_FALSE (stops.contains (stop)) << "Tab " << press + 1 << " comes back to " << stop;
            stops.add (stop);
        }
        EXPECT_EQ (stops[0], "fileList@Klangorn");
        drive.screenshot ("tab-" + juce::String (stopsWalked));

        // Shift+Tab walks back over the same controls.
        for (int i = stopsWalked - 2; i >= 0; --i)
        {
            ASSERT_TRUE (drive.key ("shift+Tab"));
            ASSERT_TRUE (app.waitFor ([&] { return focusedControl (app) == stops[i]; }))
                << "Shift+Tab stops at " << focusedControl (app) << " instead of " << stops[i] << "\n" << drive.describe();
        }

        // With the Files list focused Space still reaches Play/Pause.
        if (withFile)
        {
            ASSERT_TRUE (drive.key ("space"));
            ASSERT_TRUE (app.waitFor ([&] { return ! isPlaying (app); })) << drive.describe();
        }

        // A click elsewhere (the waveform, the time ruler when no file is open) gives the focus back
        // to the main view, and Tab starts again at the first control.
        const auto clicked = drive.waitForComponent (withFile ? "VAudioThumbnailView" : "VTimeRulerView", "Klangorn");
        ASSERT_TRUE (clicked.isValid()) << drive.describe();
        ASSERT_TRUE (drive.clickUntil ("Klangorn", clicked.bounds.getCentre(), [&] { return focusedControl (app) == "VMainView@Klangorn"; }))
            << drive.describe();
        ASSERT_TRUE (drive.key ("Tab"));
        EXPECT_TRUE (app.waitFor ([&] { return focusedControl (app) == stops[0]; }))
            << "Tab after a click stops at " << focusedControl (app) << "\n" << drive.describe();

        // Return in a transport field leaves the focus on that field: Tab goes on to the next
        // field, Shift+Tab to a control before it, never to the transport bar that holds them. The
        // focus once went to no control at all, and Tab started again at the first one.
        struct Step { const char* key; const char* reached; };
        for (const auto& step : { Step { "Tab", "Selection End@Klangorn" }, Step { "shift+Tab", nullptr } })
        {
            SCOPED_TRACE (step.key);
            ASSERT_TRUE (typeIntoField (app, drive, "Selection Start", "0")) << drive.describe();
            // The field itself, not its editor of the same name.
            ASSERT_TRUE (app.waitFor ([&] { return app.lines ("focus").joinIntoString ("").startsWith ("focus\tSelection Start\tLabel\t"); }))
                << "after Return the focus is at " << focusedControl (app) << "\n" << drive.describe();
            ASSERT_TRUE (drive.key (step.key));
            ASSERT_TRUE (app.waitFor ([&] { return focusedControl (app) != "Selection Start@Klangorn"; }))
                << step.key << " left the focus at Selection Start\n" << drive.describe();
            const auto stop = focusedControl (app);
            if (step.reached != nullptr)
                EXPECT_EQ (stop, juce::String (step.reached));
            EXPECT_TRUE (isMainWindowControl (stop) && stop != "VTransportView@Klangorn") << step.key << " stops at " << stop;
            // Escape closes the field's editor that Tab opened, so that the next click opens Start's.
            if (stop.startsWith ("Selection "))
            {
                ASSERT_TRUE (drive.key ("Escape"));
                ASSERT_TRUE (app.waitFor ([&] { return ! hasFocusedTextEditor (app, "Klangorn"); })) << drive.describe();
            }
        }
    }
}
