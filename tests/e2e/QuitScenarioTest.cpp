// Quitting with unsaved work, end to end: "Yes" to the save question lets the save finish before
// the program ends; a save that fails ends the quit with a box and leaves everything open; "No to
// All" over two modified files ends the program every time, with no input after the answer. Saves
// refused or failed beside another modified file: each box comes alone, before the next question,
// one box names every file left unsaved, and the next Exit or close asks again and can end. Two
// saves that complete, by Exit or the close button: each file is asked about once its turn comes.
#include "AudioFixtures.h"
#include "ScenarioSupport.h"

#include "ui/panels/VFileView.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int toneFrames = 20 * sampleRate;
constexpr const char* saveQuestionId = "SaveAlertWindow";

bool answerSaveQuestion (KlangornProcess& app, KlangornDriver& drive, const juce::String& answer)
{
    return drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == answer && c.kind == "Button" && c.window == "Klangorn"; },
                             // An answer that ends the program may end it before its probe shows the
                             // question gone.
                             [&] { return ! app.isRunning() || ! saveQuestionShown (app); });
}

/** Double-clicks the Files list's row of that file until it is the current one (at the display
    scale the program runs at). */
bool makeCurrent (KlangornProcess& app, KlangornDriver& drive, const juce::String& path, double scale = 1.0)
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
        drive.xdotool ({ "mousemove", juce::String (juce::roundToInt (p.x * scale)), juce::String (juce::roundToInt (p.y * scale)),
                         "click", "--repeat", "2", "1" });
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


/** The save question's window is shown, whether or not it is the modal one. */
bool isQuestionVisible (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        if (juce::StringArray::fromTokens (line, "\t", {})[2] == saveQuestionId)
            return true;
    return false;
}

/** The text of the box of that title that is up (its lines joined by blanks), or empty. */
juce::String textOfBox (const KlangornProcess& app, const juce::String& title)
{
    for (auto& line : app.lines ("window"))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields[1] != title || fields[2] == saveQuestionId)
            continue;
        for (auto& field : fields)
            if (field.startsWith ("description="))
            {
                auto words = juce::StringArray::fromTokens (field.fromFirstOccurrenceOf ("=", false, false), " ", {});
                words.removeEmptyStrings();
                return words.joinIntoString (" ");
            }
    }
    return {};
}

/** The text of the save question when it is up (its title and message), or empty. */
juce::String textOfBoxWithQuestion (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        if (juce::StringArray::fromTokens (line, "\t", {})[2] == saveQuestionId)
            return line.fromFirstOccurrenceOf ("\tdescription=", false, false);
    return {};
}

/** Waits for the box of that title, checks that it is up alone (no save question beside or over
    it), takes a screenshot and presses its button with the mouse until it has gone. Returns the
    box's text through `text`. */
testing::AssertionResult answerBoxWithTheMouse (KlangornProcess& app, KlangornDriver& drive, const juce::String& title,
                                                const juce::String& step, juce::String& text)
{
    if (! app.waitFor ([&] { return textOfBox (app, title).isNotEmpty() && drive.isWindowMapped (title); }))
        return testing::AssertionFailure() << "no box \"" << title << "\":\n" << drive.describe();
    text = textOfBox (app, title);
    if (isQuestionVisible (app))
        return testing::AssertionFailure() << "the save question is up beside the box \"" << title << "\":\n" << drive.describe();
    drive.screenshot (step);
    if (! drive.clickUntil ([&] (const ProbedComponent& c) { return c.window == title && c.kind == "Button" && ! isQuestionVisible (app); },
                            [&] { return textOfBox (app, title).isEmpty(); }))
        return testing::AssertionFailure() << "the box \"" << title << "\" takes no click:\n" << drive.describe();
    return testing::AssertionSuccess();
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

/** A folder where no file can be made while this lives: immutable as root (whom permissions do not
    stop), without write permission otherwise. */
struct LockedFolder
{
    explicit LockedFolder (const juce::File& f) : folder (f)
    {
        if (::getuid() == 0)
            immutable = std::make_unique<ImmutableFolder> (f);
        else
            permissionsRemoved = ::chmod (f.getFullPathName().toRawUTF8(), 0555) == 0;
        locked = permissionsRemoved || (immutable != nullptr && immutable->locked);
    }
    ~LockedFolder()
    {
        if (permissionsRemoved)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    juce::File folder;
    std::unique_ptr<ImmutableFolder> immutable;
    bool permissionsRemoved = false, locked = false;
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

namespace
{
class QuitAfterRefusedSaves : public ::testing::TestWithParam<LanguageAndScale> {};

/** Starts the program on the files and cuts a stretch of each with the mouse, the last one
    current at the end. */
testing::AssertionResult startAndEditEach (Scenario& scenario, const juce::StringArray& paths, const LanguageAndScale& shown)
{
    scenario.start (paths, shown.environment());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);
    const auto allLoaded = [&]
    {
        for (auto& path : paths)
            if (fileField (app, path, "status") != "5")
                return false;
        return true;
    };
    if (! app.waitFor (allLoaded))
        return testing::AssertionFailure() << "not all loaded:\n" << drive.describe();
    for (auto& path : paths)
        if (! makeCurrent (app, drive, path, shown.scale) || cutWithTheMouse (app, drive) <= 0)
            return testing::AssertionFailure() << "no edit of " << path << ":\n" << drive.describe();
    return testing::AssertionSuccess();
}

/** Clicks the answer to the question about that file until a report taken a second after the
    click shows it gone: the next question may come up at once where this one was, so a click is
    repeated only when it was plainly lost, never because the report has not caught up. */
testing::AssertionResult answerQuestionAbout (KlangornProcess& app, KlangornDriver& drive, const juce::String& name,
                                              const juce::String& answer)
{
    const auto isAnswer = [&] (const ProbedComponent& c) { return c.label == answer && c.kind == "Button" && c.window == "Klangorn"; };
    const auto askedAbout = [&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains (name); };
    const auto takenAfter = [&] (juce::int64 time)
    {
        const auto taken = app.lines ("taken");
        return ! taken.isEmpty() && juce::StringArray::fromTokens (taken[0], "\t", {})[1].getLargeIntValue() > time;
    };
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto button = drive.waitForComponent (isAnswer);
        if (! button.isValid() || ! askedAbout())
            return testing::AssertionFailure() << "no question about " << name << " with \"" << answer << "\":\n" << drive.describe();
        const auto clicked = juce::Time::currentTimeMillis();
        drive.click (button);
        app.waitFor ([&] { return ! app.isRunning() || ! askedAbout() || takenAfter (clicked + 1000); }, 60000);
        if (! app.isRunning() || ! askedAbout())
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\"" << answer << "\" about " << name << " was never taken:\n" << drive.describe();
}

/** Clicks the title bar's close button until the save question is up. */
bool clickCloseButtonUntilAsked (KlangornProcess& app, KlangornDriver& drive)
{
    return clickCloseButtonUntil (app, drive, [&] { return saveQuestionShown (app); });
}
} // namespace

// Two edited WAVs, Exit or the title bar's close button, "Yes" for the first file asked about:
// its save completes and closes it, the other file is asked about next, and its answer ends the
// program with each file as answered. (The second question once never came: the quit waited for
// a message that went with the saved file, and only a kill ended the program.)
TEST (KlangornEndToEnd, TwoEditedFilesAnsweredYesThenYesOrNoEndTheProgramWithTheFilesAsAnswered)
{
    struct Case
    {
        bool secondSaved;
        bool byCloseButton;
        int shownIndex;   // of everyLanguageAndScale
    };
    for (const Case c : { Case { true, false, 0 }, Case { false, true, 0 }, Case { true, true, 3 }, Case { false, false, 3 } })
    {
        const auto shown = everyLanguageAndScale[c.shownIndex];
        SCOPED_TRACE (juce::String (c.secondSaved ? "Yes, Yes" : "Yes, No") + (c.byCloseButton ? " by the close button, " : " by Exit, ")
                      + juce::String (shown.name()));
        Scenario scenario (juce::String ("quit-yes-then-") + (c.secondSaved ? "yes-" : "no-") + (c.byCloseButton ? "close-" : "exit-")
                               + juce::String (shown.name()),
                           shown.screen);
        const auto first = scenario.folder["media/first.wav"], second = scenario.folder["media/second.wav"];
        ASSERT_TRUE (writeTone (first, toneFrames, -12.0) && writeTone (second, toneFrames, -12.0));
        ASSERT_TRUE (scenario.display.getName().isNotEmpty());
        // The file opened last is asked about first.
        ASSERT_TRUE (startAndEditEach (scenario, { first.getFullPathName(), second.getFullPathName() }, shown));
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        const auto firstEdited = fileField (app, first.getFullPathName(), "length").getLargeIntValue();
        const auto secondEdited = fileField (app, second.getFullPathName(), "length").getLargeIntValue();
        ASSERT_TRUE (firstEdited < toneFrames && secondEdited < toneFrames) << drive.describe();

        const auto yes = shown.text ("Yes", "\xe6\x98\xaf"), no = shown.text ("No", "\xe5\x90\xa6");
        if (c.byCloseButton)
            ASSERT_TRUE (clickCloseButtonUntilAsked (app, drive)) << drive.describe();
        else
            ASSERT_TRUE (drive.chooseMenuItem (shown.text ("File", "\xe6\x96\x87\xe4\xbb\xb6"), shown.text ("Exit", "\xe9\x80\x80\xe5\x87\xba")))
                << drive.describe();
        ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("second.wav"); }))
            << drive.describe();
        drive.screenshot ("first-question");
        ASSERT_TRUE (answerQuestionAbout (app, drive, "second.wav", yes));
        ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("first.wav"); }))
            << "the second question never came:\n" << drive.describe();
        drive.screenshot ("second-question");
        EXPECT_EQ (app.lines ("file").size(), 1) << "the saved file has closed";
        ASSERT_TRUE (answerEndsTheProgram (app, drive, c.secondSaved ? yes : no));
        EXPECT_EQ (app.wait (60000), 0);
        EXPECT_EQ (readBack (second).frames, secondEdited);
        EXPECT_EQ (readBack (first).frames, c.secondSaved ? firstEdited : toneFrames);
    }
}

// Exit over an edited MP2 and WMA (both read, never written), "Yes" for each: each refusal's box
// comes alone and is answered with the mouse before the next question, one box names both files,
// and the next Exit asks again and "No to All" ends the program. (The question for the second
// file once came up over the first box, which then took no click, and the quit stayed under way
// for good.)
TEST_P (QuitAfterRefusedSaves, EachBoxComesAloneOneBoxNamesBothAndTheNextExitEnds)
{
    const auto shown = GetParam();
    Scenario scenario ("quit-refused-saves-" + juce::String (shown.name()), shown.screen);
    const auto mp2 = scenario.folder["media/a.mp2"], wma = scenario.folder["media/b.wma"];
    ASSERT_TRUE (mp2.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeWithFfmpeg (mp2, 3.0, sampleRate, 2, { "-c:a", "mp2", "-b:a", "192k" }));
    ASSERT_TRUE (makeWithFfmpeg (wma, 3.0, sampleRate, 2, { "-c:a", "wmav2" }));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    ASSERT_TRUE (startAndEditEach (scenario, { mp2.getFullPathName(), wma.getFullPathName() }, shown));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto mp2Bytes = contentsOf (mp2), wmaBytes = contentsOf (wma);

    const auto file = shown.text ("File", "\xe6\x96\x87\xe4\xbb\xb6"), exit = shown.text ("Exit", "\xe9\x80\x80\xe5\x87\xba");
    const auto yes = shown.text ("Yes", "\xe6\x98\xaf"), noToAll = shown.text ("No to All", "\xe5\x85\xa8\xe9\x83\xa8\xe5\x90\xa6");
    const auto error = shown.text ("Error", "\xe9\x94\x99\xe8\xaf\xaf");
    const auto questionAbout = [&] (const juce::String& name)
    {
        return app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains (name); });
    };

    ASSERT_TRUE (drive.chooseMenuItem (file, exit)) << drive.describe();
    juce::String said;
    for (auto* name : { "b.wma", "a.mp2" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (questionAbout (name)) << drive.describe();
        drive.screenshot (juce::String ("question-") + name);
        ASSERT_TRUE (answerSaveQuestion (app, drive, yes)) << drive.describe();
        ASSERT_TRUE (answerBoxWithTheMouse (app, drive, error, juce::String ("refused-") + name, said));
        EXPECT_TRUE (said.contains (juce::String ("\"") + name + "\"")) << said;
    }
    ASSERT_TRUE (answerBoxWithTheMouse (app, drive, "Quellmoor", "not-saved-summary", said));
    EXPECT_TRUE (said.contains ("\"b.wma\"") && said.contains ("\"a.mp2\"")) << said;
    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (fileField (app, mp2.getFullPathName(), "modified") + fileField (app, wma.getFullPathName(), "modified"), "11");
    EXPECT_EQ (contentsOf (mp2), mp2Bytes);
    EXPECT_EQ (contentsOf (wma), wmaBytes);

    // The quit has ended: Exit asks again, and "No to All" ends the program.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem (file, exit)) << drive.describe();
    ASSERT_TRUE (questionAbout ("b.wma")) << drive.describe();
    drive.screenshot ("asked-again");
    ASSERT_TRUE (answerEndsTheProgram (app, drive, noToAll));
    EXPECT_EQ (app.wait (10000), 0);
    EXPECT_EQ (contentsOf (mp2), mp2Bytes);
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, QuitAfterRefusedSaves, testing::ValuesIn (everyLanguageAndScale));

// "Yes" for the refused WMA, OK, "No" for the WAV beside it: the WAV closes unsaved, one box names
// the WMA, and the quit has ended: the title bar's close button asks again and "No" ends the
// program. (The quit once waited for ever for saves that had ended, and Exit and the close
// button did nothing from then on.)
TEST (KlangornEndToEnd, RefusedSaveThenNoLeavesTheCloseButtonWorking)
{
    const LanguageAndScale english = everyLanguageAndScale[0];
    Scenario scenario ("quit-refused-then-no");
    const auto wav = scenario.folder["media/a.wav"], wma = scenario.folder["media/b.wma"];
    ASSERT_TRUE (writeTone (wav, toneFrames, -12.0));
    ASSERT_TRUE (makeWithFfmpeg (wma, 3.0, sampleRate, 2, { "-c:a", "wmav2" }));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    ASSERT_TRUE (startAndEditEach (scenario, { wav.getFullPathName(), wma.getFullPathName() }, english));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("b.wma"); })) << drive.describe();
    ASSERT_TRUE (answerSaveQuestion (app, drive, "Yes")) << drive.describe();
    juce::String said;
    ASSERT_TRUE (answerBoxWithTheMouse (app, drive, "Error", "refused", said));
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("a.wav"); })) << drive.describe();
    ASSERT_TRUE (answerSaveQuestion (app, drive, "No")) << drive.describe();
    ASSERT_TRUE (answerBoxWithTheMouse (app, drive, "Quellmoor", "not-saved", said));
    EXPECT_TRUE (said.contains ("\"b.wma\"") && ! said.contains ("a.wav")) << said;
    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (app.lines ("file").size(), 1) << "the WAV answered \"No\" has closed";
    EXPECT_EQ (readBack (wav).frames, toneFrames) << "and was not saved";

    // The title bar's close button asks again; "No" ends it.
    ASSERT_TRUE (clickCloseButtonUntilAsked (app, drive)) << drive.describe();
    EXPECT_TRUE (textOfBoxWithQuestion (app).contains ("b.wma")) << drive.describe();
    ASSERT_TRUE (answerEndsTheProgram (app, drive, "No"));
    EXPECT_EQ (app.wait (10000), 0);
}

// A save that really fails (its folder locked) beside a second edited WAV answered "Yes": the
// failure's box comes first, then the question for the other file, whose save completes; one box
// names the file left unsaved, and the next Exit asks again and "No" ends the program.
TEST (KlangornEndToEnd, FailedSaveBesideAnotherFileSavesTheOtherAndTheNextExitEnds)
{
    Scenario scenario ("quit-failed-save-beside-another");
    const auto other = scenario.folder["media/other.wav"], tone = scenario.folder["locked/tone.wav"];
    ASSERT_TRUE (writeTone (other, toneFrames, -12.0) && writeTone (tone, toneFrames, -12.0));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    // The locked file is opened last: it is asked about first.
    ASSERT_TRUE (startAndEditEach (scenario, { other.getFullPathName(), tone.getFullPathName() }, everyLanguageAndScale[0]));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto otherEdited = fileField (app, other.getFullPathName(), "length").getLargeIntValue();
    ASSERT_LT (otherEdited, toneFrames);

    LockedFolder locked (tone.getParentDirectory());
    ASSERT_TRUE (locked.locked);

    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("tone.wav"); })) << drive.describe();
    ASSERT_TRUE (answerSaveQuestion (app, drive, "Yes")) << drive.describe();
    juce::String said;
    ASSERT_TRUE (answerBoxWithTheMouse (app, drive, "Error", "save-failed", said));
    EXPECT_TRUE (said.contains ("tone.wav")) << said;
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && textOfBoxWithQuestion (app).contains ("other.wav"); })) << drive.describe();
    ASSERT_TRUE (answerSaveQuestion (app, drive, "Yes")) << drive.describe();
    ASSERT_TRUE (answerBoxWithTheMouse (app, drive, "Quellmoor", "not-saved", said));
    EXPECT_TRUE (said.contains ("\"tone.wav\"") && ! said.contains ("other.wav")) << said;
    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (app.lines ("file").size(), 1) << "the saved file has closed";
    EXPECT_EQ (readBack (other).frames, otherEdited);
    EXPECT_EQ (readBack (tone).frames, toneFrames);

    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    ASSERT_TRUE (answerEndsTheProgram (app, drive, "No"));
    EXPECT_EQ (app.wait (10000), 0);
}
