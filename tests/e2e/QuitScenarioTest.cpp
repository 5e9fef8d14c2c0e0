// Quitting with unsaved work, end to end: "Yes" to the save question lets the save finish before
// the program ends; a save that fails ends the quit with a box and leaves everything open.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int toneFrames = 20 * sampleRate;

/** Deletes a short stretch with the mouse: the file is modified, its new length returned. */
juce::int64 cutWithTheMouse (KlangornProcess& app, KlangornDriver& drive)
{
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const juce::Point<int> from (waveform.bounds.getX() + waveform.bounds.getWidth() / 4, waveform.bounds.getCentreY());
    if (! drive.focusWindow ("^Klangorn$")
        || ! drive.dragUntil (from, from.translated (40, 0), [&] { return selectionLength (app) > 0; }))
        return -1;
    const auto expected = length (app) - selectionLength (app);
    if (! drive.key ("Delete") || ! app.waitFor ([&] { return isIdle (app) && isModified (app) && length (app) == expected; }))
        return -1;
    return expected;
}

bool answerSaveQuestion (KlangornProcess& app, KlangornDriver& drive, const juce::String& answer)
{
    return drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == answer && c.kind == "Button" && c.window == "Klangorn"; },
                             // An answer that ends the program may end it before its probe shows the
                             // question gone.
                             [&] { return ! app.isRunning() || ! saveQuestionShown (app); });
}

/** Makes a folder immutable (chattr +i: not even root may create a file in it) while it lives. */
struct ImmutableFolder
{
    explicit ImmutableFolder (const juce::File& f) : folder (f) { locked = run ("+i"); }
    ~ImmutableFolder() { if (locked) run ("-i"); }

    bool run (const char* flag) const
    {
        juce::ChildProcess chattr;
        return chattr.start (juce::StringArray { "chattr", flag, folder.getFullPathName() }, 0)
               && chattr.waitForProcessToFinish (10000) && chattr.getExitCode() == 0;
    }

    juce::File folder;
    bool locked = false;
};
} // namespace

TEST (KlangornEndToEnd, QuitWithSaveWaitsForTheSaveAndEndsWithTheFileComplete)
{
    Scenario scenario ("quit-while-saving");
    const auto tone = scenario.folder["media/long.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, toneFrames, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const auto edited = cutWithTheMouse (app, drive);
    ASSERT_GT (edited, 0) << drive.describe();

    // Exit, "Yes": the quit waits while the save runs, then the program ends by itself.
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    drive.screenshot ("save-question");
    ASSERT_TRUE (answerSaveQuestion (app, drive, "Yes")) << drive.describe();
    EXPECT_EQ (app.wait (60000), 0);

    const auto saved = readBack (tone);
    EXPECT_EQ (saved.frames, edited) << "the whole edited file, written before the program ended";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (saved.peak), -12.0, 0.05);
}

TEST (KlangornEndToEnd, QuitWhoseSaveFailsKeepsTheProgramRunningAndSaysWhy)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "chattr +i needs root";

    Scenario scenario ("quit-save-fails");
    const auto tone = scenario.folder["locked/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, toneFrames, -12.0));
    const auto original = tone.getSize();
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_GT (cutWithTheMouse (app, drive), 0) << drive.describe();

    ImmutableFolder locked (tone.getParentDirectory());
    ASSERT_TRUE (locked.locked);

    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    ASSERT_TRUE (answerSaveQuestion (app, drive, "Yes")) << drive.describe();

    // The save fails: the error and the given-up quit are each said in a box, and the program
    // runs on with the file open and still modified.
    const auto boxes = [&]
    {
        juce::StringArray names;
        for (auto& line : app.lines ("window"))
            if (const auto name = juce::StringArray::fromTokens (line, "\t", {})[1]; name == "Error" || name == "Quellmoor")
                names.add (name);
        return names;
    };
    ASSERT_TRUE (app.waitFor ([&] { return boxes().contains ("Quellmoor"); })) << drive.describe();
    drive.screenshot ("save-failed-boxes");
    EXPECT_TRUE (app.isRunning());
    EXPECT_TRUE (isModified (app));
    EXPECT_EQ (tone.getSize(), original);
    while (! boxes().isEmpty())
    {
        // The modal one first: it blocks the other.
        const auto modal = juce::StringArray::fromTokens (app.lines ("modal")[0], "\t", {})[1];
        const auto box = boxes().contains (modal) ? modal : boxes()[0];
        const auto before = boxes().size();
        ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.window == box && c.kind == "Button"; },
                                       [&] { return boxes().size() < before; }))
            << drive.describe();
    }

    // The quit was given up, not left pending: the next Exit asks again.
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    drive.screenshot ("asks-again");
    ASSERT_TRUE (drive.key ("Escape"));
    EXPECT_TRUE (app.waitFor ([&] { return ! saveQuestionShown (app); }));
    EXPECT_TRUE (app.isRunning());
}
