/*
 * Checks the values VSettings gives for keys that were never written, how written values replace
 * them, when they reach Settings.xml, and which translation table is loaded for a locale. Each
 * test starts without an instance and without a settings file, which the fixture takes care of.
 * What is on disk is read through a separate PropertiesFile, so a value held only in memory does
 * not pass as saved. The saving test needs the message loop to run, because the delayed save is
 * driven by a timer.
 */
#include "KlangornTestSupport.h"

#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"

#include <cstdlib>
#include <iostream>

using klangorn::test::ScopedEnv;

namespace
{
juce::File settingsFile() { return VSettings::getSettingsFolder().getChildFile ("Settings.xml"); }

// Reads a property file the way a later run of the program would.
juce::String readSavedValue (const juce::File& file, const juce::String& key)
{
    // Opened anew for each call, so it shows the file's present content and not what the live
    // instance holds.
    juce::PropertiesFile saved (file, VSettings::makeOptions ("Settings"));
    return saved.getValue (key);
}

// Leaves no instance behind after a test, so the next one begins with its own.
class VSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { startFresh(); }
    void TearDown() override { VSettings::deleteInstance(); }

    static void startFresh()
    {
        // The instance goes first: it writes the file when it is deleted, so the other order would
        // bring the old settings back.
        VSettings::deleteInstance();
        settingsFile().deleteFile();
    }
};
} // namespace

TEST_F (VSettingsTest, FreshProfileReadsEveryFallback)
{
    auto* settings = VSettings::getInstance();
    const auto desktop = VPlatform::getDesktopFolder().getFullPathName();
    // With an empty desktop path the two path entries below could match a missing fallback.
    ASSERT_TRUE (desktop.isNotEmpty());

    // Keys without a fallback read as an empty string. "Version" is among them because it is
    // written only at shut-down, and this profile has not had one yet.
    const std::pair<const char*, juce::String> texts[] = {
        { "Playback Turn Page", "1" },
        { "Playback Scroll", "" },
        { "Time Unit", "" },
        { "Amplitude Unit", "" },
        { "Show Spectral View", "" },
        { "Save As Path", desktop },
        { "Import Raw Data File Path", desktop },
        { "Quick Button 1", "com.quellmooraudio.processor.FadeEnvelope" },
        { "Quick Button 2", "com.quellmooraudio.processor.Equalizer" },
        { "Quick Button 3", "com.quellmooraudio.processor.analyzer.Spectrum" },
        { "Quick Button 4", "com.quellmooraudio.processor.NoiseReduction" },
        { "Quick Button 5", "com.quellmooraudio.processor.PhaseVocoder" },
        { "Quick Button 6", "com.quellmooraudio.processor.StereoSourceSeparation" },
        { "Quick Button 7", "com.quellmooraudio.processor.Reverb" },
        { "Quick Button 8", "com.quellmooraudio.processor.MultiBandCompressor" },
        { "Edit Crossfade Time", "5" },
        { "Delete Crossfade Time", "2" },
        { "Zoom Sensitivity", "0.1" },
        { "Spectral FftSize", "1024" },
        { "window", "" },
        { "Version", "" },
    };
    for (const auto& [key, expected] : texts)
        EXPECT_EQ (settings->getValue (key), expected) << key;

    EXPECT_TRUE (settings->getBoolValue ("Playback Turn Page"));
    // An empty text counts as false, so a switch without a fallback is off.
    EXPECT_FALSE (settings->getBoolValue ("Playback Scroll"));
    EXPECT_FALSE (settings->getBoolValue ("Show Spectral View"));
    EXPECT_EQ (settings->getIntValue ("Edit Crossfade Time"), 5);
    EXPECT_EQ (settings->getIntValue ("Delete Crossfade Time"), 2);
    EXPECT_EQ (settings->getIntValue ("Spectral FftSize"), 1024);
    EXPECT_DOUBLE_EQ (settings->getDoubleValue ("Zoom Sensitivity"), 0.1);
    EXPECT_FALSE (settings->containsKey ("Edit Crossfade Time")) << "fallbacks are not written into the file";
}

TEST_F (VSettingsTest, WrittenValueOverridesFallbackAndRemovalRestoresIt)
{
    auto* settings = VSettings::getInstance();
    // The stored 12 hides the fallback 5; removing the key below brings the 5 back, so the
    // fallback has to be kept apart from the stored values.
    settings->setValue ("Edit Crossfade Time", 12);
    settings->setValue ("Show Spectral View", true);
    settings->setValue ("Quick Button 3", "com.quellmooraudio.processor.Reverb");
    EXPECT_EQ (settings->getIntValue ("Edit Crossfade Time"), 12);
    EXPECT_TRUE (settings->getBoolValue ("Show Spectral View"));
    EXPECT_EQ (settings->getValue ("Quick Button 3"), "com.quellmooraudio.processor.Reverb");

    settings->removeValue ("Edit Crossfade Time");
    settings->removeValue ("Show Spectral View");
    settings->removeValue ("Quick Button 3");
    EXPECT_EQ (settings->getIntValue ("Edit Crossfade Time"), 5);
    EXPECT_FALSE (settings->getBoolValue ("Show Spectral View"));
    EXPECT_EQ (settings->getValue ("Quick Button 3"), "com.quellmooraudio.processor.analyzer.Spectrum");
}

TEST_F (VSettingsTest, ShutdownWritesVersionAndKeepsValues)
{
    auto* settings = VSettings::getInstance();
    EXPECT_EQ (settings->getFile(), settingsFile());
    // The line break inside the value has to survive being written to the XML file and read back.
    settings->setValue ("recentFiles", "/a.wav\n/b.wav");

    klangorn::test::shutdownSingletons(); // as at the program's shut-down
    EXPECT_EQ (VSettings::getInstanceWithoutCreating(), nullptr);
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (readSavedValue (settingsFile(), "Version"), "1.1.5");
    EXPECT_EQ (readSavedValue (settingsFile(), "recentFiles"), "/a.wav\n/b.wav");

    // Also when nothing else changed during the run.
    startFresh();
    // Created and deleted without a single setValue(), yet the version has to be written.
    VSettings::getInstance();
    VSettings::deleteInstance();
    EXPECT_EQ (readSavedValue (settingsFile(), "Version"), "1.1.5");

    // A new instance loads the file of the run before, so the key that was empty in a fresh
    // profile now has a value.
    EXPECT_EQ (VSettings::getInstance()->getValue ("Version"), "1.1.5");
}

TEST_F (VSettingsTest, ChangesAreSavedThreeSecondsAfterTheLastOne)
{
    VSettings::getInstance()->setValue ("Open Path", "/music");
    // The change is only in memory at this point.
    EXPECT_NE (readSavedValue (settingsFile(), "Open Path"), "/music");

    // A timer never fires early, so nothing may be on disk before the delay has passed.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The messages have to be pumped, not slept through, or the save timer could never fire.
    klangorn::test::pumpMessages (2000);
    // On a slow machine the pumping may take longer than asked and the save may rightly have
    // happened, so the check is made only while less than 2.9 seconds have passed.
    if (juce::Time::getMillisecondCounterHiRes() - start < 2900)
        EXPECT_NE (readSavedValue (settingsFile(), "Open Path"), "/music");

    EXPECT_TRUE (klangorn::test::pumpMessagesUntil ([] { return readSavedValue (settingsFile(), "Open Path") == "/music"; },
                                                    10000));
    // The clock was started shortly after the change, so the measured time can fall a little under
    // three seconds; 100 ms are allowed for that.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 2900.0);
}

TEST_F (VSettingsTest, ChineseTranslationTableOnlyForZhWithTheFile)
{
    klangorn::test::TempFolder resources;
    const auto withTable = resources["with"], withoutTable = resources["without"];
    withTable.createDirectory();
    withoutTable.createDirectory();
    // A minimal table in JUCE's format: a language line, then one pair that translates "Open".
    withTable.getChildFile ("localizedString_cn.txt")
        .replaceWithText (juce::String (juce::CharPointer_UTF8 ("language: Chinese\n\n\"Open\" = \"\xe6\x89\x93\xe5\xbc\x80\"\n")));

    struct Case { const char* lang; juce::File resourceFolder; bool translated; };
    // Both conditions are needed: a zh locale of any region and the table in the resource folder.
    // The third case lacks the file, the last two have the wrong language.
    const Case cases[] = {
        { "zh_CN.UTF-8", withTable, true },
        { "zh_TW", withTable, true },
        { "zh_CN.UTF-8", withoutTable, false },
        { "de_DE.UTF-8", withTable, false },
        { "en_US.UTF-8", withTable, false },
    };
    for (const auto& c : cases)
    {
        // LC_ALL and LC_MESSAGES take precedence over LANG in POSIX systems, so values from the
        // surrounding environment would hide the case's language.
        ScopedEnv lcAll ("LC_ALL", nullptr), lcMessages ("LC_MESSAGES", nullptr), lang ("LANG", c.lang);
        ScopedEnv resourceDir ("KLANGORN_RESOURCE_DIR", c.resourceFolder.getFullPathName());
        // The mappings are global to the process. Without this the third case would still
        // translate with the table loaded by the second.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        startFresh();
        // The instance picks the table when it is created, so the environment has to be set before
        // this call.
        VSettings::getInstance();

        // Without a table, juce::translate() returns its argument unchanged.
        const auto expected = c.translated ? juce::String (juce::CharPointer_UTF8 ("\xe6\x89\x93\xe5\xbc\x80")) : juce::String ("Open");
        EXPECT_EQ (juce::translate ("Open"), expected) << c.lang << " " << c.resourceFolder.getFileName();
    }
    // Keeps the last state of this test from reaching the texts that later tests compare.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
