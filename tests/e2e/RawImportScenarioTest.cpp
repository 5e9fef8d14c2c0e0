// File > Import Raw Data with real gestures: the file typed into its chooser, an offset past 2 GiB
// typed into the dialog, OK. The samples at that offset of a sparse file are loaded and shown;
// an offset at the end of the file opens nothing and a box says why. An import that fails leaves
// the file shown before it shown, current and highlighted.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr const char* chooser = "Import Raw Data File Path";
constexpr const char* dialog = "Import Raw Data";
constexpr int rawFrames = 4410;

/** A hole of offset bytes, then rawFrames stereo 16-bit frames of a loud ramp. */
bool writeSparseRaw (const juce::File& file, juce::int64 offset)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (offset))
        return false;
    for (int i = 0; i < rawFrames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            out.writeShort ((juce::int16) ((i * 13) % 20000 - 10000));
    out.flush();
    return ! out.getStatus().failed();
}

/** Imports the file through the menu, its chooser and the dialog, with the offset typed. */
testing::AssertionResult importRaw (KlangornProcess& app, KlangornDriver& drive, const juce::File& file, juce::int64 offset)
{
    const auto isChooserName = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == chooser; };
    if (! drive.focusWindow ("^Klangorn$") || ! drive.chooseMenuItem ("File", "Import Raw Data..."))
        return testing::AssertionFailure() << "no menu item";
    if (! drive.waitForComponent (isChooserName).isValid()
        || ! drive.clickUntil (isChooserName, [&] { return hasFocusedTextEditor (app, chooser); }))
        return testing::AssertionFailure() << "no chooser";
    if (! drive.key ("ctrl+a") || ! drive.type (file.getFullPathName()) || ! drive.key ("Return"))
        return testing::AssertionFailure() << "the chooser takes no path";

    // The dialog's lower text field is the offset (the file's name above it takes no input).
    const auto isOffsetField = [&] (const ProbedComponent& c)
    {
        if (c.kind != "TextEditor" || c.window != dialog)
            return false;
        for (auto& other : app.components())
            if (other.kind == "TextEditor" && other.window == dialog && other.bounds.getY() > c.bounds.getY())
                return false;
        return true;
    };
    if (! drive.waitForComponent (isOffsetField).isValid()
        || ! drive.clickUntil (isOffsetField, [&] { return hasFocusedTextEditor (app, dialog); }))
        return testing::AssertionFailure() << "no offset field";
    if (! drive.key ("ctrl+a") || ! drive.type (juce::String (offset)))
        return testing::AssertionFailure() << "the offset cannot be typed";
    if (! app.waitFor ([&] { return drive.findComponent (isOffsetField).state["text"] == juce::String (offset); }))
        return testing::AssertionFailure() << "the offset field does not show " << offset;
    drive.screenshot ("offset-typed");
    if (! drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "OK" && c.window == dialog; },
                            [&] { return app.windowBounds (dialog).isEmpty(); }))
        return testing::AssertionFailure() << "the dialog does not close";
    return testing::AssertionSuccess();
}

/** The text of the message box that is up, or empty. */
juce::String messageBoxText (const KlangornProcess& app)
{
    for (auto& line : app.lines ("window"))
        for (auto& field : juce::StringArray::fromTokens (line, "\t", {}))
            if (field.startsWith ("description="))
                return field.fromFirstOccurrenceOf ("=", false, false);
    return {};
}
} // namespace

TEST (KlangornEndToEnd, RawImportReadsFromAnOffsetPastTwoGiBAndRefusesOneAtTheEnd)
{
    Scenario scenario ("raw-import");
    const auto raw = scenario.folder["media/take.pcm"];
    ASSERT_TRUE (raw.getParentDirectory().createDirectory());
    const juce::int64 offset = juce::int64 (3) << 30;
    ASSERT_TRUE (writeSparseRaw (raw, offset));
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (importRaw (app, drive, raw, offset)) << drive.describe();
    const auto loaded = [&] { return fileField (app, raw.getFullPathName(), "status") == "5"; };
    EXPECT_TRUE (app.waitFor (loaded)) << messageBoxText (app) << "\n" << drive.describe();
    EXPECT_EQ (app.currentFileField ("path"), raw.getFullPathName());
    EXPECT_EQ (length (app), rawFrames);
    EXPECT_TRUE (messageBoxText (app).isEmpty()) << messageBoxText (app);
    drive.screenshot ("imported");

    // At the end of the file: nothing opens, a box says why.
    ASSERT_TRUE (importRaw (app, drive, raw, raw.getSize())) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return messageBoxText (app).isNotEmpty(); })) << drive.describe();
    const auto text = messageBoxText (app);
    EXPECT_TRUE (text.contains ("Nothing to import")) << text;
    EXPECT_TRUE (text.contains (juce::String (raw.getSize()) + " bytes")) << text;
    drive.screenshot ("offset-at-the-end");
    EXPECT_EQ (app.files().size(), 2) << app.files().joinIntoString ("\n");
    EXPECT_EQ (app.currentFileField ("path"), raw.getFullPathName());
}

TEST (KlangornEndToEnd, AFailedRawImportLeavesThePreviousFileShownCurrentAndHighlighted)
{
    Scenario scenario ("raw-import-fails");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto empty = scenario.folder["media/empty.pcm"];
    ASSERT_TRUE (empty.create().wasOk() && empty.getSize() == 0);
    const auto raw = scenario.folder["media/take.pcm"];
    ASSERT_TRUE (writeSparseRaw (raw, 0));

    const auto toneShown = [&]
    {
        const auto list = app.component ("fileList", "Klangorn");
        return app.files().size() == 1 && app.currentFileField ("path") == tone.getFullPathName() && isIdle (app)
            && app.component ("Title", "Klangorn").state["text"] == tone.getFileName()
            && list.state["rows"] == tone.getFileName() && list.state["selectedRows"] == tone.getFileName();
    };
    const struct
    {
        const char* name;
        juce::File file;
        juce::int64 offset;
        const char* box;
    } cases[] = {
        { "empty file", empty, 0, "cannot be read" },
        { "offset past the end", raw, raw.getSize() + 1000, "Nothing to import" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (importRaw (app, drive, c.file, c.offset)) << drive.describe();
        // A box says why, and the file shown before stays shown.
        ASSERT_TRUE (app.waitFor ([&] { return messageBoxText (app).isNotEmpty(); })) << drive.describe();
        EXPECT_TRUE (messageBoxText (app).contains (c.box)) << messageBoxText (app);
        EXPECT_TRUE (app.waitFor (toneShown)) << app.files().joinIntoString ("\n") << "\n" << drive.describe();
        drive.screenshot (juce::String ("box-") + c.name);

        // Boxes wait for each other: one queued behind it shows the moment it closes.
        const auto isBoxButton = [] (const ProbedComponent& p) { return p.label == "OK" && p.kind == "Button" && p.window != "Klangorn"; };
        ASSERT_TRUE (drive.clickUntil (isBoxButton, [&] { return ! messageBoxText (app).contains (c.box); })) << drive.describe();
        EXPECT_TRUE (messageBoxText (app).isEmpty()) << messageBoxText (app);
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        EXPECT_TRUE (toneShown()) << app.files().joinIntoString ("\n") << "\n" << drive.describe();
        drive.screenshot (juce::String ("after-") + c.name);
    }
}
