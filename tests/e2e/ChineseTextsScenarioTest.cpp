// End to end in Chinese: what the user meets in boxes and window titles is Chinese. A file that
// cannot be read, the box titled "Error" of a save that fails, the Export window of a file never
// saved and the preset chooser's title all once stayed English. The maker's name stays the title
// of the boxes that carry it.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
juce::String chinese (const char* text) { return juce::String::fromUTF8 (text); }

/** The shown message box (the modal window): its title and the text it paints. */
struct Box
{
    juce::String title, text;
};

Box modalBox (const KlangornProcess& app)
{
    const auto modal = app.lines ("modal");
    if (modal.size() != 1)
        return {};
    const auto title = juce::StringArray::fromTokens (modal[0], "\t", {})[1];
    for (auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] == title && line.contains ("\tdescription="))
            return { title, line.fromFirstOccurrenceOf ("\tdescription=", false, false) };
    return {};
}

/** Waits for a message box, answers it with Return and waits until it has gone; the box. */
Box answerBox (KlangornProcess& app, KlangornDriver& drive, const juce::String& step)
{
    Box box;
    if (! app.waitFor ([&] { box = modalBox (app); return box.title.isNotEmpty(); }) || ! drive.waitForWindowMapped (box.title))
        return {};
    drive.screenshot (step);
    drive.keyUntil ("Return", [&] { return modalBox (app).title.isEmpty(); });
    return box;
}
} // namespace

TEST (KlangornEndToEnd, InChineseEveryBoxTitleAndWindowTitleIsChinese)
{
    Scenario scenario ("chinese-texts");
    const auto tone = scenario.folder["media/tone.wav"];
    const auto bad = scenario.folder["media/bad.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    juce::MemoryBlock noise;
    juce::Random random (56);
    for (int i = 0; i < 50000; ++i)
        noise.append (juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26))).toRawUTF8(), 1);
    ASSERT_TRUE (bad.replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({ bad.getFullPathName(), tone.getFullPathName() }, { "LC_ALL=zh_CN.UTF-8" });
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // The file that cannot be read: "The file "bad.wav" cannot be read.", under the maker's name.
    const auto unreadable = answerBox (app, drive, "unreadable");
    EXPECT_EQ (unreadable.title, "Quellmoor");
    EXPECT_TRUE (unreadable.text.contains (chinese ("\xe6\x97\xa0\xe6\xb3\x95\xe8\xaf\xbb\xe5\x8f\x96\xe6\x96\x87\xe4\xbb\xb6 \"bad.wav\"")))
        << unreadable.text;
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == sampleRate; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));

    // The document's cache cut short behind its back: playing tells so, and saving fails, each in
    // a box titled "Error" (错误).
    const auto errorTitle = chinese ("\xe9\x94\x99\xe8\xaf\xaf");
    for (const auto& entry : juce::RangedDirectoryIterator (scenario.folder["profile"], true, "*.pcm"))
        ASSERT_TRUE (entry.getFile().replaceWithData ("", 0));
    ASSERT_TRUE (drive.keyUntil ("space", [&] { return ! app.lines ("modal").isEmpty(); })) << drive.describe();
    const auto silent = answerBox (app, drive, "cache-lost");
    EXPECT_EQ (silent.title, errorTitle) << silent.text;
    // A key pressed while the focus comes back from the box is lost: pressed until the save asks.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.keyUntil ("ctrl+s", [&] { return ! app.lines ("modal").isEmpty(); })) << drive.describe();
    const auto unsaved = answerBox (app, drive, "save-failed");
    EXPECT_EQ (unsaved.title, errorTitle) << unsaved.text;
    // "The file "tone.wav" cannot be saved: ..."
    EXPECT_TRUE (unsaved.text.contains (chinese ("\xe6\x97\xa0\xe6\xb3\x95\xe4\xbf\x9d\xe5\xad\x98\xe6\x96\x87\xe4\xbb\xb6"))) << unsaved.text;

    // A new file saved for the first time opens the Export window (导出文件).
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    const auto newFile = chinese ("\xe6\x96\xb0\xe5\xbb\xba\xe9\x9f\xb3\xe9\xa2\x91\xe6\x96\x87\xe4\xbb\xb6");
    ASSERT_TRUE (drive.keyUntil ("ctrl+n", [&] { return ! app.windowBounds (newFile).isEmpty(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (newFile));
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return app.windowBounds (newFile).isEmpty() && app.lines ("file").size() == 2 && isIdle (app)
                                           && app.currentFileField ("path").isEmpty(); }))
        << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.keyUntil ("ctrl+s", [&] { return ! app.lines ("modal").isEmpty(); })) << drive.describe();
    const auto exportTitle = chinese ("\xe5\xaf\xbc\xe5\x87\xba\xe6\x96\x87\xe4\xbb\xb6");
    EXPECT_TRUE (app.waitFor ([&] { return ! app.windowBounds (exportTitle).isEmpty(); }))
        << "no window titled " << exportTitle << "\n" << drive.describe();
    drive.screenshot ("export");
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return app.lines ("modal").isEmpty(); })) << drive.describe();

    // The Equalizer's preset bar saves through a chooser titled in Chinese.
    const auto equalizer = chinese ("\xe5\x9d\x87\xe8\xa1\xa1\xe5\x99\xa8");
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.window == "Klangorn" && c.label == equalizer && c.kind == "Button"; },
                                   [&] { return ! app.windowBounds (equalizer).isEmpty(); }))
        << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (equalizer));
    const auto presetTitle = chinese ("\xe4\xbf\x9d\xe5\xad\x98\xe9\xa2\x84\xe8\xae\xbe\xef\xbc\x88\xe8\xaf\xb7\xe4\xbd\xbf\xe7\x94\xa8"
                                      "\xe6\xad\xa4\xe9\xbb\x98\xe8\xae\xa4\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9\xef\xbc\x89");
    const auto isSave = [&] (const ProbedComponent& c) { return c.window == equalizer && c.label == "saveAs"; };
    EXPECT_TRUE (drive.clickUntil (isSave, [&] { return ! app.lines ("modal").isEmpty(); })) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return ! app.windowBounds (presetTitle).isEmpty(); }))
        << "the preset chooser is titled " << app.lines ("modal").joinIntoString ("") << "\n" << drive.describe();
    drive.screenshot ("preset-chooser");
    ASSERT_TRUE (drive.keyUntil ("Escape", [&] { return app.lines ("modal").isEmpty(); })) << drive.describe();
}
