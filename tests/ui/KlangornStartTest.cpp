// Klangorn started on a display of its own without usable resources: text buttons stand in for
// the icons, a missing folder gives exactly one alert, and the program still quits cleanly.
#include "KlangornChildProcess.h"
#include "UiTestSupport.h"
#include "XvfbDisplay.h"

using namespace klangorn::test;

// Each case runs the real program as a child process, its environment set through scoped
// variables, and judges it by the report lines it prints and by its exit code. An existing but
// empty folder and a path that does not exist must both give text buttons; only the second may
// raise an alert.
TEST (KlangornStart, WithoutResourcesShowsTextButtonsAndQuitsCleanly)
{
    XvfbDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty()) << "Xvfb did not start";

    TempFolder folder;
    // The alert count is the only expectation that differs between the cases; the button counts
    // and the exit code are the same for both.
    struct Case { const char* what; juce::File resources; int alerts; };
    // The second path is only named and never created, while the first is the temporary folder
    // itself, with nothing put into it.
    const Case cases[] = {
        { "empty folder", folder.getFile(), 0 },
        { "missing folder", folder["missing"], 1 },
    };

    for (const auto& c : cases)
    {
        // These must be set before the start below, because the child takes its copy of the
        // environment at that moment.
        ScopedEnv displayName ("DISPLAY", display.getName());
        ScopedEnv resources ("KLANGORN_RESOURCE_DIR", c.resources.getFullPathName());
        // The read below returns only once the child's output ends, so the run depends on the
        // program quitting by itself; nothing here sends it a signal.
        ScopedEnv quit ("KLANGORN_AUTOQUIT_MS", "1500");
        ScopedEnv report ("KLANGORN_UI_REPORT", "1");

        auto command = commandForThisExecutable();
        // Only the last element, this test's own path, is swapped for the program beside it.
        // Anything the helper puts in front of it stays, so the program is launched the same way
        // as the tests.
        command.set (command.size() - 1, juce::File (command[command.size() - 1]).getSiblingFile ("Klangorn").getFullPathName());

        juce::ChildProcess klangorn;
        ASSERT_TRUE (klangorn.start (command, juce::ChildProcess::wantStdOut)) << c.what;
        // Reading comes before waiting: a child that filled the pipe while nobody read it would
        // block and never exit. The timeout below therefore starts only after the output has
        // ended.
        const auto output = klangorn.readAllProcessOutput();
        ASSERT_TRUE (klangorn.waitForProcessToFinish (60000)) << c.what;
        EXPECT_EQ (klangorn.getExitCode(), 0u) << c.what << "\n" << output;

        juce::StringArray lines;
        lines.addLines (output);
        // Lines are counted rather than searched for, since the exact number matters: a second
        // alert for the missing folder would give 2 and fail.
        int textButtons = 0, iconButtons = 0, alerts = 0;
        for (const auto& line : lines)
        {
            textButtons += line.startsWith ("title-bar button: text") ? 1 : 0;
            iconButtons += line.startsWith ("title-bar button: icon") ? 1 : 0;
            alerts += line.startsWith ("top-level: alert Quellmoor") ? 1 : 0;
        }
        EXPECT_EQ (textButtons, 3) << c.what << "\n" << output;
        EXPECT_EQ (iconButtons, 0) << c.what;
        EXPECT_EQ (alerts, c.alerts) << c.what << "\n" << output;
    }
}

// The counterpart of the test above: the same start with a complete resource folder must report
// icon buttons, no text button and no alert.
TEST (KlangornStart, WithTheBuiltResourcesShowsIconButtons)
{
    XvfbDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty()) << "Xvfb did not start";
    ScopedEnv displayName ("DISPLAY", display.getName());
    ScopedEnv resources ("KLANGORN_RESOURCE_DIR", builtResourceFolder().getFullPathName());
    ScopedEnv quit ("KLANGORN_AUTOQUIT_MS", "1500");
    ScopedEnv report ("KLANGORN_UI_REPORT", "1");

    auto command = commandForThisExecutable();
    command.set (command.size() - 1, juce::File (command[command.size() - 1]).getSiblingFile ("Klangorn").getFullPathName());
    juce::ChildProcess klangorn;
    ASSERT_TRUE (klangorn.start (command, juce::ChildProcess::wantStdOut));
    const auto output = klangorn.readAllProcessOutput();
    ASSERT_TRUE (klangorn.waitForProcessToFinish (60000));
    EXPECT_EQ (klangorn.getExitCode(), 0u) << output;
    // indexOf gives -1 when the text is absent, so equality with -1 means "not reported" and
    // inequality means "reported at least once".
    EXPECT_EQ (juce::StringArray::fromLines (output).joinIntoString ("\n").indexOf ("title-bar button: text"), -1) << output;
    EXPECT_NE (output.indexOf ("title-bar button: icon"), -1) << output;
    EXPECT_EQ (output.indexOf ("top-level: alert"), -1) << output;
}

TEST (KlangornGallery, OpensEveryControlAndSavesAPictureInBothLanguages)
{
    XvfbDisplay display ("1800x900x24");
    ASSERT_TRUE (display.getName().isNotEmpty()) << "Xvfb did not start";
    ScopedEnv displayName ("DISPLAY", display.getName());
    TempFolder folder;

    for (auto* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedLanguage language (lang);
        // One picture per language, so a run that saves nothing cannot pass on the picture of the
        // run before it.
        const auto shot = folder[juce::String (lang) + ".png"];
        auto command = commandForThisExecutable();
        command.set (command.size() - 1,
                     juce::File (command[command.size() - 1]).getSiblingFile ("klangorn_shots").getFullPathName());
        command.addArray ({ "gallery", "--shot", shot.getFullPathName() });

        juce::ChildProcess gallery;
        // No output stream is requested, so there is nothing to drain and the wait can follow
        // directly.
        ASSERT_TRUE (gallery.start (command, 0)) << lang;
        ASSERT_TRUE (gallery.waitForProcessToFinish (60000)) << lang;
        EXPECT_EQ (gallery.getExitCode(), 0u) << lang;

        const auto image = juce::ImageFileFormat::loadFrom (shot);
        // A file that is missing or cannot be decoded loads as an invalid image, so this also
        // checks that the picture was written.
        ASSERT_TRUE (image.isValid()) << lang;
        // The gallery window sits at the top left: its title bar is drawn in the program's colours.
        EXPECT_TRUE (sameColour (image.getPixelAt (200, 5), juce::Colour (0xff1e2023), 20)) << lang << " " << image.getPixelAt (200, 5).toString();
    }
}

// A resource folder whose face FreeType cannot open (cut short, or random bytes) starts in English
// and Chinese as one without a face: the window with its icons, a clean exit, and one line in the
// log naming the face.
TEST (KlangornStart, WithADamagedFaceStartsWithTheDefaultFont)
{
    XvfbDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty()) << "Xvfb did not start";

    juce::MemoryBlock face;
    ASSERT_TRUE (builtResourceFolder().getChildFile (VLookAndFeel::typefaceFileName).loadFileAsData (face));
    juce::MemoryBlock randomBytes (4096);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random (17).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    // Each case holds its own copy of the bytes; "cut short" keeps the first half, so a face of
    // 10,001 bytes would become 5,000.
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "cut short", juce::MemoryBlock (face.getData(), face.getSize() / 2) },
        { "random bytes", randomBytes },
    };

    for (const auto& c : cases)
    {
        TempFolder folder;
        // The damage is done to a complete copy, so the built folder that other tests use stays
        // intact and the face is the only thing wrong with this one.
        ASSERT_TRUE (builtResourceFolder().copyDirectoryTo (folder.getFile()));
        ASSERT_TRUE (folder[VLookAndFeel::typefaceFileName].replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        for (const auto* language : { "en_US.UTF-8", "zh_CN.UTF-8" })
        {
            const auto what = juce::String (c.what) + " " + language;
            ScopedEnv displayName ("DISPLAY", display.getName());
            ScopedLanguage lang (language);
            ScopedEnv resources ("KLANGORN_RESOURCE_DIR", folder.getFile().getFullPathName());
            ScopedEnv quit ("KLANGORN_AUTOQUIT_MS", "1500");
            ScopedEnv report ("KLANGORN_UI_REPORT", "1");

            auto command = commandForThisExecutable();
            command.set (command.size() - 1, juce::File (command[command.size() - 1]).getSiblingFile ("Klangorn").getFullPathName());
            juce::ChildProcess klangorn;
            // Both streams are captured together, so the line about the face is found whichever of
            // them carries it.
            ASSERT_TRUE (klangorn.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)) << what;
            const auto output = klangorn.readAllProcessOutput();
            ASSERT_TRUE (klangorn.waitForProcessToFinish (600000)) << what;
            EXPECT_EQ (klangorn.getExitCode(), 0u) << what << "\n" << output;
            EXPECT_NE (output.indexOf ("title-bar button: icon"), -1) << what << "\n" << output;

            // Matching the full path inside this case's temporary folder ties the line to the
            // damaged copy. A count of 0 means the failure went unreported, 2 or more that it was
            // repeated.
            int faceLines = 0;
            for (const auto& line : juce::StringArray::fromLines (output))
                faceLines += line.contains (folder[VLookAndFeel::typefaceFileName].getFullPathName()) ? 1 : 0;
            EXPECT_EQ (faceLines, 1) << what << "\n" << output;
        }
    }
}
