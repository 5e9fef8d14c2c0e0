// The Open and Save As choosers take typed keys as they open: the file name box has the keyboard
// focus without a click, and one Return on a full path opens or saves that file.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, OpenAndSaveAsChoosersTakeATypedFullPathWithOneReturn)
{
    // A file to open in another folder, and a folder to save a copy in.
    Scenario scenario ("typed-chooser-paths");
    const auto second = scenario.folder["elsewhere/second.wav"];
    ASSERT_TRUE (writeTone (second, 2 * sampleRate, -6.0));
    const auto copy = scenario.folder["copies/copy.wav"];
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    struct Case
    {
        const char* chooser;
        std::function<bool()> open;      // brings the chooser up
        juce::File typed;
        std::function<bool()> done;      // the typed file was taken
    };
    const Case cases[] {
        { "Open Audio File",
          [&] { return drive.keyUntil ("ctrl+o", [&] { return drive.isWindowMapped ("Open Audio File"); }); },
          second,
          [&] { return fileField (app, second.getFullPathName(), "status") == "5"; } },
        { "Save As",
          [&]
          {
              return drive.keyUntil ("ctrl+shift+s", [&] { return drive.isWindowMapped ("Export File"); })
                  && drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.window == "Export File"; },
                                       [&] { return drive.isWindowMapped ("Save As"); });
          },
          copy,
          [&] { return copy.existsAsFile() && readBack (copy).frames == sampleRate; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chooser);
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        ASSERT_TRUE (app.waitFor ([&] { return isIdle (app); })) << drive.describe();
        ASSERT_TRUE (c.open()) << drive.describe();
        // No click: the name box has the focus from the start.
        ASSERT_TRUE (app.waitFor ([&] { return hasFocusedTextEditor (app, c.chooser); })) << drive.describe();
        ASSERT_TRUE (drive.key ("ctrl+a"));
        ASSERT_TRUE (drive.type (c.typed.getFullPathName()));
        ASSERT_TRUE (drive.key ("Return"));
        EXPECT_TRUE (app.waitFor (c.done)) << drive.describe();
        EXPECT_TRUE (app.waitFor ([&] { return ! drive.isWindowMapped (c.chooser); })) << drive.describe();
        drive.screenshot (juce::String (c.chooser).replaceCharacter (' ', '-').toLowerCase());
    }
}
