// End to end: files that are read but not written, or not opened by themselves. Raw sample data
// given on the command line brings a box that points to File > Import Raw Data. An MP2 is read,
// never written: opened, it is named by its layer in the Metadata panel; edited with the mouse and
// saved with Ctrl+S, a box says that its format is only read and points to File > Export, and the
// file keeps every byte (it was once rewritten as MP3 under its own name without a word). The
// document stays modified, so nothing is lost either. Ogg Opus, which no format of ours
// describes, is refused the same way.
#include "AudioFixtures.h"
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
class ReadOnlyFormatSave : public ::testing::TestWithParam<LanguageAndScale> {};

bool isBoxUp (const KlangornProcess& app)
{
    return ! app.lines ("modal").isEmpty() && boxText (app).isNotEmpty();
}

/** The box's text as its words and characters, wherever its lines were broken. */
juce::String unbroken (const juce::String& text)
{
    return text.removeCharacters (" ");
}
} // namespace

TEST_P (ReadOnlyFormatSave, SaveOfAnEditedMp2LeavesTheFileAndPointsToExport)
{
    const auto shown = GetParam();
    Scenario scenario ("read-only-save-" + juce::String (shown.name()), shown.screen);
    const auto mp2 = scenario.folder["media/broadcast.mp2"];
    const auto raw = scenario.folder["raw/take.pcm"];
    ASSERT_TRUE (mp2.getParentDirectory().createDirectory() && raw.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeWithFfmpeg (mp2, 3.0, sampleRate, 2, { "-c:a", "mp2", "-b:a", "192k" })); // a rate MP3 has too
    ASSERT_TRUE (writeBytes (raw, randomBytes (48000, 5)));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({ raw.getFullPathName(), mp2.getFullPathName() }, shown.environment());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);
    const auto answerBox = [&] (const juce::String& step)
    {
        return drive.waitForWindowMapped (juce::StringArray::fromTokens (app.lines ("modal")[0], "\t", {})[1])
            && (drive.screenshot (step), drive.keyUntil ("Return", [&] { return app.lines ("modal").isEmpty(); }));
    };

    // The raw data's box, under the maker's name, names the command that reads it. (A box's
    // description is its title, then its text.)
    ASSERT_TRUE (app.waitFor ([&] { return isBoxUp (app); })) << drive.describe();
    EXPECT_EQ (unbroken (boxText (app)), unbroken ("Quellmoor. " + shown.text ("The file \"take.pcm\" cannot be opened as it is: raw sample data has no header that gives its "
                                          "sample rate, channels and bit depth. Use File > Import Raw Data... to open it with them.",
                                          "\xe6\x97\xa0\xe6\xb3\x95\xe7\x9b\xb4\xe6\x8e\xa5\xe6\x89\x93\xe5\xbc\x80\xe6\x96\x87\xe4\xbb\xb6 "
                                          "\"take.pcm\"\xef\xbc\x9a "
                                          "\xe5\x8e\x9f\xe5\xa7\x8b\xe9\x87\x87\xe6\xa0\xb7\xe6\x95\xb0\xe6\x8d\xae\xe6\xb2\xa1\xe6\x9c\x89"
                                          "\xe7\xbb\x99\xe5\x87\xba\xe5\x85\xb6\xe9\x87\x87\xe6\xa0\xb7\xe7\x8e\x87\xe3\x80\x81\xe5\xa3\xb0"
                                          "\xe9\x81\x93\xe6\x95\xb0\xe5\x92\x8c\xe4\xbd\x8d\xe6\xb7\xb1\xe5\xba\xa6\xe7\x9a\x84\xe6\x96\x87"
                                          "\xe4\xbb\xb6\xe5\xa4\xb4\xe3\x80\x82 \xe8\xaf\xb7\xe4\xbd\xbf\xe7\x94\xa8\xe2\x80\x9c\xe6\x96\x87"
                                          "\xe4\xbb\xb6 > \xe5\xaf\xbc\xe5\x85\xa5\xe5\x8e\x9f\xe5\xa7\x8b\xe6\x95\xb0\xe6\x8d\xae...\xe2\x80\x9d"
                                          "\xe5\xb9\xb6\xe6\x8c\x87\xe5\xae\x9a\xe8\xbf\x99\xe4\xba\x9b\xe5\x8f\x82\xe6\x95\xb0\xe6\x9d\xa5"
                                          "\xe6\x89\x93\xe5\xbc\x80\xe5\xae\x83\xe3\x80\x82")));
    ASSERT_TRUE (answerBox ("raw-data-opened")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && app.currentFileField ("path") == mp2.getFullPathName(); })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    // Before any edit the Metadata panel names the stream's layer and its format's extension.
    const auto valueOf = [&] (const char* name) { return app.component (name, "Klangorn", "Label").state["text"]; };
    const auto codec = shown.text ("MPEG Audio Layer 2", "MPEG \xe9\x9f\xb3\xe9\xa2\x91\xe7\xac\xac\xe4\xba\x8c\xe5\xb1\x82");
    EXPECT_TRUE (app.waitFor ([&] { return valueOf ("codecValue") == codec; })) << valueOf ("codecValue");
    EXPECT_EQ (valueOf ("formatValue"), ".mp2");
    drive.screenshot ("metadata");

    // Cut a stretch with the mouse.
    const auto cut = cutWithTheMouse (app, drive, 60);
    ASSERT_GT (cut, 0) << drive.describe();

    // Ctrl+S: the box says why, and the file is as it was.
    const auto before = contentsOf (mp2);
    ASSERT_TRUE (drive.keyUntil ("ctrl+s", [&] { return isBoxUp (app); })) << drive.describe();
    const auto says = shown.text ("The file \"broadcast.mp2\" cannot be saved: files of its format (.mp2) are read but not written. "
                                  "Use File > Export... to save the audio in another format.",
                                  "\xe6\x97\xa0\xe6\xb3\x95\xe4\xbf\x9d\xe5\xad\x98\xe6\x96\x87\xe4\xbb\xb6 \"broadcast.mp2\"\xef\xbc\x9a "
                                  "\xe5\x85\xb6\xe6\xa0\xbc\xe5\xbc\x8f\xef\xbc\x88.mp2\xef\xbc\x89\xe7\x9a\x84\xe6\x96\x87\xe4\xbb\xb6"
                                  "\xe5\x8f\xaa\xe8\x83\xbd\xe8\xaf\xbb\xe5\x8f\x96\xef\xbc\x8c\xe4\xb8\x8d\xe8\x83\xbd\xe5\x86\x99\xe5\x85\xa5\xe3\x80\x82 "
                                  "\xe8\xaf\xb7\xe4\xbd\xbf\xe7\x94\xa8\xe2\x80\x9c\xe6\x96\x87\xe4\xbb\xb6 > \xe5\xaf\xbc\xe5\x87\xba...\xe2\x80\x9d"
                                  "\xe5\xb0\x86\xe9\x9f\xb3\xe9\xa2\x91\xe4\xbf\x9d\xe5\xad\x98\xe4\xb8\xba\xe5\x85\xb6\xe4\xbb\x96\xe6\xa0\xbc\xe5\xbc\x8f\xe3\x80\x82");
    EXPECT_EQ (unbroken (boxText (app)), unbroken (shown.text ("Error", "\xe9\x94\x99\xe8\xaf\xaf") + ". " + says));
    ASSERT_TRUE (answerBox ("save-refused")) << drive.describe();

    EXPECT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app) && length (app) == cut; })) << drive.describe();
    EXPECT_EQ (contentsOf (mp2), before) << "the MP2 was rewritten";
    EXPECT_EQ (mp2.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "a file was written beside it";
    EXPECT_EQ (app.currentFileField ("path"), mp2.getFullPathName());
}

// Ogg Opus under ".ogg": only libsndfile reads it, and no row of the format table describes it.
// Edited and saved with Ctrl+S, the box says that its audio's format is only read (there is no
// extension of ours to name it by), and the file keeps every byte.
TEST_P (ReadOnlyFormatSave, SaveOfAnEditedOggOpusSaysItsFormatIsOnlyRead)
{
    const auto shown = GetParam();
    Scenario scenario ("opus-save-" + juce::String (shown.name()), shown.screen);
    const auto opus = scenario.folder["media/opus.ogg"];
    ASSERT_TRUE (opus.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeWithFfmpeg (opus, 3.0, 48000, 2, { "-f", "ogg", "-c:a", "libopus" }));
    scenario.start ({ opus.getFullPathName() }, shown.environment());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && app.currentFileField ("path") == opus.getFullPathName() && length (app) > 0; }))
        << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    const auto cut = cutWithTheMouse (app, drive, 60);
    ASSERT_GT (cut, 0) << drive.describe();

    const auto before = contentsOf (opus);
    ASSERT_TRUE (drive.keyUntil ("ctrl+s", [&] { return isBoxUp (app); })) << drive.describe();
    const auto says = shown.text ("The file \"opus.ogg\" cannot be saved: its audio is in a format that is read but not written. "
                                  "Use File > Export... to save the audio in another format.",
                                  "\xe6\x97\xa0\xe6\xb3\x95\xe4\xbf\x9d\xe5\xad\x98\xe6\x96\x87\xe4\xbb\xb6 \"opus.ogg\"\xef\xbc\x9a"
                                  "\xe5\x85\xb6\xe9\x9f\xb3\xe9\xa2\x91\xe7\x9a\x84\xe6\xa0\xbc\xe5\xbc\x8f\xe5\x8f\xaa\xe8\x83\xbd"
                                  "\xe8\xaf\xbb\xe5\x8f\x96\xef\xbc\x8c\xe4\xb8\x8d\xe8\x83\xbd\xe5\x86\x99\xe5\x85\xa5\xe3\x80\x82"
                                  "\xe8\xaf\xb7\xe4\xbd\xbf\xe7\x94\xa8\xe2\x80\x9c\xe6\x96\x87\xe4\xbb\xb6 > \xe5\xaf\xbc\xe5\x87\xba...\xe2\x80\x9d"
                                  "\xe5\xb0\x86\xe9\x9f\xb3\xe9\xa2\x91\xe4\xbf\x9d\xe5\xad\x98\xe4\xb8\xba\xe5\x85\xb6\xe4\xbb\x96"
                                  "\xe6\xa0\xbc\xe5\xbc\x8f\xe3\x80\x82");
    EXPECT_EQ (unbroken (boxText (app)), unbroken (shown.text ("Error", "\xe9\x94\x99\xe8\xaf\xaf") + ". " + says));
    ASSERT_TRUE (drive.waitForWindowMapped (juce::StringArray::fromTokens (app.lines ("modal")[0], "\t", {})[1]));
    drive.screenshot ("save-refused");
    ASSERT_TRUE (drive.keyUntil ("Return", [&] { return app.lines ("modal").isEmpty(); })) << drive.describe();

    EXPECT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app) && length (app) == cut; })) << drive.describe();
    EXPECT_EQ (contentsOf (opus), before) << "the Opus file was rewritten";
    EXPECT_EQ (opus.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "a file was written beside it";
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, ReadOnlyFormatSave, testing::ValuesIn (everyLanguageAndScale));
