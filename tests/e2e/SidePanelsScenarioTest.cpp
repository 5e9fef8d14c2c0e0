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

// "Show enclosing folder" on a desktop without a file manager: the opener only complains on its
// standard error and ends with a failure, which the user is told in a box naming the folder.
TEST (KlangornEndToEnd, ShowEnclosingFolderWithoutAFileManagerSaysSo)
{
    Scenario scenario ("show-folder");
    const auto bin = scenario.folder["bin"];
    const auto calls = scenario.folder["opener-calls"];
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + calls.getFullPathName() + "'\n"
                                         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate / 2, -12.0, { "PATH=" + bin.getFullPathName() + ":/usr/bin:/bin" }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const auto showItem = [] (const ProbedComponent& c) { return c.label == "Show enclosing folder" && c.window == "menu"; };
    ASSERT_TRUE (rightClickFileRow (app, drive, 0, showItem)) << drive.describe();
    ASSERT_TRUE (drive.pickFromPopup (showItem)) << drive.describe();
    const auto folder = tone.getParentDirectory().getFullPathName();
    EXPECT_TRUE (app.waitFor ([&] { return calls.loadFileAsString().trim() == folder; })) << calls.loadFileAsString();
    EXPECT_TRUE (app.waitFor ([&] { return boxText (app).contains ("The folder \"" + folder + "\" could not be shown"); }))
        << drive.describe();
    drive.screenshot ("not-shown");
}
