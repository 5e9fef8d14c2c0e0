// End to end: File > Export with a WAV open. A name with another format's extension typed into the
// dialog is proposed and written with the format's own ("take.mp3" gives "take.wav"), as one typed
// into the chooser is. The question before a file is replaced shows above every window of the
// program, the Export dialog included, and the chooser stays above the dialog once it is answered.
// Where the chooser's confirming button cannot be taken over, the question comes after the chooser
// has closed, and nothing is written before it is answered. In English and Chinese, at display
// scale 1 and 2.
#include "ScenarioSupport.h"
#include "XServerWindows.h"

#include "ui/lookandfeel/VPalette.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
testing::AssertionResult isStackedAbove (const juce::String& display, const juce::String& upper, const juce::String& lower)
{
    const auto names = listStackedWindowNames (display);
    const int u = names.indexOf (upper), l = names.indexOf (lower);
    if (u < 0 || l < 0 || u < l)
        return testing::AssertionFailure() << upper << " is not above " << lower << ", bottom to top: "
                                           << names.joinIntoString (" | ");
    return testing::AssertionSuccess();
}

testing::AssertionResult isTopmost (const juce::String& display, const juce::String& window)
{
    const auto names = listStackedWindowNames (display);
    if (names.isEmpty() || names[names.size() - 1] != window)
        return testing::AssertionFailure() << window << " is not on top, bottom to top: " << names.joinIntoString (" | ");
    return testing::AssertionSuccess();
}

/** Whether the window is listed as always on top ("on-top=1"). */
bool listedOnTop (const KlangornProcess& app, const juce::String& window)
{
    for (auto& line : app.lines ("window"))
        if (juce::StringArray::fromTokens (line, "\t", {})[1] == window)
            return line.contains ("\ton-top=1");
    return false;
}

/** The share of the area (in pixels) that shows the colour exactly (a box's own background, which the
    dialog's panel is a few steps away from). */
double shareOfColour (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour)
{
    int matching = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            ++total;
            if (! differs (shot.getPixelAt (x, y), colour, 2))
                ++matching;
        }
    return total > 0 ? (double) matching / total : 0.0;
}

class ExportQuestion : public testing::TestWithParam<LanguageAndScale>
{
protected:
    /** Starts on a WAV in the scenario's media folder; extra environment entries as startOn takes
        them. */
    testing::AssertionResult start (const juce::StringArray& environment = {})
    {
        auto env = GetParam().environment();
        env.addArray (environment);
        return scenario.startOnTone (song, sampleRate, -12.0, env);
    }

    /** File > Export: the dialog with its name box. */
    testing::AssertionResult openExport()
    {
        auto& drive = *scenario.drive;
        if (! drive.focusWindow ("^Klangorn$") || ! drive.keyUntil ("ctrl+shift+s", [&] { return drive.findComponent (inWindow (exportTitle)).isValid(); }))
            return testing::AssertionFailure() << "no export dialog\n" << drive.describe();
        return testing::AssertionSuccess();
    }

    /** The dialog's OK: the chooser with the keyboard focus in its name box. */
    testing::AssertionResult openChooser()
    {
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;
        if (! drive.clickWhenShown (GetParam().text ("OK", "\xe7\xa1\xae\xe5\xae\x9a"), exportTitle)
            || ! app.waitFor ([&] { return hasFocusedTextEditor (app, chooserTitle); }))
            return testing::AssertionFailure() << "no chooser\n" << drive.describe();
        return testing::AssertionSuccess();
    }

    /** The dialog's OK, then the file's full path typed into the chooser and Return. */
    testing::AssertionResult typeIntoChooser (const juce::File& file)
    {
        auto& drive = *scenario.drive;
        if (! openChooser())
            return testing::AssertionFailure() << "no chooser";
        if (! drive.key ("ctrl+a") || ! drive.type (file.getFullPathName()) || ! drive.key ("Return"))
            return testing::AssertionFailure() << "cannot type";
        return testing::AssertionSuccess();
    }

    /** A text field of the window. */
    static std::function<bool (const ProbedComponent&)> inWindow (const juce::String& window)
    {
        return [window] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == window; };
    }

    bool questionUp() const { return boxText (*scenario.app).isNotEmpty(); }

    bool savedAs (const juce::File& file) const
    {
        const auto& app = *scenario.app;
        return isIdle (app) && ! isModified (app) && app.currentFileField ("path") == file.getFullPathName();
    }

    /** A screenshot once the question is painted: most of its area in its own background. */
    void screenshotOfQuestion (const juce::String& step)
    {
        const auto scale = GetParam().scale;
        const auto area = (scenario.app->windowBounds (questionTitle).toDouble() * scale).toNearestInt();
        const auto shot = screenshotUntil (*scenario.drive, step, [&] (const juce::Image& image)
                                           { return shareOfColour (image, area, juce::Colour (VPalette::raisedBackground)) > 0.5; });
        EXPECT_GT (shareOfColour (shot, area, juce::Colour (VPalette::raisedBackground)), 0.5) << "the question does not show";
    }

    // A folder of screenshots for each test and setting.
    Scenario scenario { juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()).upToFirstOccurrenceOf ("/", false, false)
                            + "-" + GetParam().name(),
                        GetParam().screen };
    const juce::File media = scenario.folder["media"], song = media.getChildFile ("song.wav");
    const juce::String exportTitle = GetParam().text ("Export File", "\xe5\xaf\xbc\xe5\x87\xba\xe6\x96\x87\xe4\xbb\xb6");
    const juce::String chooserTitle = GetParam().text ("Save As", "\xe5\x8f\xa6\xe5\xad\x98\xe4\xb8\xba");
    const juce::String questionTitle = GetParam().text ("File already exists", "\xe6\x96\x87\xe4\xbb\xb6\xe5\xb7\xb2\xe5\xad\x98\xe5\x9c\xa8");
};
} // namespace

TEST_P (ExportQuestion, TheDialogsNameGetsTheFormatsExtensionAndTheQuestionShowsAboveEveryWindow)
{
    ASSERT_TRUE (start());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (GetParam().scale);
    const auto display = scenario.display.getName();

    // "take.mp3" typed into the dialog, PCM chosen: the chooser proposes "take.wav", which is written.
    ASSERT_TRUE (openExport());
    ASSERT_TRUE (typeIntoField (app, drive, inWindow (exportTitle), exportTitle, "take.mp3"));
    ASSERT_TRUE (app.waitFor ([&] { return hasFocusedTextEditor (app, chooserTitle); })) << "Return opens no chooser\n" << drive.describe();
    EXPECT_EQ (drive.findComponent (inWindow (chooserTitle)).state["text"], "take.wav");
    drive.screenshot ("proposed-name");
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app) && app.currentFileField ("path") != song.getFullPathName(); }))
        << drive.describe();
    // In the folder the dialog offers.
    const juce::File take (app.currentFileField ("path"));
    EXPECT_EQ (take.getFileName(), "take.wav");
    EXPECT_FALSE (take.getSiblingFile ("take.mp3.wav").exists());

    // A file that exists typed into the chooser: the question is the topmost window, the chooser
    // above the dialog.
    const auto kept = take.getSiblingFile ("kept.wav");
    ASSERT_TRUE (writeTone (kept, sampleRate / 10, -6.0));
    const auto bytes = kept.getSize();
    ASSERT_TRUE (openExport());
    ASSERT_TRUE (typeIntoChooser (kept));
    ASSERT_TRUE (app.waitFor ([&] { return questionUp(); }) && drive.waitForWindowMapped (questionTitle)) << drive.describe();
    // A path wider than the box is broken across its lines, which the text joins with blanks.
    EXPECT_TRUE (boxText (app).removeCharacters (" ").contains (kept.getFullPathName().removeCharacters (" "))) << boxText (app);
    EXPECT_TRUE (isTopmost (display, questionTitle));
    EXPECT_TRUE (isStackedAbove (display, chooserTitle, exportTitle));
    screenshotOfQuestion ("question-over-dialog");

    // Cancel keeps the chooser, above the dialog once the dialog is kept on top again.
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return ! questionUp(); })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! app.windowBounds (chooserTitle).isEmpty() && listedOnTop (app, exportTitle); }))
        << drive.describe();
    EXPECT_TRUE (isStackedAbove (display, chooserTitle, exportTitle));
    drive.screenshot ("chooser-kept");

    // Asked again, a Return answers the question: the file is replaced and the dialog goes.
    ASSERT_TRUE (drive.clickUntil (inWindow (chooserTitle), [&] { return hasFocusedTextEditor (app, chooserTitle); })) << drive.describe();
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return questionUp(); }) && drive.waitForWindowMapped (questionTitle)) << drive.describe();
    EXPECT_TRUE (isTopmost (display, questionTitle));
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return ! questionUp() && savedAs (kept); })) << drive.describe();
    EXPECT_NE (kept.getSize(), bytes);
    EXPECT_TRUE (app.waitFor ([&] { return app.windowBounds (exportTitle).isEmpty(); })) << drive.describe();
}

TEST_P (ExportQuestion, WithoutTheChoosersButtonTheQuestionComesAfterTheChooser)
{
    // The chooser's confirming button left as the framework made it, as when it is not found.
    ASSERT_TRUE (start ({ "KLANGORN_TEST_CHOOSER_UNHOOKED=1" }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (GetParam().scale);
    const auto kept = media.getChildFile ("kept.wav");
    ASSERT_TRUE (writeTone (kept, sampleRate / 10, -6.0));
    juce::MemoryBlock original;
    ASSERT_TRUE (kept.loadFileAsData (original));
    const auto bytes = kept.getSize();

    // A file that exists typed into the chooser: Return asks before it is replaced. Cancel writes
    // nothing and keeps the dialog.
    ASSERT_TRUE (openExport());
    ASSERT_TRUE (typeIntoChooser (kept));
    ASSERT_TRUE (app.waitFor ([&] { return questionUp() || ! savedAs (song); })) << drive.describe();
    ASSERT_TRUE (questionUp()) << "written without a question";
    ASSERT_TRUE (drive.waitForWindowMapped (questionTitle)) << drive.describe();
    // A path wider than the box is broken across its lines, which the text joins with blanks.
    EXPECT_TRUE (boxText (app).removeCharacters (" ").contains (kept.getFullPathName().removeCharacters (" "))) << boxText (app);
    EXPECT_TRUE (app.windowBounds (chooserTitle).isEmpty()) << "the chooser is still open";
    EXPECT_TRUE (isTopmost (scenario.display.getName(), questionTitle));
    screenshotOfQuestion ("question-after-chooser");
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return ! questionUp(); })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (inWindow (exportTitle)).isValid(); })) << "the dialog closed\n"
                                                                                                        << drive.describe();
    EXPECT_TRUE (savedAs (song));
    juce::MemoryBlock now;
    EXPECT_TRUE (kept.loadFileAsData (now) && now == original) << "the file was written";

    // OK there replaces it.
    ASSERT_TRUE (typeIntoChooser (kept));
    ASSERT_TRUE (app.waitFor ([&] { return questionUp(); }) && drive.waitForWindowMapped (questionTitle)) << drive.describe();
    ASSERT_TRUE (drive.clickWhenShown (GetParam().text ("OK", "\xe7\xa1\xae\xe5\xae\x9a"), questionTitle)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! questionUp() && savedAs (kept); })) << drive.describe();
    EXPECT_NE (kept.getSize(), bytes);
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, ExportQuestion, testing::ValuesIn (everyLanguageAndScale));
