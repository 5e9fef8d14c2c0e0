// End to end: the input level meter of Preferences › Audio, on a device type whose inputs and
// outputs are chosen apart (as ALSA's are). It shows the device's input while there is one; with
// "<< none >>" chosen for the output and then for the input no device runs, and the meter shows no
// level instead of the last one it saw.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, TheInputLevelMeterShowsNoLevelWithoutInput)
{
    Scenario scenario ("input-level");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({}, { "KLANGORN_TEST_AUDIO_DEVICE_SEPARATE=1" });
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitForWindow()) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Preferences...")) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Audio" && c.kind == "Button" && c.window == "Preferences"; },
                                   [&] { return drive.findComponent ([] (const ProbedComponent& c) { return c.kind == "InputLevelMeter"; }).isValid(); }))
        << drive.describe();

    const auto level = [&] { return drive.findComponent ([] (const ProbedComponent& c) { return c.kind == "InputLevelMeter"; }).state["level"].getFloatValue(); };
    // The device's input: a sine of amplitude 0.5.
    ASSERT_TRUE (app.waitFor ([&] { return level() > 0.2f; })) << drive.describe();
    drive.screenshot ("input");

    // The device boxes: output above input, each listing the devices and "<< none >>".
    const auto deviceBox = [&] (bool input)
    {
        ProbedComponent found;
        for (auto& c : app.components())
            if (c.kind == "ComboBox" && c.window == "Preferences" && c.state["items"].contains ("<< none >>")
                && (! found.isValid() || (input ? c.bounds.getY() > found.bounds.getY() : c.bounds.getY() < found.bounds.getY())))
                found = c;
        return found;
    };
    const auto chooseNone = [&] (bool input)
    {
        const auto box = deviceBox (input);
        return box.isValid()
            && drive.chooseFromPopup ([&] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.bounds == box.bounds; },
                                      [] (const ProbedComponent& c) { return c.label == "<< none >>" && c.window == "menu"; })
            && app.waitFor ([&] { return deviceBox (input).state["selected"] == "<< none >>"; });
    };

    // Without an output the device still runs on its input.
    const bool chosen = chooseNone (false);
    drive.screenshot ("no-output");
    ASSERT_TRUE (chosen) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return level() > 0.2f; })) << level();

    // Without either nothing runs: no level.
    ASSERT_TRUE (chooseNone (true)) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return level() == 0.0f; })) << level();
    drive.screenshot ("no-input");
}
