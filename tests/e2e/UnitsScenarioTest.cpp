// End to end: a time unit chosen from the View menu, from a time field's own menu or from the time
// ruler's menu reaches the transport's position, Selection and View Scope fields and the time
// ruler at once; an amplitude unit from the View menu reaches the amplitude ruler at once; both
// hold after a restart.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr const char* mainWindow = "Klangorn";

juce::String fieldText (const KlangornProcess& app, const juce::String& name)
{
    return app.component (name, mainWindow, "Label").state["text"];
}

juce::String rulerLabels (const KlangornProcess& app, const juce::String& name)
{
    return app.component (name, mainWindow, "Ruler").state["labels"];
}

/** The transport's fields and the time ruler of a one-second file, all of it selected, in the unit. */
bool showsUnit (const KlangornProcess& app, bool samples)
{
    const juce::String end = samples ? "44100" : "0:01.000";
    const auto ruler = rulerLabels (app, "VTimeRulerView");
    // Time labels of a second carry decimals; frame labels never do.
    return fieldText (app, "TimeDisplay") == (samples ? "0" : "0:00.000") && fieldText (app, "Selection Start") == (samples ? "0" : "0:00.000")
        && fieldText (app, "Selection End") == end && fieldText (app, "Selection Length") == end
        && fieldText (app, "View Scope End") == end && fieldText (app, "View Scope Length") == end
        && ruler.isNotEmpty() && ruler.contains (".") != samples;
}

bool showsDecibels (const KlangornProcess& app)
{
    return rulerLabels (app, "VAudioThumbnailRuler").contains ("-inf.");
}
} // namespace

TEST (KlangornEndToEnd, ChosenUnitsReachEveryDisplayAtOnceAndHoldAfterARestart)
{
    Scenario scenario ("units");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -6.0));
    auto* app = scenario.app.get();
    auto* drive = scenario.drive.get();
    ASSERT_TRUE (drive->keyUntil ("ctrl+a", [&] { return selection (*app) == "0-" + juce::String (sampleRate); })) << drive->describe();
    ASSERT_TRUE (app->waitFor ([&] { return showsUnit (*app, false) && ! showsDecibels (*app); })) << drive->describe();

    ASSERT_TRUE (chooseThroughMenus (*drive, inMenuBar ("View"), { "Time Unit", "Samples" }));
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true); })) << drive->describe();
    drive->screenshot ("samples-from-view-menu");

    // The Selection Start field's own menu, back to time.
    const auto isField = [] (const ProbedComponent& c) { return c.label == "Selection Start" && c.window == mainWindow; };
    ASSERT_TRUE (drive->rightClickUntil (isField, [&] { return drive->findComponent (inMenu ("Time")).isValid(); })) << drive->describe();
    ASSERT_TRUE (drive->pickFromPopup (inMenu ("Time"))) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, false); })) << drive->describe();

    // The time ruler's menu, to samples again.
    const auto isRuler = [] (const ProbedComponent& c) { return c.label == "VTimeRulerView" && c.window == mainWindow; };
    ASSERT_TRUE (drive->rightClickUntil (isRuler, [&] { return drive->findComponent (inMenu ("Samples")).isValid(); })) << drive->describe();
    ASSERT_TRUE (drive->pickFromPopup (inMenu ("Samples"))) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true); })) << drive->describe();
    EXPECT_EQ (selection (*app), "0-" + juce::String (sampleRate)) << "a right click on the ruler never moves the play position";

    ASSERT_TRUE (chooseThroughMenus (*drive, inMenuBar ("View"), { "Amplitude Unit", "Decibels" }));
    EXPECT_TRUE (app->waitFor ([&] { return showsDecibels (*app); })) << drive->describe();
    drive->screenshot ("samples-and-decibels");

    // Quit and start again on the same profile: both units hold.
    ASSERT_TRUE (drive->chooseMenuItem ("File", "Exit")) << drive->describe();
    ASSERT_EQ (app->wait (30000), 0) << app->errorOutput();
    scenario.name = "units-restarted";   // the first run's screenshots stay
    ASSERT_TRUE (scenario.startOn (tone, sampleRate));
    app = scenario.app.get();
    drive = scenario.drive.get();
    ASSERT_TRUE (drive->keyUntil ("ctrl+a", [&] { return selection (*app) == "0-" + juce::String (sampleRate); })) << drive->describe();
    EXPECT_TRUE (app->waitFor ([&] { return showsUnit (*app, true) && showsDecibels (*app); })) << drive->describe();
    drive->screenshot ("after-restart");
}
