// The side panels with real gestures: files dragged from the Browser's tree onto the Files list
// open.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, FilesDraggedFromTheBrowserTreeOntoTheFilesListOpen)
{
    Scenario scenario ("browser-drag");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    // The Browser starts at the documents folder of the program's private home.
    const juce::StringArray names { "a.wav", "b.wav", "c.wav" };
    for (auto& name : names)
        ASSERT_TRUE (writeTone (scenario.folder["profile/Documents/" + name], sampleRate / 2, -12.0));
    scenario.start ({});
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitForWindow()) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Browser" && c.kind == "Button"; },
                                   [&] { return app.component ("Browser", "Klangorn", "Button").state["toggled"] == "1"; }))
        << drive.describe();
    const auto row = [&] (const juce::String& name) { return drive.waitForComponent (name, "Klangorn"); };
    ASSERT_TRUE (row ("c.wav").isValid()) << drive.describe();
    const auto list = drive.waitForComponent ("fileList", "Klangorn");
    ASSERT_TRUE (list.isValid()) << drive.describe();
    drive.screenshot ("browser");

    // Click the first, Shift+click the last, drag the middle one onto the list: all three open.
    const auto allOpen = [&] { return app.lines ("file").size() == names.size(); };
    for (int attempt = 0; attempt < 5 && ! allOpen(); ++attempt)
    {
        ASSERT_TRUE (drive.click (row ("a.wav")));
        ASSERT_TRUE (drive.xdotool ({ "keydown", "shift" }));
        drive.click (row ("c.wav"));
        ASSERT_TRUE (drive.xdotool ({ "keyup", "shift" }));
        ASSERT_TRUE (drive.drag (row ("b.wav").bounds.getCentre(), list.bounds.getCentre()));
        app.waitFor (allOpen, 5000);
    }
    ASSERT_TRUE (allOpen()) << drive.describe();
    const auto allLoaded = [&]
    {
        int loaded = 0;
        for (auto& line : app.lines ("file"))
            loaded += line.contains ("\tstatus=5\t") ? 1 : 0;
        return loaded == names.size();
    };
    ASSERT_TRUE (app.waitFor (allLoaded)) << drive.describe();
    for (auto& name : names)
        EXPECT_TRUE (app.lines ("file").joinIntoString ("\n").contains ("file\t" + name + "\t")) << name;
    drive.screenshot ("dropped");
}
