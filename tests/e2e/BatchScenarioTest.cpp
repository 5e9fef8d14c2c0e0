// A batch with real gestures: three open files, File ▸ Batch…, a Normalize and an Export to FLAC
// with the suffix "_n" added from the window's Add menu, Go; every FLAC peaks at 0 dBFS, and the
// batch's Undo returns each document to where it was before the batch. Cancel in the middle of a
// batch takes the file it interrupted back and the summary names it; a processor job's Configure
// works while files are open but none is current; Go with a plug-in job whose plug-in file was
// removed names it and writes nothing. Forty open files are named in lines the wheel scrolls.
// Asked to end while three MP3 exports run, the program asks first (or, for a signal, stops the
// batch) and leaves no export half written.
#include "AudioFixtures.h"
#include "PluginScanSupport.h"
#include "ScenarioSupport.h"
#include "../plugins/PluginTestSupport.h"

#include "batch/VBatchEngine.h"
#include "platform/VPlatform.h"

#include <csignal>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
bool isBatchButton (const ProbedComponent& c, const juce::String& label)
{
    return c.label == label && c.kind == "Button" && c.window == "Batch";
}

int countConfigureButtons (const KlangornProcess& app)
{
    int n = 0;
    for (auto& c : app.components())
        n += isBatchButton (c, "ConfigureButton") ? 1 : 0;
    return n;
}

/** Writes a one-second tone per name into media/; the paths of those written, in order. */
juce::StringArray writeOneSecondTones (Scenario& scenario, std::initializer_list<const char*> names)
{
    juce::StringArray paths;
    for (auto* name : names)
        if (const auto file = scenario.folder[juce::String ("media/") + name]; writeTone (file, sampleRate, -12.0))
            paths.add (file.getFullPathName());
    return paths;
}

/** Opens File ▸ Batch… and adds jobs from its Add menu: each entry a top-level item ("Normalize")
    or a path through sub-menus ("Processor/Amplification", "Processor/VST/maker/plug-in"). */
testing::AssertionResult openBatchWithJobs (KlangornProcess& app, KlangornDriver& drive, const juce::StringArray& entries)
{
    if (! drive.chooseMenuItem ("File", "Batch..."))
        return testing::AssertionFailure() << "no batch window:\n" << drive.describe();
    const auto add = [] (const ProbedComponent& c) { return isBatchButton (c, "Add"); };
    for (auto& entry : entries)
    {
        const auto before = countConfigureButtons (app);
        const auto path = juce::StringArray::fromTokens (entry, "/", {});
        const auto item = path[path.size() - 1];
        const auto inMenu = [&] (const juce::String& label)
        { return [label] (const ProbedComponent& c) { return c.label == label && c.window == "menu"; }; };
        if (path.size() > 1)
        {
            // Each sub-menu opens on a click of its entry; the item is picked from the last.
            if (! drive.clickUntil (add, [&] { return drive.findComponent (inMenu (path[0])).isValid(); }))
                return testing::AssertionFailure() << "no " << path[0] << " in the Add menu:\n" << drive.describe();
            for (int i = 0; i + 1 < path.size(); ++i)
                if (! drive.clickUntil (inMenu (path[i]), [&] { return drive.findComponent (inMenu (path[i + 1])).isValid(); }))
                    return testing::AssertionFailure() << "no " << path[i + 1] << " in the " << path[i] << " sub-menu:\n"
                                                       << drive.describe();
            if (! drive.pickFromPopup (inMenu (item)))
                return testing::AssertionFailure() << item << " cannot be picked:\n" << drive.describe();
        }
        else if (! drive.chooseFromPopup (add, inMenu (item)))
        {
            return testing::AssertionFailure() << "no " << item << " in the Add menu:\n" << drive.describe();
        }
        if (! app.waitFor ([&] { return countConfigureButtons (app) == before + 1; }))
            return testing::AssertionFailure() << entry << " added no row:\n" << drive.describe();
    }
    return testing::AssertionSuccess();
}

/** Opens File ▸ Batch… with one Export job set to the codec (the start of its name in the list). */
testing::AssertionResult openBatchWithOneExport (KlangornProcess& app, KlangornDriver& drive, const juce::String& codec)
{
    if (auto opened = openBatchWithJobs (app, drive, { "Export" }); ! opened)
        return opened;
    const auto inSettings = [] (const ProbedComponent& c) { return c.window == "Batch Export Settings"; };
    if (! drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "ConfigureButton"); },
                            [&] { return drive.findComponent (inSettings).isValid(); }))
        return testing::AssertionFailure() << "no export settings:\n" << drive.describe();
    const auto isCodecBox = [&] (const ProbedComponent& c) { return inSettings (c) && c.kind == "ComboBox" && c.state["items"].contains (codec); };
    if (! drive.chooseFromPopup (isCodecBox, [&] (const ProbedComponent& c) { return c.label.startsWith (codec) && c.window == "menu"; })
        || ! app.waitFor ([&] { return drive.findComponent (isCodecBox).state["selected"].startsWith (codec); }))
        return testing::AssertionFailure() << codec << " cannot be chosen:\n" << drive.describe();
    if (! drive.clickUntil ([&] (const ProbedComponent& c) { return inSettings (c) && c.label == "OK"; },
                            [&] { return ! drive.findComponent (inSettings).isValid(); }))
        return testing::AssertionFailure() << "the export settings stay open:\n" << drive.describe();
    return testing::AssertionSuccess();
}

/** Starts the program at the display scale on short tones of those names in media/, all
    loaded and idle, with the main window focused. */
testing::AssertionResult startOnShortTones (Scenario& scenario, const juce::StringArray& names, int frames, double scale)
{
    if (scenario.display.getName().isEmpty())
        return testing::AssertionFailure() << "no X server";
    juce::StringArray paths;
    for (auto& name : names)
    {
        const auto file = scenario.folder["media/" + name];
        if (! writeTone (file, frames, -12.0))
            return testing::AssertionFailure() << "no tone " << name;
        paths.add (file.getFullPathName());
    }
    scenario.start (paths, { "KLANGORN_DISPLAY_SCALE=" + juce::String (scale) });
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (scale);
    if (! app.waitFor ([&] { return (int) app.files().size() == paths.size() && isIdle (app); }, 120000)
        || ! drive.focusWindow ("^Klangorn$"))
        return testing::AssertionFailure() << "not all loaded and focused:\n" << drive.describe();
    return testing::AssertionSuccess();
}
} // namespace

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
    ASSERT_TRUE (drive.chooseFromPopup (inBatch ("Add"), entry ("Normalize"))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return countConfigureButtons (app) == 1; })) << drive.describe();
    ASSERT_TRUE (drive.chooseFromPopup (inBatch ("Add"), entry ("Export"))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return countConfigureButtons (app) == 2; })) << drive.describe();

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

// Cancel while one file is halfway through its jobs: that file goes back to how it was (not
// modified, its finished jobs above for Redo), and the summary names it apart from the files the
// batch completed.
TEST (KlangornEndToEnd, BatchCancelledHalfwayTakesTheInterruptedFileBackAndNamesIt)
{
    Scenario scenario ("batch-cancel");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    const auto longFile = scenario.folder["media/long.wav"];
    ASSERT_TRUE (writeTone (longFile, sampleRate * 300, -12.0));
    auto paths = writeOneSecondTones (scenario, { "short1.wav", "short2.wav" });
    ASSERT_EQ (paths.size(), 2);
    paths.insert (0, longFile.getFullPathName());
    scenario.start (paths);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto field = [&] (const juce::String& path, const char* key) { return fileField (app, path, key); };
    ASSERT_TRUE (app.waitFor ([&]
    {
        for (auto& p : paths)
            if (field (p, "status") != "5" || field (p, "pending") != "0")
                return false;
        return true;
    }, 120000)) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (openBatchWithJobs (app, drive, { "Normalize", "Normalize", "Normalize" }));

    // Cancel once the short files are done and the long one has finished some of its jobs only.
    const auto halfway = [&]
    {
        const auto history = field (longFile.getFullPathName(), "history");
        return field (paths[1], "history") == "3/4" && field (paths[2], "history") == "3/4"
            && (history == "1/2" || history == "2/3") && field (longFile.getFullPathName(), "pending") == "1";
    };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "Go"); },
                                   [&] { return field (longFile.getFullPathName(), "pending") == "1"; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor (halfway, 120000)) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "Cancel"); },
                                   [&] { return boxText (app).contains ("The batch was cancelled."); }))
        << drive.describe();
    drive.screenshot ("cancelled");

    const auto summary = boxText (app);
    // The short files in the order they finished.
    const auto completed = summary.fromFirstOccurrenceOf ("Completed (2): ", false, false).upToFirstOccurrenceOf (" Interrupted", false, false);
    EXPECT_TRUE (completed == "short1.wav short2.wav" || completed == "short2.wav short1.wav") << summary;
    EXPECT_TRUE (summary.contains (" Interrupted, their changes undone (1): long.wav Left untouched (0): Written (0): Failed (0):")) << summary;
    EXPECT_TRUE (app.waitFor ([&]
    {
        return field (longFile.getFullPathName(), "pending") == "0" && field (longFile.getFullPathName(), "history").startsWith ("0/")
            && field (longFile.getFullPathName(), "modified") == "0";
    }, 60000)) << drive.describe();
    EXPECT_EQ (field (paths[1], "modified"), "1");
}

// Files open, none current (the current one was closed): Configure of a processor job opens the
// processor's window for the job on an open file instead of asking to load one.
TEST (KlangornEndToEnd, BatchProcessorJobConfiguresWithFilesOpenAndNoneCurrent)
{
    Scenario scenario ("batch-configure");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    const auto paths = writeOneSecondTones (scenario, { "one.wav", "two.wav", "three.wav" });
    ASSERT_EQ (paths.size(), 3);
    scenario.start (paths);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return app.files().size() == 3 && isIdle (app) && fileField (app, paths[2], "current") == "1"; }))
        << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    // Close the current file from the Files list's menu: two stay open, none is current.
    const auto list = drive.waitForComponent ("fileList", "Klangorn");
    const auto rows = juce::StringArray::fromTokens (list.state["rows"], "|", {});
    const int row = rows.indexOf ("three.wav");
    ASSERT_GE (row, 0) << list.state["rows"];
    const auto closeItem = [] (const ProbedComponent& c) { return c.label == "Close selected file" && c.window == "menu"; };
    ASSERT_TRUE (rightClickFileRow (app, drive, row, closeItem)) << drive.describe();
    ASSERT_TRUE (drive.pickFromPopup (closeItem)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return app.files().size() == 2 && ! app.lines ("file").joinIntoString ("").contains ("current=1"); }))
        << drive.describe();

    ASSERT_TRUE (openBatchWithJobs (app, drive, { "Processor/Amplification" }));
    const auto setForJob = [] (const ProbedComponent& c) { return c.label == "Set for batch job" && c.kind == "Button"; };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "ConfigureButton"); },
                                   [&] { return drive.findComponent (setForJob).isValid() || boxText (app).isNotEmpty(); }))
        << drive.describe();
    drive.screenshot ("configure");
    EXPECT_EQ (boxText (app), juce::String()) << drive.describe();
    EXPECT_TRUE (drive.findComponent (setForJob).isValid()) << drive.describe();
    EXPECT_EQ (app.currentFileField ("path"), paths[0]);
}

// Go with a plug-in job whose plug-in file was removed after the job was added: a box names the
// plug-in and its file, no batch runs (Undo stays disabled, no document changes) and nothing is
// written, not even by the export before the plug-in's job.
TEST (KlangornEndToEnd, BatchGoWithAPluginWhoseFileWasRemovedNamesItAndWritesNothing)
{
    Scenario scenario ("batch-plugin-gone");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    const auto pluginFile = scenario.folder["plugins/Room.so"];
    ASSERT_TRUE (pluginFile.getParentDirectory().createDirectory() && fixturePlugin ("pass").copyFileTo (pluginFile));
    const auto plugin = describePluginFile (pluginFile);
    ASSERT_EQ (plugin.name, "Fixture Pass");
    ASSERT_TRUE (writeKnownPlugins (scenario.folder["profile"], { plugin }));
    const auto paths = writeOneSecondTones (scenario, { "one.wav", "two.wav" });
    ASSERT_EQ (paths.size(), 2);
    scenario.start (paths);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitFor ([&] { return app.files().size() == 2 && isIdle (app); })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    ASSERT_TRUE (openBatchWithJobs (app, drive, { "Export", "Processor/VST/" + plugin.manufacturerName + "/" + plugin.name, "Export" }));
    ASSERT_TRUE (pluginFile.deleteFile());

    const auto written = [&] { return scenario.folder["profile"].findChildFiles (juce::File::findFiles, true, "*.wav"); };
    const juce::String expected = "The batch was not started: Fixture Pass (" + pluginFile.getFullPathName()
                                  + ") is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences.";
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "Go"); },
                                   [&] { return boxText (app).isNotEmpty(); }))
        << drive.describe();
    drive.screenshot ("plugin-gone");
    EXPECT_TRUE (boxText (app).endsWith (expected)) << boxText (app);
    EXPECT_EQ (app.component ("Undo", "Batch", "Button").state["enabled"], "0") << "no batch ran";
    for (const auto& path : paths)
        EXPECT_EQ (fileField (app, path, "history"), "0/1") << path;
    EXPECT_TRUE (written().isEmpty()) << written().size() << " files written";
}

// A batch whose export fails for each of twenty files (ALAC, which no writer writes), at display
// scale 2: the summary is longer than 2048 characters and taller than the screen. The box holds
// every failure in a text that scrolls, with its OK button below it: the scroll bar's thumb
// dragged down brings the last failure into view, the wheel over the text scrolls back, and OK
// clicked with the mouse closes the box. The alert window once kept the first 2048 characters, cut
// the rest off at the screen's bottom and drew OK over the list, which the wheel did not scroll.
TEST (KlangornEndToEnd, BatchSummaryOfManyFailuresScrollsToTheLastOneAndClosesWithOk)
{
    constexpr double scale = 2.0;
    Scenario scenario ("batch-many-failures");
    juce::StringArray names;
    for (int i = 1; i <= 20; ++i)
        names.add ("a-take-with-a-long-name-" + juce::String (i).paddedLeft ('0', 2) + ".wav");
    ASSERT_TRUE (startOnShortTones (scenario, names, sampleRate / 10, scale));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (openBatchWithOneExport (app, drive, "ALAC"));

    // The summary's text, as the probe lists it (line breaks as blanks), and which of it is in view.
    const auto summaryText = [] (const ProbedComponent& c)
    { return c.window == "Batch" && c.kind == "TextEditor" && c.state["text"].startsWith ("The batch has ended."); };
    const auto shown = [&]
    {
        const auto range = drive.findComponent (summaryText).state["shown"];
        return juce::Range<int> (range.upToFirstOccurrenceOf ("-", false, false).getIntValue(),
                                 range.fromFirstOccurrenceOf ("-", false, false).getIntValue());
    };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return isBatchButton (c, "Go"); },
                                   [&] { return drive.findComponent (summaryText).isValid(); }, 60000))
        << drive.describe();
    ASSERT_TRUE (drive.isModalWindowMapped() || drive.waitForWindowMapped ("Batch")) << drive.describe();
    drive.screenshot ("summary");

    const auto text = drive.findComponent (summaryText);
    const auto all = text.state["text"];
    EXPECT_GT (all.length(), 2048);
    EXPECT_TRUE (all.contains ("Failed (20):")) << all;
    for (const auto& name : names)
        EXPECT_TRUE (all.contains (name + ": ")) << name << " is missing from " << all;
    const auto ok = drive.findComponent ([] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Batch"; });
    ASSERT_TRUE (ok.isValid()) << drive.describe();
    EXPECT_GE (ok.bounds.getY(), text.bounds.getBottom()) << "OK at " << ok.bounds.toString() << ", the text at " << text.bounds.toString();

    // The text starts at its top; its last failure, at the text's end, is out of view.
    const int lastEnd = all.trimEnd().length();
    ASSERT_TRUE (app.waitFor ([&] { return shown().getStart() == 0 && shown().getEnd() > 0; })) << drive.describe();
    ASSERT_LT (shown().getEnd(), lastEnd) << "the whole summary fits: nothing to scroll";

    // The scroll bar runs down the text's right edge, its thumb as long as the share in view: drag it
    // from its middle to below the text's bottom.
    const int barX = text.bounds.getRight() - 5;
    const int thumbMiddle = text.bounds.getY() + text.bounds.getHeight() * shown().getEnd() / (2 * all.length());
    ASSERT_TRUE (drive.drag ({ barX, thumbMiddle }, { barX, text.bounds.getBottom() + 40 })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return shown().getEnd() >= lastEnd; })) << "shown " << shown().getStart() << "-" << shown().getEnd()
                                                                           << " of " << all.length();
    drive.screenshot ("dragged-to-the-end");

    // The wheel over the text scrolls it back towards its start.
    const auto atEnd = shown();
    ASSERT_TRUE (drive.wheel (text.bounds.getCentre(), -3));
    EXPECT_TRUE (app.waitFor ([&] { return shown().getStart() < atEnd.getStart(); })) << "the wheel did not scroll:\n" << drive.describe();
    drive.screenshot ("wheeled-back");

    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.kind == "Button" && c.window == "Batch"; },
                                   [&] { return ! drive.findComponent (summaryText).isValid(); }))
        << drive.describe();
    EXPECT_EQ (boxText (app), juce::String()) << drive.describe();
}

// Forty open files: the batch window names them all at the size of its other text, in lines that
// scroll; the wheel brings the last name into view and back.
TEST (KlangornEndToEnd, BatchFilesLineScrollsToTheLastOfFortyOpenFiles)
{
    constexpr double scale = 2.0;
    Scenario scenario ("batch-many-files");
    juce::StringArray names;
    for (int i = 1; i <= 40; ++i)
        names.add ("take-" + juce::String (i).paddedLeft ('0', 2) + ".wav");
    ASSERT_TRUE (startOnShortTones (scenario, names, sampleRate / 20, scale));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Batch...")) << drive.describe();

    const auto filesText = [] (const ProbedComponent& c)
    { return c.window == "Batch" && c.kind == "TextEditor" && c.state["text"].startsWith ("Runs on 40 open files:"); };
    const auto shown = [&]
    {
        const auto range = drive.findComponent (filesText).state["shown"];
        return juce::Range<int> (range.upToFirstOccurrenceOf ("-", false, false).getIntValue(),
                                 range.fromFirstOccurrenceOf ("-", false, false).getIntValue());
    };
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (filesText).isValid(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped ("Batch")) << drive.describe();
    const auto text = drive.findComponent (filesText);
    const auto all = text.state["text"];
    for (const auto& name : names)
        EXPECT_TRUE (all.contains (name)) << name << " is missing from " << all;

    // It starts at its top with the last name out of view.
    const int lastStart = all.indexOf (names[names.size() - 1]);
    ASSERT_TRUE (app.waitFor ([&] { return shown().getStart() == 0 && shown().getEnd() > 0; })) << drive.describe();
    ASSERT_LT (shown().getEnd(), lastStart) << "all forty fit: nothing to scroll";
    drive.screenshot ("files-top");

    // The wheel over the text scrolls it down to its last name, and back up to its start.
    ASSERT_TRUE (drive.wheel (text.bounds.getCentre(), 20));
    EXPECT_TRUE (app.waitFor ([&] { return shown().getEnd() >= all.length() - 1; }))
        << "shown " << shown().getStart() << "-" << shown().getEnd() << " of " << all.length() << "\n" << drive.describe();
    drive.screenshot ("files-end");
    ASSERT_TRUE (drive.wheel (text.bounds.getCentre(), -20));
    EXPECT_TRUE (app.waitFor ([&] { return shown().getStart() == 0; })) << "the wheel did not scroll back:\n" << drive.describe();
}

namespace
{
/** How the program is asked to end while a batch runs, and the answer to its question. */
enum class Leave
{
    closeButton,
    exitMenu,
    signal   // SIGTERM: nobody answers
};

struct LeaveDuringBatch
{
    const char* name;
    Leave way;
    bool stop;   // Stop Batch and Quit, else Cancel
};

void PrintTo (const LeaveDuringBatch& c, std::ostream* out) { *out << c.name; }

class BatchWhenLeaving : public ::testing::TestWithParam<LeaveDuringBatch>
{
};

/** Every file in the batch's output folder, hidden ones (an export's temporary file) included. */
juce::Array<juce::File> filesInOutputFolder (Scenario& scenario)
{
    juce::Array<juce::File> found;
    for (auto& folder : scenario.folder.getFile().findChildFiles (juce::File::findDirectories, true, "Klangorn Batch Output"))
        found.addArray (folder.findChildFiles (juce::File::findFiles, false));
    return found;
}

juce::String describeFiles (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (auto& file : files)
        names.add (file.getFileName() + " (" + juce::String (file.getSize()) + " bytes)");
    return names.joinIntoString (", ");
}

} // namespace

// Three ten-minute files exported to MP3 by a batch, asked to end while their exports run (as many
// at once as the program has processors for).
// The close button and File > Exit ask first: "Stop Batch and Quit" ends the program with no MP3,
// whole or partial, in the output folder; Cancel lets the batch run on to its end, all three
// written. A signal, which nobody can answer, stops the batch the same way and ends the program.
// (Before, each ended the program at once, and none of the three was written.)
TEST_P (BatchWhenLeaving, ThreeMp3ExportsUnderWayAreAskedAboutThenStoppedOrFinished)
{
    const auto c = GetParam();
    Scenario scenario (juce::String ("batch-leave-") + c.name);
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    constexpr int seconds = 600;
    juce::StringArray paths;
    for (auto* name : { "one.wav", "two.wav", "three.wav" })
    {
        const auto file = scenario.folder[juce::String ("media/") + name];
        ASSERT_TRUE (writeTone (file, sampleRate * seconds, -12.0));
        paths.add (file.getFullPathName());
    }
    scenario.start (paths);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto field = [&] (int i, const char* key) { return fileField (app, paths[i], key); };
    const auto everyFile = [&] (const char* key, const char* value)
    {
        for (int i = 0; i < paths.size(); ++i)
            if (field (i, key) != value)
                return false;
        return true;
    };
    ASSERT_TRUE (app.waitFor ([&] { return everyFile ("status", "5") && everyFile ("pending", "0"); }, 120000)) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (openBatchWithOneExport (app, drive, "MP3"));

    // Go: the exports run, as many at once as the program has processors for (it inherits this
    // process's affinity), the rest waiting their turn.
    const int underWay = juce::jmin (paths.size(), VBatchEngine::getAllowedCpuCount());
    const auto exportsUnderWay = [&]
    {
        int running = 0;
        for (int i = 0; i < paths.size(); ++i)
            running += field (i, "pending") == "1" ? 1 : 0;
        return running;
    };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& p) { return isBatchButton (p, "Go"); },
                                   [&] { return exportsUnderWay() == underWay; }))
        << drive.describe();
    const auto question = [&] { return boxText (app).contains ("A batch is running. Stop it and quit?"); };
    switch (c.way)
    {
        case Leave::closeButton: ASSERT_TRUE (clickCloseButtonUntil (app, drive, question)) << drive.describe(); break;
        case Leave::exitMenu:    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe(); break;
        case Leave::signal:      app.signal (SIGTERM); break;
    }
    // The files whose exports run when the answer comes: a stop leaves none of their MP3s, whole or
    // partial. The encoder may finish a file before a slow program reaches its menu (or reads the
    // signal): an MP3 written by then is whole and stays.
    juce::StringArray underWayAtAnswer;
    const auto noteExportsUnderWay = [&]
    {
        for (int i = 0; i < paths.size(); ++i)
            if (field (i, "pending") == "1")
                underWayAtAnswer.add (juce::File (paths[i]).getFileNameWithoutExtension() + ".mp3");
    };
    if (c.way != Leave::signal)
    {
        ASSERT_TRUE (app.waitFor (question)) << "the program did not ask:\n" << drive.describe();
        drive.screenshot ("question");
        noteExportsUnderWay();
        ASSERT_FALSE (underWayAtAnswer.isEmpty()) << "the batch ended before the answer:\n" << drive.describe();
        const auto answer = c.stop ? juce::String ("Stop Batch and Quit") : juce::String ("Cancel");
        ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& p) { return p.label == answer && p.kind == "Button" && p.window == VPlatform::makerName; },
                                       [&] { return ! app.isRunning() || ! question(); }))
            << drive.describe();
    }

    const auto expectWhole = [&] (const juce::File& mp3)
    {
        SCOPED_TRACE (mp3.getFileName());
        EXPECT_TRUE (mp3.hasFileExtension ("mp3"));
        EXPECT_NEAR ((double) decodeWithFfmpeg (mp3).getNumSamples() / sampleRate, (double) seconds, 0.1);
    };
    if (c.stop)
    {
        EXPECT_EQ (app.wait (600000), 0);
        const auto left = filesInOutputFolder (scenario);
        for (auto& mp3 : left)
        {
            EXPECT_FALSE (underWayAtAnswer.contains (mp3.getFileName())) << "stopped, yet written: " << describeFiles (left);
            expectWhole (mp3);
        }
        // The batch's other files never started: at most those finished before the answer are left.
        EXPECT_LE (left.size(), paths.size() - underWayAtAnswer.size()) << describeFiles (left);
        return;
    }

    // The batch runs on to its end: three whole MP3s, and the program keeps running.
    const auto ended = [&] { return boxText (app).contains ("The batch has ended"); };
    ASSERT_TRUE (app.waitFor (ended, 300000)) << drive.describe();
    EXPECT_TRUE (boxText (app).contains ("Written (3)")) << boxText (app);
    const auto written = filesInOutputFolder (scenario);
    ASSERT_EQ (written.size(), 3) << describeFiles (written);
    for (auto& mp3 : written)
        expectWhole (mp3);
    EXPECT_TRUE (app.isRunning());
}

INSTANTIATE_TEST_SUITE_P (Ways, BatchWhenLeaving,
                          ::testing::Values (LeaveDuringBatch { "CloseButtonStop", Leave::closeButton, true },
                                             LeaveDuringBatch { "ExitCancel", Leave::exitMenu, false },
                                             LeaveDuringBatch { "Signal", Leave::signal, true }));
