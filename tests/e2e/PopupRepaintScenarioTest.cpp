// End to end: the area a pop-up menu covered shows the window below it again once an item has been
// chosen, with no further input. On an X server without a compositor the menu's pixels stay on the
// screen until the program paints what the server reports uncovered. The main menu opens the
// Amplification window, whose preset pop-up then chooses "Default"; each area is compared with a
// screenshot taken before its menu opened.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr const char* window = "Amplification";
// How long the area may take to show the window again (it is painted with the next frames).
constexpr int restoreTimeoutMs = 3000;
constexpr int pollMs = 200;
// An open menu covers nearly all of its area with its own pixels.
constexpr double menuShownChange = 0.5;

/** Takes screenshots until the area looks as it did before the menu opened; the last share of
    changed pixels. */
double waitUntilRestored (KlangornDriver& drive, const juce::Image& before, const juce::RectangleList<int>& area,
                          const juce::String& step)
{
    double share = 1.0;
    screenshotUntil (drive, step, [&] (const juce::Image& shot) { return (share = changedShare (before, shot, area)) <= allowedChange; },
                     restoreTimeoutMs);
    return share;
}
} // namespace

TEST (KlangornEndToEnd, AreaOfAClosedPopupMenuShowsTheWindowBelowAgain)
{
    Scenario scenario ("popup-repaint");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // The main menu: where it was and the Amplification window it opened does not cover.
    const auto beforeMainMenu = loadImage (drive.screenshot ("before-main-menu"));
    ASSERT_TRUE (beforeMainMenu.isValid());
    juce::Rectangle<int> mainMenu;
    const auto opener = [] (const ProbedComponent& c) { return c.label == "Processor" && c.kind == "Component"; };
    const auto mainMenuEntry = [&] (const ProbedComponent& c) { return c.label == window && c.kind != "ComboBox" && c.window == "menu"; };
    ASSERT_TRUE (drive.clickUntil (opener, [&] { return drive.findComponent (mainMenuEntry).isValid(); })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! (mainMenu = app.windowBounds ("menu")).isEmpty() && drive.isWindowMapped ("menu"); }));
    ASSERT_TRUE (drive.pickFromPopup (mainMenuEntry)) << drive.describe();
    ASSERT_TRUE (drive.waitForComponent ([] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == window; })
                     .isValid())
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! drive.isWindowMapped ("menu") && drive.isWindowMapped (window); }));
    juce::RectangleList<int> uncovered (mainMenu);
    uncovered.subtract (app.windowBounds (window));
    ASSERT_FALSE (uncovered.isEmpty());
    EXPECT_LE (waitUntilRestored (drive, beforeMainMenu, uncovered, "main-menu-closed"), allowedChange);

    // The preset pop-up, over the Amplification window.
    const auto isPresetBox = [] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == window; };
    const auto presetEntry = [] (const ProbedComponent& c) { return c.label == "Default" && c.window == "menu" && c.kind != "ComboBox"; };
    const auto beforePopup = loadImage (drive.screenshot ("before-preset-popup"));
    ASSERT_TRUE (beforePopup.isValid());
    ASSERT_TRUE (drive.clickUntil (isPresetBox, [&] { return drive.findComponent (presetEntry).isValid(); })) << drive.describe();
    juce::Rectangle<int> popup;
    ASSERT_TRUE (app.waitFor ([&] { return ! (popup = app.windowBounds ("menu")).isEmpty() && drive.isWindowMapped ("menu"); }));
    // The comparison sees a menu: its pixels differ from the window below.
    juce::Thread::sleep (pollMs);
    EXPECT_GE (changedShare (beforePopup, loadImage (drive.screenshot ("preset-popup-open")), popup), menuShownChange);
    ASSERT_TRUE (drive.pickFromPopup (presetEntry)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! drive.isWindowMapped ("menu"); }));
    EXPECT_LE (waitUntilRestored (drive, beforePopup, popup, "preset-popup-closed"), allowedChange);
}
