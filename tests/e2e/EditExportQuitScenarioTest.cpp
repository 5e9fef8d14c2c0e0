// End to end: the real Klangorn on an X server of its own, driven through XTEST like a user.
// Opens a tone, cuts a second out with the mouse and undoes it, amplifies it by 6 dB typed into
// the Amplification window, exports the whole file as FLAC,
// edits once more and quits, answering the save question. Each step waits on the test probe
// and leaves a screenshot in the artifacts folder.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int toneFrames = 3 * sampleRate;  // 132300
constexpr double toneDecibels = -12.0;
} // namespace

TEST (KlangornEndToEnd, EditUndoExportFlacThenQuitAnsweringTheSaveQuestion)
{
    // Open: the file named on the command line becomes current.
    Scenario scenario ("edit-export-quit");
    const auto& folder = scenario.folder;
    ASSERT_TRUE (scenario.startOnTone (folder["media/tone.wav"], toneFrames, toneDecibels));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.screenshot ("opened");

    // Drag a third of the waveform, a second of the three, and delete it.
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    ASSERT_TRUE (waveform.isValid()) << drive.describe();
    const auto framesPerPixel = (double) toneFrames / waveform.bounds.getWidth();
    const juce::Point<int> from (waveform.bounds.getX() + waveform.bounds.getWidth() / 6, waveform.bounds.getCentreY());
    ASSERT_TRUE (drive.dragUntil (from, from.translated (juce::roundToInt (sampleRate / framesPerPixel), 0),
                                  [&] { return std::abs (selectionLength (app) - sampleRate) <= 3 * framesPerPixel; }))
        << drive.describe();
    const auto removed = selectionLength (app);
    drive.screenshot ("dragged-one-second");

    ASSERT_TRUE (drive.key ("Delete"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames - removed; })) << drive.describe();
    drive.screenshot ("deleted");

    ASSERT_TRUE (drive.key ("ctrl+z"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == toneFrames; })) << drive.describe();
    drive.screenshot ("undone");

    ASSERT_TRUE (drive.keyUntil ("ctrl+a", [&] { return selection (app) == "0-" + juce::String (toneFrames); })) << drive.describe();
    drive.screenshot ("selected-all");

    // Amplification +6 dB, typed into the fader's box (each fader's unless they are linked), applied.
    const auto faders = openAmplificationFaders (drive, app);
    ASSERT_FALSE (faders.empty()) << drive.describe();
    drive.screenshot ("amplification-window");
    ASSERT_TRUE (typeAmplificationGain (drive, app, faders, 6.0));
    drive.screenshot ("amplification-6-db");
    ASSERT_TRUE (drive.clickWhenShown ("Apply", "Amplification"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app) && length (app) == toneFrames; })) << drive.describe();
    drive.screenshot ("amplified");
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    // Export as FLAC: the codec from its list, the name typed, the chooser confirmed.
    const auto isCodecBox = [] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.state["items"].contains ("FLAC"); };
    ASSERT_TRUE (drive.keyUntil ("ctrl+shift+s", [&] { return drive.findComponent (isCodecBox).isValid(); })) << drive.describe();
    ASSERT_TRUE (drive.chooseFromPopup (isCodecBox, [] (const ProbedComponent& c) { return c.label.startsWith ("FLAC") && c.window == "menu"; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return drive.waitForComponent (isCodecBox).state["selected"].contains ("FLAC"); })) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == "Export File"; },
                                   [&] { return hasFocusedTextEditor (app, "Export File"); }))
        << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a"));
    ASSERT_TRUE (drive.type ("exported"));
    drive.screenshot ("export-dialog");
    ASSERT_TRUE (drive.clickWhenShown ("OK", "Export File"));

    // The chooser opens in the last export folder with the name box focused: the full path typed
    // and one Return save there.
    const auto flac = folder["media/exported.flac"];
    ASSERT_TRUE (app.waitFor ([&] { return hasFocusedTextEditor (app, "Save As"); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a"));
    ASSERT_TRUE (drive.type (flac.getFullPathName()));
    drive.screenshot ("save-as-chooser");
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app) && flac.existsAsFile(); }))
        << drive.describe();
    drive.screenshot ("exported");

    // One more edit, so that quitting asks.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.dragUntil (from, from.translated (20, 0), [&] { return selectionLength (app) > 0; })) << drive.describe();
    ASSERT_TRUE (drive.keyUntil ("Delete", [&] { return isModified (app); })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app); })) << drive.describe();

    // Exit, then Escape: the question goes, the program keeps running with the file open.
    const auto questionShown = [&] { return saveQuestionShown (app); };
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor (questionShown)) << drive.describe();
    drive.screenshot ("save-question");
    ASSERT_TRUE (drive.key ("Escape"));
    ASSERT_TRUE (app.waitFor ([&] { return ! questionShown(); })) << drive.describe();
    EXPECT_TRUE (app.isRunning());
    EXPECT_TRUE (isModified (app));
    drive.screenshot ("question-cancelled");

    // Exit, "No": the program ends cleanly without saving.
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor (questionShown)) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "No" && c.kind == "Button"; },
                                   [&] { return ! app.isRunning(); }))
        << drive.describe();
    EXPECT_EQ (app.wait (30000), 0);

    const auto exported = readBack (flac);
    EXPECT_EQ (exported.frames, toneFrames);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (exported.peak), toneDecibels + 6.0, 0.05);
}
