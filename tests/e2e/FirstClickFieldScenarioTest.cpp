// End to end: one click into a Selection field takes the typed time and its Return, also when the
// main window did not have the keyboard focus before the click: after a menu command chosen with
// the mouse, after an Apply undone with Ctrl+Z, and while a processor window has the keys after a
// value was typed into it. The click arrives while the program is held, so that its press and
// release wait together, as when a busy program reads them late.
#include "ScenarioSupport.h"

#include <csignal>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int heldToneFrames = 5 * sampleRate;

/** Clicks once at the point while the program is stopped. */
bool clickWhileHeld (KlangornProcess& app, KlangornDriver& drive, juce::Point<int> point)
{
    app.signal (SIGSTOP);
    const bool clicked = drive.click (point);
    app.signal (SIGCONT);
    return clicked;
}

bool selectAll (KlangornProcess& app, KlangornDriver& drive)
{
    return drive.keyUntil ("ctrl+a", [&] { return selection (app) == "0-" + juce::String (heldToneFrames); });
}

struct FocusElsewhere
{
    const char* name;
    /** Leaves the whole tone selected and the main window without the keyboard focus. */
    std::function<testing::AssertionResult (KlangornProcess&, KlangornDriver&)> leave;
};
} // namespace

TEST (KlangornEndToEnd, OneClickIntoASelectionFieldTakesTheTypedTime)
{
    const FocusElsewhere cases[] = {
        { "a menu command chosen with the mouse",
          [] (KlangornProcess& app, KlangornDriver& drive) -> testing::AssertionResult
          {
              if (! drive.chooseMenuItem ("Edit", "Select All") || ! app.waitFor ([&] { return selection (app) == "0-" + juce::String (heldToneFrames); }))
                  return testing::AssertionFailure() << "Edit > Select All did not select the tone:\n" << drive.describe();
              return testing::AssertionSuccess();
          } },
        { "an Apply undone with Ctrl+Z",
          [] (KlangornProcess& app, KlangornDriver& drive) -> testing::AssertionResult
          {
              if (! selectAll (app, drive))
                  return testing::AssertionFailure() << "Ctrl+A selects nothing";
              const auto faders = openAmplificationFaders (drive, app);
              if (faders.empty() || ! drive.clickWhenShown ("Apply", "Amplification")
                  || ! app.waitFor ([&] { return isIdle (app) && app.currentFileField ("history").startsWith ("1/"); }))
                  return testing::AssertionFailure() << "Amplification was not applied:\n" << drive.describe();
              if (! drive.key ("ctrl+z") || ! app.waitFor ([&] { return isIdle (app) && app.currentFileField ("history").startsWith ("0/"); }))
                  return testing::AssertionFailure() << "Ctrl+Z undid nothing:\n" << drive.describe();
              return testing::AssertionSuccess();
          } },
        { "a value typed into a processor window",
          [] (KlangornProcess& app, KlangornDriver& drive) -> testing::AssertionResult
          {
              if (! selectAll (app, drive))
                  return testing::AssertionFailure() << "Ctrl+A selects nothing";
              const auto faders = openAmplificationFaders (drive, app);
              if (faders.empty())
                  return testing::AssertionFailure() << "no Amplification window:\n" << drive.describe();
              return typeAmplificationGain (drive, app, faders, -6.0);
          } },
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        Scenario scenario ("first-click-field-" + juce::String (i + 1));
        ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], heldToneFrames, -12.0));
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        ASSERT_TRUE (c.leave (app, drive));

        const auto field = drive.waitForComponent ("Selection End", "Klangorn");
        ASSERT_TRUE (field.isValid()) << drive.describe();
        ASSERT_TRUE (clickWhileHeld (app, drive, field.bounds.getCentre()));
        EXPECT_TRUE (app.waitFor ([&] { return hasFocusedTextEditor (app, "Klangorn"); }))
            << "the field's editor has no keys after one click:\n" << app.lines ("focus").joinIntoString ("\n");
        ASSERT_TRUE (drive.key ("ctrl+a") && drive.type ("3") && drive.key ("Return"));
        EXPECT_TRUE (app.waitFor ([&] { return selection (app) == "0-" + juce::String (3 * sampleRate); }))
            << "the selection is " << selection (app);
        drive.screenshot ("typed");
    }
}
