// Quitting with unsaved work, end to end: "Yes" to the save question lets the save finish before
// the program ends; a save that fails ends the quit with a box and leaves everything open; "No to
// All" over two modified files ends the program every time, with no input after the answer.
#include "ScenarioSupport.h"

#include "ui/panels/VFileView.h"

#include <filesystem>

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

/** Double-clicks the Files list's row of that file until it is the current one. */
bool makeCurrent (KlangornProcess& app, KlangornDriver& drive, const juce::String& path)
{
    const auto name = juce::File (path).getFileName();
    const auto isCurrent = [&] { return fileField (app, path, "current") == "1"; };
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! isCurrent() && juce::Time::getMillisecondCounter() < end)
    {
        const auto list = drive.waitForComponent ("fileList", "Klangorn");
        const auto rows = juce::StringArray::fromTokens (list.state["rows"], "|", {});
        int row = 0;
        while (row < rows.size() && ! rows[row].startsWith (name))
            ++row;
        if (row == rows.size())
            return false;
        const juce::Point<int> p (list.bounds.getCentreX(), list.bounds.getY() + row * VFileView::rowHeight + VFileView::rowHeight / 2);
        drive.xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y), "click", "--repeat", "2", "1" });
        app.waitFor (isCurrent, 2000);
    }
    return isCurrent();
}

/** Clicks the answer once and waits for the program to end without any further input: a second
    click, or any X event, would wake a message loop that missed its quit. The answer is clicked
    again only when the program is plainly alive with the question still up a second after the
    click (the click went to a window not yet mapped). */
testing::AssertionResult answerEndsTheProgram (KlangornProcess& app, KlangornDriver& drive, const juce::String& answer)
{
    namespace fs = std::filesystem;
    const auto isAnswer = [&] (const ProbedComponent& c) { return c.label == answer && c.kind == "Button" && c.window == "Klangorn"; };
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto button = drive.waitForComponent (isAnswer);
        if (! button.isValid())
            return testing::AssertionFailure() << "no \"" << answer << "\" button:\n" << drive.describe();
        drive.click (button);
        const auto clicked = fs::file_time_type::clock::now();
        const auto probeWrittenSince = [&] (std::chrono::milliseconds after)
        {
            std::error_code error;
            return fs::last_write_time (app.probe.getFullPathName().toStdString(), error) > clicked + after;
        };
        app.waitFor ([&] { return ! app.isRunning() || (probeWrittenSince (std::chrono::seconds (1)) && saveQuestionShown (app)); },
                     60000);
        if (! app.isRunning())
            return testing::AssertionSuccess();
        if (! saveQuestionShown (app) || ! probeWrittenSince (std::chrono::seconds (1)))
            return testing::AssertionFailure() << "the program still runs a minute after \"" << answer
                                               << "\", its probe last written "
                                               << (probeWrittenSince ({}) ? "after" : "before") << " the click:\n"
                                               << drive.describe();
    }
    return testing::AssertionFailure() << "\"" << answer << "\" was never taken:\n" << drive.describe();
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

    // The save fails: the error and the given-up quit are each said in a box, one box at a time
    // (two at once came up stacked the wrong way round, the one taking the clicks hidden), and
    // the program runs on with the file open and still modified.
    const auto boxes = [&]
    {
        juce::StringArray names;
        for (auto& line : app.lines ("window"))
            if (const auto name = juce::StringArray::fromTokens (line, "\t", {})[1]; name == "Error" || name == "Quellmoor")
                names.add (name);
        return names;
    };
    ASSERT_TRUE (app.waitFor ([&] { return ! boxes().isEmpty(); })) << drive.describe();
    drive.screenshot ("save-failed-box");
    EXPECT_TRUE (app.isRunning());
    EXPECT_TRUE (isModified (app));
    EXPECT_EQ (tone.getSize(), original);
    juce::StringArray said;
    while (! (said.contains ("Error") && said.contains ("Quellmoor") && boxes().isEmpty()))
    {
        ASSERT_TRUE (app.waitFor ([&] { return ! boxes().isEmpty(); })) << "said so far: " << said.joinIntoString (", ") << "\n"
                                                                       << drive.describe();
        const auto shown = boxes();
        ASSERT_EQ (shown.size(), 1) << drive.describe();
        said.add (shown[0]);
        ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.window == shown[0] && c.kind == "Button"; },
                                       [&] { return ! boxes().contains (shown[0]); }))
            << drive.describe();
    }
    EXPECT_EQ (said.joinIntoString (", "), "Error, Quellmoor");

    // The quit was given up, not left pending: the next Exit asks again.
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    drive.screenshot ("asks-again");
    // The boxes' windows have gone, and the X focus with them: a key pressed now reaches no
    // window until one is given the focus.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    EXPECT_TRUE (drive.keyUntil ("Escape", [&] { return ! saveQuestionShown (app); })) << drive.describe();
    EXPECT_TRUE (app.isRunning());
}

TEST (KlangornEndToEnd, ExitAnsweredNoToAllOverTwoModifiedFilesEndsTheProgramEveryTime)
{
    // The answer's quit once went unnoticed now and then (more often on a loaded machine): a few
    // rounds, each a fresh start on the same display.
    constexpr int rounds = 6;
    Scenario scenario ("quit-no-to-all");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    juce::StringArray paths;
    for (auto* name : { "first.wav", "second.wav" })
    {
        const auto tone = scenario.folder[juce::String ("media/") + name];
        ASSERT_TRUE (writeTone (tone, toneFrames, -12.0));
        paths.add (tone.getFullPathName());
    }
    const auto before = readBack (juce::File (paths[0]));

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        scenario.start (paths);
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        ASSERT_TRUE (app.waitFor ([&] { return fileField (app, paths[0], "status") == "5" && fileField (app, paths[1], "status") == "5"; }))
            << drive.describe();
        for (auto& path : paths)
        {
            ASSERT_TRUE (makeCurrent (app, drive, path)) << drive.describe();
            ASSERT_GT (cutWithTheMouse (app, drive), 0) << drive.describe();
        }
        ASSERT_EQ (fileField (app, paths[0], "modified") + fileField (app, paths[1], "modified"), "11") << drive.describe();

        ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
        ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
        ASSERT_TRUE (answerEndsTheProgram (app, drive, "No to All"));
        EXPECT_EQ (app.wait (10000), 0);
    }
    for (auto& path : paths)
        EXPECT_EQ (readBack (juce::File (path)).frames, before.frames) << "unsaved: " << path;
}
