// End to end: a file that cannot be loaded, opened through the Open chooser after a good one, is
// closed once its error box is answered. No list keeps it, the Batch button works again, and
// neither a progress box nor its name stays over the good file.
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
} // namespace

TEST (KlangornEndToEnd, FileThatFailsToLoadIsClosedAndLeavesNothingBehind)
{
    Scenario scenario ("failed-open");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const BadFile cases[] = { { "x.mp3", writeRandomBytes }, { "x.wav", writeEmpty } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bad = scenario.folder[juce::String ("media/") + c.name];
        ASSERT_TRUE (c.write (bad));
        ASSERT_TRUE (openThroughChooser (app, drive, bad)) << drive.describe();
        ASSERT_TRUE (drive.waitForComponent (isErrorBoxButton).isValid()) << drive.describe();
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
