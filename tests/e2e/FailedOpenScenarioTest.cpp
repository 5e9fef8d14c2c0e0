// End to end: a file that cannot be loaded, opened through the Open chooser after a good one, is
// closed once its error box is answered. No list keeps it, the Batch button works again, and
// neither a progress box nor its name stays over the good file. Given on the command line, alone
// or beside a good file in either order, it brings only its read error, is named on standard
// error, and the good file is shown.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
struct BadFile
{
    const char* name;
    std::function<bool (const juce::File&)> write;
};

bool writeRandomBytes (const juce::File& file)
{
    juce::MemoryBlock bytes (64 * 1024);
    juce::Random random (43);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool writeEmpty (const juce::File& file)
{
    // replaceWithData would delete a file given no bytes.
    return file.deleteFile() && file.create().wasOk() && file.getSize() == 0;
}

bool isErrorBoxButton (const ProbedComponent& c)
{
    return c.label == "OK" && c.kind == "Button" && c.window != "Klangorn";
}

/** The texts of the message boxes that are up. */
juce::StringArray boxTexts (const KlangornProcess& app)
{
    juce::StringArray texts;
    for (auto& line : app.lines ("window"))
        for (auto& field : juce::StringArray::fromTokens (line, "\t", {}))
            if (field.startsWith ("description="))
                texts.add (field.fromFirstOccurrenceOf ("=", false, false));
    return texts;
}
} // namespace

TEST (KlangornEndToEnd, FileThatFailsToLoadIsClosedAndLeavesNothingBehind)
{
    Scenario scenario ("failed-open");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // Raw sample data, which the chooser offers, sends the user to the raw import.
    const struct { const char* name; std::function<bool (const juce::File&)> write; const char* says; } cases[] = {
        { "x.mp3", writeRandomBytes, "\"x.mp3\" cannot be read." },
        { "x.wav", writeEmpty, "\"x.wav\" cannot be read." },
        { "x.pcm", writeRandomBytes, "\"x.pcm\" cannot be opened as it is: raw sample data has no header that gives its sample rate, "
                                     "channels and bit depth. Use File > Import Raw Data... to open it with them." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bad = scenario.folder[juce::String ("media/") + c.name];
        ASSERT_TRUE (c.write (bad));
        ASSERT_TRUE (openThroughChooser (app, drive, bad)) << drive.describe();
        ASSERT_TRUE (drive.waitForComponent (isErrorBoxButton).isValid()) << drive.describe();
        EXPECT_TRUE (app.waitFor ([&] { return boxTexts (app).joinIntoString ("\n").contains (c.says); }))
            << boxTexts (app).joinIntoString ("\n");
        drive.screenshot (juce::String ("error-box-") + c.name);
        ASSERT_TRUE (drive.clickUntil (isErrorBoxButton, [&] { return ! drive.findComponent (isErrorBoxButton).isValid(); }))
            << drive.describe();
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

        // Gone from the engine and the Files list; the good file stays current, on show, and
        // batchable.
        const auto settled = [&]
        {
            return fileField (app, bad.getFullPathName(), "status").isEmpty()
                && app.component ("fileList", "Klangorn").state["rows"] == tone.getFileName()
                && app.component ("Batch", "Klangorn", "Button").state["enabled"] == "1";
        };
        EXPECT_TRUE (app.waitFor (settled)) << drive.describe();
        drive.screenshot (juce::String ("closed-") + c.name);
        EXPECT_EQ (app.currentFileField ("path"), tone.getFullPathName());
        EXPECT_EQ (app.component ("Title", "Klangorn").state["text"], tone.getFileName());
        // The progress box is the only Cancel button of the main window.
        EXPECT_FALSE (app.component ("Cancel", "Klangorn", "Button").isValid());
    }
}

TEST (KlangornEndToEnd, ABadFileOnTheCommandLineBringsOnlyItsReadErrorAndTheGoodFileIsShown)
{
    const struct
    {
        const char* name;
        juce::StringArray arguments;
        bool goodShown;
        BadFile bad;
    } cases[] = {
        { "good.wav x.mp3", { "good.wav", "x.mp3" }, true, { "x.mp3", writeRandomBytes } },
        { "x.mp3 good.wav", { "x.mp3", "good.wav" }, true, { "x.mp3", writeRandomBytes } },
        { "x.mp3", { "x.mp3" }, false, { "x.mp3", writeRandomBytes } },
        { "x.wav", { "x.wav" }, false, { "x.wav", writeEmpty } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scenario scenario ("arguments-" + juce::String (c.name).replaceCharacter (' ', '-'));
        const auto good = scenario.folder["media/good.wav"];
        const auto bad = scenario.folder[juce::String ("media/") + c.bad.name];
        ASSERT_TRUE (writeTone (good, sampleRate, -12.0));
        ASSERT_TRUE (c.bad.write (bad));
        juce::StringArray arguments;
        for (auto& name : c.arguments)
            arguments.add (scenario.folder["media/" + name].getFullPathName());
        scenario.start (arguments);
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;

        // The read error comes up and standard error names the file too, as it names a path that
        // opened nothing; the bad file goes, the good one is loaded, current, named over the
        // editor and highlighted in the Files list.
        const auto readError = [&]
        { return boxTexts (app).joinIntoString ("\n").contains ("\"" + juce::String (c.bad.name) + "\" cannot be read"); };
        EXPECT_TRUE (app.waitFor ([&] { return app.errorOutput().contains ("Klangorn: cannot open " + bad.getFullPathName() + "\n"); }))
            << app.errorOutput();
        EXPECT_FALSE (app.errorOutput().contains (good.getFullPathName())) << app.errorOutput();
        const juce::String shownName = c.goodShown ? good.getFileName() : juce::String();
        const auto shown = [&]
        {
            const auto list = app.component ("fileList", "Klangorn");
            return app.lines ("mainview").size() == 1 && fileField (app, bad.getFullPathName(), "status").isEmpty()
                && (c.goodShown ? isIdle (app) && app.currentFileField ("path") == good.getFullPathName() : app.files().isEmpty())
                && app.component ("Title", "Klangorn").state["text"] == shownName
                && list.state["rows"] == shownName && list.state["selectedRows"] == shownName;
        };
        ASSERT_TRUE (app.waitFor (readError)) << drive.describe();
        EXPECT_TRUE (app.waitFor (shown)) << app.files().joinIntoString ("\n") << "\n" << drive.describe();
        drive.screenshot ("read-error");

        // Boxes wait for each other: one queued behind the read error shows the moment it closes.
        ASSERT_TRUE (drive.clickUntil (isErrorBoxButton, [&] { return ! readError(); })) << drive.describe();
        EXPECT_TRUE (boxTexts (app).isEmpty()) << boxTexts (app).joinIntoString ("\n");
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        EXPECT_TRUE (shown()) << drive.describe();
        drive.screenshot ("after-the-read-error");
    }
}
