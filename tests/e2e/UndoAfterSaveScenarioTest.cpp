// End to end: the modified mark follows the history position against the one last saved. An
// edit saved with Ctrl+S and then undone is modified again (mark in the title and the Files
// list), redo returns to the saved state unmodified, and File > Exit on the undone state asks;
// "Yes" writes the undone audio.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, UndoAfterASaveIsModifiedAndExitAsksAboutIt)
{
    Scenario scenario ("undo-after-save");
    constexpr int toneFrames = 3 * sampleRate;
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, toneFrames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const auto title = [&] { return app.component ("Title", "Klangorn", "Label").state["text"]; };
    const auto row = [&] { return drive.waitForComponent ("fileList", "Klangorn").state["rows"]; };
    const auto shows = [&] (bool modified)
    {
        const auto name = juce::String ("tone.wav") + (modified ? "*" : "");
        return isIdle (app) && isModified (app) == modified && title() == name && row() == name;
    };

    // Cut a stretch with the mouse, then save it.
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    ASSERT_TRUE (waveform.isValid()) << drive.describe();
    const juce::Point<int> from (waveform.bounds.getX() + waveform.bounds.getWidth() / 4, waveform.bounds.getCentreY());
    ASSERT_TRUE (drive.dragUntil (from, from.translated (60, 0), [&] { return selectionLength (app) > 0; })) << drive.describe();
    const auto cut = toneFrames - selectionLength (app);
    ASSERT_TRUE (drive.key ("Delete"));
    ASSERT_TRUE (app.waitFor ([&] { return length (app) == cut && shows (true); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+s"));
    ASSERT_TRUE (app.waitFor ([&] { return shows (false); })) << drive.describe();
    ASSERT_EQ (readBack (tone).frames, cut);

    // Undo: the document differs from the file again.
    ASSERT_TRUE (drive.key ("ctrl+z"));
    EXPECT_TRUE (app.waitFor ([&] { return length (app) == toneFrames && shows (true); }))
        << "after the undo the file shows " << title() << ", modified=" << app.currentFileField ("modified");
    drive.screenshot ("undone-after-save");

    // Redo returns to what was saved.
    ASSERT_TRUE (drive.key ("ctrl+shift+z"));
    EXPECT_TRUE (app.waitFor ([&] { return length (app) == cut && shows (false); })) << drive.describe();

    // Undone once more, File > Exit asks; "Yes" saves the undone state and the program ends.
    ASSERT_TRUE (drive.key ("ctrl+z"));
    ASSERT_TRUE (app.waitFor ([&] { return length (app) == toneFrames && isIdle (app); })) << drive.describe();
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! app.isRunning() || saveQuestionShown (app); })) << drive.describe();
    ASSERT_TRUE (app.isRunning()) << "File > Exit ended the program without asking; the undone state is lost";
    drive.screenshot ("save-question");
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Yes" && c.kind == "Button" && c.window == "Klangorn"; },
                                   [&] { return ! app.isRunning() || ! saveQuestionShown (app); }))
        << drive.describe();
    EXPECT_EQ (app.wait (60000), 0);
    EXPECT_EQ (readBack (tone).frames, toneFrames) << "the undone audio was not written";
}
