// A batch with real gestures: three open files, File ▸ Batch…, a Normalize and an Export to FLAC
// with the suffix "_n" added from the window's Add menu, Go; every FLAC peaks at 0 dBFS, and the
// batch's Undo returns each document to where it was before the batch.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, BatchNormalizesAndExportsThreeFilesAsFlacThenUndoes)
{
    Scenario scenario ("batch");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    juce::StringArray paths;
    for (const auto& [name, decibels] : { std::pair { "one", -12.0 }, std::pair { "two", -6.0 }, std::pair { "three", -20.0 } })
    {
        const auto file = scenario.folder[juce::String ("media/") + name + ".wav"];
        ASSERT_TRUE (writeTone (file, sampleRate, decibels));
        paths.add (file.getFullPathName());
    }
    scenario.start (paths);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto everyFile = [&] (const char* key, const juce::String& value)
    {
        for (auto& p : paths)
            if (fileField (app, p, key) != value)
                return false;
        return true;
    };
    ASSERT_TRUE (app.waitFor ([&] { return everyFile ("status", "5") && everyFile ("pending", "0"); })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    ASSERT_TRUE (drive.chooseMenuItem ("File", "Batch...")) << drive.describe();
    const auto inBatch = [] (const char* label)
    { return [label] (const ProbedComponent& c) { return c.label == label && c.kind == "Button" && c.window == "Batch"; }; };
    const auto entry = [] (const char* label) { return [label] (const ProbedComponent& c) { return c.label == label && c.window == "menu"; }; };
    const auto numConfigureButtons = [&]
    {
        int n = 0;
        for (auto& c : app.components())
            n += inBatch ("ConfigureButton") (c) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE (drive.chooseFromPopup (inBatch ("Add"), entry ("Normalize"))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return numConfigureButtons() == 1; })) << drive.describe();
    ASSERT_TRUE (drive.chooseFromPopup (inBatch ("Add"), entry ("Export"))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return numConfigureButtons() == 2; })) << drive.describe();

    // The export row is the second: its Configure button opens the export settings.
    const auto exportConfigure = [&] (const ProbedComponent& c)
    {
        if (! inBatch ("ConfigureButton") (c))
            return false;
        for (auto& other : app.components())
            if (inBatch ("ConfigureButton") (other) && other.bounds.getY() > c.bounds.getY())
                return false;
        return true;
    };
    const auto inSettings = [] (const ProbedComponent& c) { return c.window == "Batch Export Settings"; };
    ASSERT_TRUE (drive.clickUntil (exportConfigure, [&] { return drive.findComponent (inSettings).isValid(); })) << drive.describe();
    const auto isCodecBox = [&] (const ProbedComponent& c) { return inSettings (c) && c.kind == "ComboBox" && c.state["items"].contains ("FLAC"); };
    ASSERT_TRUE (drive.chooseFromPopup (isCodecBox, [] (const ProbedComponent& c) { return c.label.startsWith ("FLAC") && c.window == "menu"; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (isCodecBox).state["selected"].startsWith ("FLAC"); })) << drive.describe();

    // The suffix is the text field below the read-only folder field.
    const auto suffixField = [&] (const ProbedComponent& c)
    {
        if (! inSettings (c) || c.kind != "TextEditor")
            return false;
        for (auto& other : app.components())
            if (inSettings (other) && other.kind == "TextEditor" && other.bounds.getY() > c.bounds.getY())
                return false;
        return true;
    };
    ASSERT_TRUE (drive.clickUntil (suffixField, [&] { return hasFocusedTextEditor (app, "Batch Export Settings"); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a"));
    ASSERT_TRUE (drive.type ("_n"));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (suffixField).state["text"] == "_n"; })) << drive.describe();
    drive.screenshot ("export-settings");
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return inSettings (c) && c.label == "OK"; },
                                   [&] { return ! drive.findComponent (inSettings).isValid(); }))
        << drive.describe();
    drive.screenshot ("jobs");

    // Go: the batch runs and ends with Undo enabled and the three FLACs written.
    const auto outputs = [&]
    {
        return scenario.folder.getFile().findChildFiles (juce::File::findFiles, true, "*_n.flac");
    };
    ASSERT_TRUE (drive.clickUntil (inBatch ("Go"), [&] { return app.component ("Undo", "Batch", "Button").state["enabled"] == "1"; }, 60000))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return outputs().size() == 3 && everyFile ("pending", "0") && everyFile ("history", "1/2"); }))
        << drive.describe();
    drive.screenshot ("batch-done");
    for (auto& flac : outputs())
    {
        SCOPED_TRACE (flac.getFullPathName());
        EXPECT_TRUE (flac.getFileName().upToLastOccurrenceOf ("_n.flac", false, false).isNotEmpty());
        const auto written = readBack (flac);
        EXPECT_EQ (written.frames, sampleRate);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (written.peak), 0.0, 0.01);
    }

    // The end is summarised in a box of its own, which the user closes before going on.
    const auto summary = [&] { return app.readProbe().joinIntoString ("\n").contains ("The batch has ended"); };
    ASSERT_TRUE (app.waitFor (summary)) << drive.describe();
    const auto summaryText = app.readProbe().joinIntoString ("\n");
    EXPECT_TRUE (summaryText.contains ("Written (3)")) << summaryText;
    EXPECT_TRUE (summaryText.contains ("Failed (0)")) << summaryText;
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Batch"; },
                                   [&] { return ! summary(); }))
        << drive.describe();

    // Undo takes every document back to its entry before the batch (its load).
    ASSERT_TRUE (drive.clickUntil (inBatch ("Undo"), [&] { return everyFile ("history", "0/2"); })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return everyFile ("pending", "0"); })) << drive.describe();
    drive.screenshot ("undone");
}
