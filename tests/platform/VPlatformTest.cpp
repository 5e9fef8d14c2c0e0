#include "KlangornTestSupport.h"

#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"

using klangorn::test::ScopedEnv;

TEST (VPlatform, LanguageCodeFromLocaleVariables)
{
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; const char* expected; };
    const Case cases[] = {
        { nullptr, nullptr, "zh_CN.UTF-8", "zh" },
        { nullptr, nullptr, "de_DE", "de" },
        { "fr_FR.UTF-8", nullptr, "zh_CN.UTF-8", "fr" },
        { nullptr, "ja_JP.UTF-8", "zh_CN.UTF-8", "ja" },
        { nullptr, nullptr, "C.UTF-8", "en" },
        { nullptr, nullptr, nullptr, "en" },
        { "", nullptr, "zh_TW", "zh" },
    };
    for (const auto& c : cases)
    {
        ScopedEnv a ("LC_ALL", c.lcAll), m ("LC_MESSAGES", c.lcMessages), l ("LANG", c.lang);
        EXPECT_EQ (VPlatform::getUserLanguageCode(), juce::String (c.expected))
            << (c.lang != nullptr ? c.lang : "(unset)");
    }
}

// The number plug-ins get as their host's version follows the version text.
TEST (VPlatform, VersionNumberFromItsText)
{
    struct Case { const char* text; int number; };
    const Case cases[] = { { "1.1.5", 1105 }, { "2.0.13", 2013 }, { "10.2.0", 10200 }, { "3", 3000 }, { "1.2.3.4", 1203 } };
    for (const auto& c : cases)
        EXPECT_EQ (VPlatform::getVersionNumber (c.text), c.number) << c.text;
}

TEST (VPlatform, SettingsFolderUnderMakerAndApplication)
{
    const auto folder = VPlatform::getSettingsFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getFileName(), "Klangorn");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Quellmoor");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(), VPlatform::getUserApplicationDataFolder());
    // The test main gives every process a private HOME: settings never land in the real one.
    EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}

TEST (VPlatform, DesktopFallsBackToHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto desktop = VPlatform::getDesktopFolder();
    EXPECT_TRUE (desktop.isDirectory());
    if (! home.getChildFile ("Desktop").isDirectory())
        EXPECT_EQ (desktop, home);
}

TEST (VPlatform, ResourceFolderOverrideAndBesideExecutable)
{
    klangorn::test::TempFolder temp;
    {
        ScopedEnv r ("KLANGORN_RESOURCE_DIR", temp.getFile().getFullPathName().toRawUTF8());
        EXPECT_EQ (VPlatform::getResourceFolder(), temp.getFile());
    }
    ScopedEnv r ("KLANGORN_RESOURCE_DIR", nullptr);
    EXPECT_EQ (VPlatform::getResourceFolder(),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Resource"));
}

// The build takes its Chinese face from the system's CJK fonts, so fontconfig has one to offer; a
// character no font holds gets no font rather than one that would draw boxes.
TEST (VPlatform, SystemFontForALanguageHoldsItsCharacters)
{
    const auto chinese = VPlatform::findSystemFontFile ("zh-cn", 0x4e2d);
    EXPECT_TRUE (chinese.existsAsFile()) << chinese.getFullPathName();
    EXPECT_TRUE (chinese.hasFileExtension ("ttc;otf;ttf")) << chinese.getFullPathName();
    EXPECT_EQ (VPlatform::findSystemFontFile ("zh-cn", 0x10fffd), juce::File());
}

// The faces of a family are the system's files of it; a family the system lacks has none.
TEST (VPlatform, FontFacesOfAFamilyAreItsFiles)
{
    const auto faces = VPlatform::findFontFaces ("DejaVu Sans");
    juce::StringArray names;
    for (const auto& face : faces)
    {
        EXPECT_TRUE (face.file.existsAsFile()) << face.file.getFullPathName();
        names.add (face.file.getFileName());
    }
    EXPECT_TRUE (names.contains ("DejaVuSans.ttf") && names.contains ("DejaVuSans-Bold.ttf")) << names.joinIntoString (" ");
    EXPECT_TRUE (VPlatform::findFontFaces ("No Such Family Anywhere").empty());
    EXPECT_TRUE (VPlatform::findFontFaces ({}).empty());
}

TEST (VMessageBox, HookReceivesBoxesFromAnyThread)
{
    struct Seen { int icon; juce::String title, text; };
    std::vector<Seen> seen;
    juce::CriticalSection lock;
    VMessageBox::setHook ([&] (int icon, const juce::String& title, const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        seen.push_back ({ icon, title, text });
        return title == "Ask";
    });

    std::thread worker ([] { VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, "Error", "from a worker"); });
    worker.join();
    EXPECT_TRUE (VMessageBox::showOkCancelBox ("Ask", "ok?"));
    EXPECT_FALSE (VMessageBox::showOkCancelBox ("Other", "ok?"));
    VMessageBox::setHook (nullptr);

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].icon, 2);
    EXPECT_EQ (seen[0].title, "Error");
    EXPECT_EQ (seen[0].text, "from a worker");
    EXPECT_EQ (seen[1].icon, VMessageBox::questionIcon);
}

// Every box tells the watchers: the first one up and the last one gone, once each, whether the
// question is asked through the box functions or a box of the program's own is counted.
TEST (VMessageBox, WatchersHearTheFirstBoxComeAndTheLastGo)
{
    struct Recorder : VMessageBox::Watcher
    {
        void boxesShownChanged (bool anyBoxUp) override { heard.push_back (anyBoxUp); }
        std::vector<bool> heard;
    } recorder;
    VMessageBox::addWatcher (&recorder);
    VMessageBox::addWatcher (&recorder);   // once only

    bool upWhileAsked = false;
    VMessageBox::setHook ([&] (int, const juce::String&, const juce::String&)
    {
        upWhileAsked = VMessageBox::isAnyBoxUp();
        return true;
    });
    EXPECT_TRUE (VMessageBox::showOkCancelBox ("Ask", "ok?"));
    VMessageBox::setHook (nullptr);
    EXPECT_TRUE (upWhileAsked);
    EXPECT_EQ (recorder.heard, (std::vector<bool> { true, false }));

    recorder.heard.clear();
    {
        VMessageBox::ShownBox first;
        {
            VMessageBox::ShownBox second;
            EXPECT_TRUE (VMessageBox::isAnyBoxUp());
        }
        EXPECT_TRUE (VMessageBox::isAnyBoxUp());
        EXPECT_EQ (recorder.heard, (std::vector<bool> { true }));
    }
    EXPECT_FALSE (VMessageBox::isAnyBoxUp());
    EXPECT_EQ (recorder.heard, (std::vector<bool> { true, false }));

    VMessageBox::removeWatcher (&recorder);
    recorder.heard.clear();
    {
        VMessageBox::ShownBox unheard;
    }
    EXPECT_TRUE (recorder.heard.empty());
}
