// End to end: a settings file and a preset that cannot be read, in English and Chinese at display
// scale 1 and 2. The damaged Settings.xml is kept beside it (never over an earlier copy) and a box
// says so once the main window shows, and only on that start. A damaged preset chosen from the
// preset pop-up is named in a box, and the pop-up shows again the preset in effect.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
struct DamageSetting
{
    const char* name;
    const char* language;   // LC_ALL
    double scale;
    const char* screen;
};

const DamageSetting damageSettings[] = {
    { "EnglishAtScale1", "C.UTF-8", 1.0, "1280x800x24" },
    { "ChineseAtScale1", "zh_CN.UTF-8", 1.0, "1280x800x24" },
    { "EnglishAtScale2", "C.UTF-8", 2.0, "2560x1600x24" },
    { "ChineseAtScale2", "zh_CN.UTF-8", 2.0, "2560x1600x24" },
};

void PrintTo (const DamageSetting& setting, std::ostream* os) { *os << setting.name; }

class DamagedSettings : public testing::TestWithParam<DamageSetting>
{
protected:
    /** A text in the setting's language. */
    juce::String text (const juce::String& english) const
    {
        static const juce::LocalisedStrings chinese (KlangornProcess::programBesideTests().getChildFile ("Resource/localizedString_cn.txt"), false);
        return juce::String (GetParam().language).startsWith ("zh") ? chinese.translate (english) : english;
    }

    /** A message in the setting's language, with its blanks as boxText gives them. */
    juce::String shown (const juce::String& english) const
    {
        auto words = juce::StringArray::fromTokens (text (english), " ", {});
        words.removeEmptyStrings();
        return words.joinIntoString (" ");
    }
};
} // namespace

TEST_P (DamagedSettings, AreKeptAndNamedInABox)
{
    const auto& setting = GetParam();
    Scenario scenario (juce::String ("damaged-settings-") + setting.name, setting.screen);
    const auto folder = scenario.folder["profile/.config/Quellmoor/Klangorn"];
    const auto settingsFile = folder.getChildFile ("Settings.xml");
    const auto earlierCopy = folder.getChildFile ("Settings.xml.damaged");
    const auto newCopy = folder.getChildFile ("Settings.xml.damaged (2)");
    const juce::String damaged = "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"timeUnit\" val=";
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (settingsFile.replaceWithData (damaged.toRawUTF8(), damaged.getNumBytesAsUTF8()));
    ASSERT_TRUE (earlierCopy.replaceWithData ("an earlier copy", 15));
    const auto brokenPreset = folder.getChildFile ("ProcessorPresets/Amplification/Broken.klfxpreset");
    ASSERT_TRUE (brokenPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE (brokenPreset.replaceWithData ("VC2!this is no preset", 21));

    const juce::StringArray environment { "KLANGORN_DISPLAY_SCALE=" + juce::String (setting.scale), juce::String ("LC_ALL=") + setting.language };
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({ tone.getFullPathName() }, environment);
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == sampleRate; })) << drive.describe();

    // The box names the file and the copy; the copy holds the damaged text, the earlier copy stays.
    const auto unread = shown ("The settings file PATH could not be read: Klangorn starts with the default settings.")
                            .replace ("PATH", settingsFile.getFullPathName().quoted());
    const auto kept = shown ("The damaged file is kept as PATH.").replace ("PATH", newCopy.getFullPathName().quoted());
    ASSERT_TRUE (app.waitFor ([&] { return boxText (app).contains (unread); })) << boxText (app) << "\n" << unread;
    EXPECT_TRUE (boxText (app).contains (kept)) << boxText (app) << "\n" << kept;
    EXPECT_EQ (newCopy.loadFileAsString(), damaged);
    EXPECT_EQ (earlierCopy.loadFileAsString(), "an earlier copy");
    drive.screenshot ("settings-damaged-box");
    ASSERT_TRUE (drive.keyUntil ("Return", [&] { return boxText (app).isEmpty(); })) << drive.describe();

    // The damaged preset is listed; chosen, it is named in a box and the box shows "Default" again.
    const auto window = text ("Amplification");
    const auto isPresetBox = [&window] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == window; };
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem (text ("Processor"), window)) << drive.describe();
    ASSERT_TRUE (drive.waitForComponent (isPresetBox).isValid()) << drive.describe();
    const auto presetShown = [&] { return drive.findComponent (isPresetBox).state["selected"]; };
    const auto inEffect = presetShown();
    ASSERT_TRUE (drive.findComponent (isPresetBox).state["items"].contains ("Broken")) << drive.describe();
    const auto broken = [&window] (const ProbedComponent& c) { return c.label == "Broken" && c.window != window && c.kind != "ComboBox"; };
    ASSERT_TRUE (drive.chooseFromPopup (isPresetBox, broken)) << drive.describe();
    const auto cannotRead = shown ("The preset NAME cannot be read. The settings in effect are kept.").replace ("NAME", "\"Broken\"");
    ASSERT_TRUE (app.waitFor ([&] { return boxText (app).contains (cannotRead); })) << boxText (app) << "\n" << cannotRead;
    EXPECT_EQ (presetShown(), inEffect) << drive.describe();
    app.waitFor ([&] { return ! drive.xdotool ({ "search", "--onlyvisible", "--name", "^menu$" }); });
    drive.screenshot ("damaged-preset-box");
    ASSERT_TRUE (drive.keyUntil ("Return", [&] { return boxText (app).isEmpty(); })) << drive.describe();
    EXPECT_EQ (presetShown(), inEffect) << drive.describe();

    // The next start reads the settings written at the end of this one: no box.
    app.signal (SIGTERM);
    ASSERT_EQ (app.wait (600000), 0) << app.errorOutput();
    KlangornProcess again (scenario.display.getName(), scenario.folder["profile"], {}, -1, "probe-again.txt", environment);
    ASSERT_TRUE (again.waitForWindow()) << again.probeText();
    EXPECT_TRUE (boxText (again).isEmpty()) << boxText (again);
    EXPECT_FALSE (folder.getChildFile ("Settings.xml.damaged (3)").exists());
}

INSTANTIATE_TEST_SUITE_P (Settings, DamagedSettings, testing::ValuesIn (damageSettings));
