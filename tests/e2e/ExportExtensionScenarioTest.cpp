// End to end: a file written by File > Export is named by its format. With an MP3 open, the name
// "mp3dec.wav" typed into the chooser writes MP3 data to "mp3dec.mp3", never an MP3 stream named
// ".wav"; the question before overwriting is asked about the file written, not the name typed.
// In English and Chinese, at display scale 1 and 2.
#include "AudioFixtures.h"
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
struct Setting
{
    const char* name;
    const char* language;   // LC_ALL
    double scale;
    const char* screen;
    // The texts the user meets, in that language.
    const char* exportTitle;
    const char* ok;
    const char* chooserTitle;
    const char* questionTitle;
    const char* questionText;
};

const Setting settings[] = {
    { "EnglishAtScale1", "C.UTF-8", 1.0, "1280x800x24", "Export File", "OK", "Save As", "File already exists",
      "There's already a file called:" },
    { "ChineseAtScale2", "zh_CN.UTF-8", 2.0, "2560x1600x24", "\xe5\xaf\xbc\xe5\x87\xba\xe6\x96\x87\xe4\xbb\xb6", "\xe7\xa1\xae\xe5\xae\x9a",
      "\xe5\x8f\xa6\xe5\xad\x98\xe4\xb8\xba", "\xe6\x96\x87\xe4\xbb\xb6\xe5\xb7\xb2\xe5\xad\x98\xe5\x9c\xa8",
      "\xe5\xb7\xb2\xe6\x9c\x89\xe5\x90\x8c\xe5\x90\x8d\xe6\x96\x87\xe4\xbb\xb6\xef\xbc\x9a" },
    { "ChineseAtScale1", "zh_CN.UTF-8", 1.0, "1280x800x24", "\xe5\xaf\xbc\xe5\x87\xba\xe6\x96\x87\xe4\xbb\xb6", "\xe7\xa1\xae\xe5\xae\x9a",
      "\xe5\x8f\xa6\xe5\xad\x98\xe4\xb8\xba", "\xe6\x96\x87\xe4\xbb\xb6\xe5\xb7\xb2\xe5\xad\x98\xe5\x9c\xa8",
      "\xe5\xb7\xb2\xe6\x9c\x89\xe5\x90\x8c\xe5\x90\x8d\xe6\x96\x87\xe4\xbb\xb6\xef\xbc\x9a" },
    { "EnglishAtScale2", "C.UTF-8", 2.0, "2560x1600x24", "Export File", "OK", "Save As", "File already exists",
      "There's already a file called:" },
};

juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

juce::MemoryBlock contents (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** The codec of the file's first stream as ffprobe reads it ("mp3", "pcm_s16le"), empty when none. */
juce::String probedCodec (const juce::File& file)
{
    juce::ChildProcess probe;
    if (! probe.start (juce::StringArray { "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                           file.getFullPathName() }))
        return {};
    return probe.readAllProcessOutput().trim();
}

// The setting's name ends the test's name in ctest ("EnglishAtScale1"); gtest would print the
// bytes of the texts' pointers.
void PrintTo (const Setting& setting, std::ostream* os)
{
    *os << setting.name;
}

class ExportExtension : public testing::TestWithParam<Setting>
{
};
} // namespace

TEST_P (ExportExtension, TheNameTypedGetsTheFormatsExtensionAndTheQuestionIsAboutTheFileWritten)
{
    const auto& setting = GetParam();
    Scenario scenario (juce::String ("export-extension-") + setting.name, setting.screen);
    const auto media = scenario.folder["media"];
    const auto wav = media.getChildFile ("tone.wav"), mp3 = media.getChildFile ("source.mp3");
    ASSERT_TRUE (writeTone (wav, 2 * sampleRate, -12.0));
    ASSERT_TRUE (runTool ({ "lame", "--quiet", "-b", "128", wav.getFullPathName(), mp3.getFullPathName() }));
    ASSERT_TRUE (wav.deleteFile());
    ASSERT_TRUE (scenario.startOn (mp3, Scenario::anyLength,
                                   { "KLANGORN_DISPLAY_SCALE=" + juce::String (setting.scale), juce::String ("LC_ALL=") + setting.language }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);

    const auto exportTitle = text (setting.exportTitle), chooserTitle = text (setting.chooserTitle);
    const auto questionTitle = text (setting.questionTitle);
    const auto questionUp = [&] { return boxText (app).isNotEmpty(); };

    // File > Export offers the document's codec; OK opens the chooser, where the name is typed and
    // confirmed with Return.
    const auto typeIntoChooser = [&] (const juce::String& name, const juce::String& step) -> testing::AssertionResult
    {
        const auto isCodecBox = [&] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.window == exportTitle && c.state["items"].contains ("MP3"); };
        // The last export's dialog and chooser may still be closing: their codec box is not the
        // new dialog's.
        if (! app.waitFor ([&] { return app.windowBounds (exportTitle).isEmpty() && app.windowBounds (chooserTitle).isEmpty(); }))
            return testing::AssertionFailure() << "the last export's windows stay\n" << drive.describe();
        if (! drive.focusWindow ("^Klangorn$") || ! drive.keyUntil ("ctrl+shift+s", [&] { return drive.findComponent (isCodecBox).isValid(); }))
            return testing::AssertionFailure() << "no export dialog\n" << drive.describe();
        if (! drive.waitForComponent (isCodecBox).state["selected"].startsWith ("MP3"))
            return testing::AssertionFailure() << "the codec is not MP3\n" << drive.describe();
        drive.screenshot (step + "-dialog");
        if (! drive.clickWhenShown (text (setting.ok), exportTitle) || ! app.waitFor ([&] { return hasFocusedTextEditor (app, chooserTitle); }))
            return testing::AssertionFailure() << "no chooser\n" << drive.describe();
        if (! drive.key ("ctrl+a") || ! drive.type (name))
            return testing::AssertionFailure() << "cannot type";
        drive.screenshot (step + "-chooser");
        if (! drive.key ("Return"))
            return testing::AssertionFailure() << "cannot press Return";
        return testing::AssertionSuccess();
    };
    const auto savedAs = [&] (const juce::File& file)
    {
        return isIdle (app) && ! isModified (app) && app.currentFileField ("path") == file.getFullPathName();
    };

    // ".../mp3dec.wav" in an empty folder: MP3 data in "mp3dec.mp3", and no "mp3dec.wav".
    const auto typed = media.getChildFile ("mp3dec.wav"), written = media.getChildFile ("mp3dec.mp3");
    ASSERT_TRUE (typeIntoChooser (typed.getFullPathName(), "first"));
    ASSERT_TRUE (app.waitFor ([&] { return savedAs (written) || savedAs (typed) || questionUp(); })) << drive.describe();
    EXPECT_FALSE (questionUp()) << boxText (app);
    ASSERT_TRUE (app.waitFor ([&] { return savedAs (written); }))
        << "saved as " << app.currentFileField ("path") << "\n" << drive.describe();
    EXPECT_FALSE (typed.exists());
    EXPECT_EQ (probedCodec (written), "mp3");
    drive.screenshot ("first-saved");

    // The same name again, with a WAV named "mp3dec.wav" beside it: the question is about
    // "mp3dec.mp3". Cancel keeps the chooser; OK writes the MP3 and leaves the WAV alone.
    ASSERT_TRUE (writeTone (typed, sampleRate / 10, -6.0));
    const auto wavBefore = contents (typed);
    const auto writtenBefore = written.getLastModificationTime();
    ASSERT_TRUE (typeIntoChooser (typed.getFullPathName(), "second"));
    ASSERT_TRUE (app.waitFor (questionUp) && drive.waitForWindowMapped (questionTitle)) << drive.describe();
    const auto question = boxText (app);
    EXPECT_TRUE (question.contains (text (setting.questionText))) << question;
    EXPECT_TRUE (question.contains (written.getFullPathName())) << question;
    EXPECT_FALSE (question.contains (typed.getFullPathName())) << question;
    drive.screenshot ("overwrite-question");

    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return ! questionUp(); })) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! app.windowBounds (chooserTitle).isEmpty(); })) << "the chooser closed with the question";
    const auto isNameBox = [&] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window == chooserTitle; };
    ASSERT_TRUE (drive.clickUntil (isNameBox, [&] { return hasFocusedTextEditor (app, chooserTitle); })) << drive.describe();
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor (questionUp) && drive.waitForWindowMapped (questionTitle)) << drive.describe();
    ASSERT_TRUE (drive.clickWhenShown (text (setting.ok), questionTitle)) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return savedAs (written) && written.getLastModificationTime() != writtenBefore; }))
        << drive.describe();
    EXPECT_TRUE (contents (typed) == wavBefore) << "the WAV was overwritten";
    EXPECT_EQ (probedCodec (written), "mp3");

    // A WAV of the typed name, no MP3 of the written one: nothing to ask.
    const auto otherTyped = media.getChildFile ("fresh.wav"), otherWritten = media.getChildFile ("fresh.mp3");
    ASSERT_TRUE (writeTone (otherTyped, sampleRate / 10, -6.0));
    const auto otherBefore = contents (otherTyped);
    ASSERT_TRUE (typeIntoChooser (otherTyped.getFullPathName(), "third"));
    ASSERT_TRUE (app.waitFor ([&] { return savedAs (otherWritten) || questionUp(); })) << drive.describe();
    EXPECT_FALSE (questionUp()) << boxText (app);
    ASSERT_TRUE (app.waitFor ([&] { return savedAs (otherWritten); })) << drive.describe();
    EXPECT_TRUE (contents (otherTyped) == otherBefore) << "the WAV was overwritten";
    EXPECT_EQ (probedCodec (otherWritten), "mp3");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, ExportExtension, testing::ValuesIn (settings));
