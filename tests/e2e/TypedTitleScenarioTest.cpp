// A title typed into the Metadata panel with real keys, kept by answering "Yes" at the quit's save
// question, in every format the program saves in place: the file read back afterwards carries it.
#include "AudioFixtures.h"
#include "ScenarioSupport.h"

#include "document/formats/VAudioFormatManager.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int toneFrames = sampleRate;

/** The tone in the case's format: WAV by our test writer, the others converted by Debian's tools. */
bool makeInput (const juce::File& wav, const juce::File& target)
{
    if (! writeTone (wav, toneFrames, -12.0))
        return false;
    if (target == wav)
        return true;
    if (target.hasFileExtension ("mp3"))
        return runTool ({ "lame", "--quiet", "-b", "128", wav.getFullPathName(), target.getFullPathName() });
    return runTool ({ "sox", wav.getFullPathName(), target.getFullPathName() });
}

/** What a command printed; empty when it failed. */
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = tool.readAllProcessOutput();
    return tool.waitForProcessToFinish (20000) && tool.getExitCode() == 0 ? output.trim() : juce::String();
}
/** Gives each character of the text that the X keyboard map lacks a key of its own, for as long
    as the display runs. Without one, xdotool maps a spare key to the character for one press and
    at once maps it back, and a program still behind with its events reads the press with the map
    as it is then: the character is lost. */
bool mapKeysFor (const juce::String& display, const juce::String& text)
{
    juce::Array<int> spare;
    for (auto& line : juce::StringArray::fromLines (outputOf ({ "env", "DISPLAY=" + display, "xmodmap", "-pke" })))
        if (line.startsWith ("keycode") && line.fromFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            spare.add (line.fromFirstOccurrenceOf ("keycode", false, false).upToFirstOccurrenceOf ("=", false, false).trim().getIntValue());
    juce::String mapped;
    for (auto c : text)
    {
        if (c < 0x80 || mapped.containsChar (c))
            continue;
        if (spare.isEmpty())
            return false;
        const auto keycode = spare.removeAndReturn (spare.size() - 1);
        if (! runTool ({ "env", "DISPLAY=" + display, "xmodmap", "-e",
                         "keycode " + juce::String (keycode) + " = U" + juce::String::toHexString ((int) c).toUpperCase() }))
            return false;
        mapped += juce::String::charToString (c);
    }
    return true;
}
} // namespace

TEST (KlangornEndToEnd, TitleTypedIntoTheMetadataPanelIsSavedOnQuitInEveryFormat)
{
    struct Case { const char* name; const char* title; juce::StringArray crossCheck; };
    const juce::StringArray ffprobe { "ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1" };
    const Case cases[] = {
        // ffprobe reads a WAV's INFO list and its "id3 " chunk; metaflac reads the Vorbis comment.
        { "song.wav", "T1", ffprobe },
        { "song.flac", "T1", { "metaflac", "--show-tag=TITLE" } },
        { "song.aiff", "T1", {} },
        { "song.ogg", "T1", {} },
        { "song.mp3", "T1", {} },
        // A name and a title in Chinese, kana and Hangul, the title typed through the X keyboard.
        { "中文名字.wav", "夜曲かな한국", ffprobe },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = juce::String::fromUTF8 (c.name), typedTitle = juce::String::fromUTF8 (c.title);
        Scenario scenario ("typed-title-" + juce::File::createLegalFileName (name).replaceCharacter ('.', '-'));
        const auto song = scenario.folder["media/" + name];
        ASSERT_TRUE (makeInput (scenario.folder["media/song.wav"], song));
        ASSERT_TRUE (scenario.startOn (song, Scenario::anyLength));
        auto& app = *scenario.app;
        auto& drive = *scenario.drive;

        // The Metadata panel shows the file's empty title; a click puts the caret there.
        const auto isTitle = [] (const ProbedComponent& p) { return p.label == "titleEditor" && p.window == "Klangorn"; };
        ASSERT_EQ (drive.waitForComponent (isTitle).state["text"], "") << drive.describe();
        ASSERT_TRUE (drive.clickUntil (isTitle, [&] { return app.lines ("focus").joinIntoString ("").startsWith ("focus\ttitleEditor\t"); }))
            << drive.describe();
        ASSERT_TRUE (mapKeysFor (scenario.display.getName(), typedTitle));
        ASSERT_TRUE (drive.type (typedTitle));
        ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent (isTitle).state["text"] == typedTitle && isModified (app); }))
            << drive.describe();
        // The Files list shows the name with the modified mark.
        const auto shownRows = [&] { return drive.findComponent ([] (const ProbedComponent& p) { return p.label == "fileList"; }).state["rows"]; };
        EXPECT_TRUE (app.waitFor ([&] { return shownRows() == name + "*"; })) << shownRows();
        drive.screenshot ("title-typed");

        // Exit asks; "Yes" saves, and the program ends by itself once the save is done.
        ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
        // The question's window has the main window's title: the click waits for its own window.
        ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app) && drive.isModalWindowMapped(); })) << drive.describe();
        drive.screenshot ("save-question");
        ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& p) { return p.label == "Yes" && p.kind == "Button"; },
                                       [&] { return ! app.isRunning() || ! saveQuestionShown (app); }))
            << drive.describe();
        const auto exitCode = app.wait (600000);
        if (exitCode != 0)
            drive.screenshot ("still-running");
        ASSERT_EQ (exitCode, 0) << drive.describe();

        // Read back through our reader, and by another program where one is installed.
        VAudioFileInfo info;
        VAudioFileTags tags;
        EXPECT_NE (VAudioFormatManager().createReaderFor (song.getFullPathName(), info, tags), nullptr);
        EXPECT_EQ (tags.title, typedTitle);
        if (! c.crossCheck.isEmpty() && juce::File ("/usr/bin/" + c.crossCheck[0]).existsAsFile())
        {
            auto command = c.crossCheck;
            command.add (song.getFullPathName());
            const auto printed = outputOf (command);
            EXPECT_TRUE (printed == typedTitle || printed == juce::String ("TITLE=") + typedTitle) << printed;
        }
    }
}
