// cmake --install into a scratch prefix: the program, its resource folder, the desktop entry and
// the icon land where Linux desktops look, and the installed program finds its resources.
#include "KlangornProcess.h"
#include "UiTestSupport.h"
#include "XvfbDisplay.h"

using namespace klangorn::test;

TEST (KlangornInstall, InstalledProgramFindsItsResourcesAndTheDesktopEntryNamesTheAudioTypes)
{
    const auto build = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    ASSERT_TRUE (build.getChildFile ("CMakeCache.txt").existsAsFile());
    TempFolder prefix;

    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { "cmake", "--install", build.getFullPathName(), "--prefix",
                                                    prefix.getFile().getFullPathName() }));
    const auto log = install.readAllProcessOutput();
    ASSERT_TRUE (install.waitForProcessToFinish (120000));
    ASSERT_EQ (install.getExitCode(), 0u) << log;

    const auto program = prefix["bin/Klangorn"];
    EXPECT_TRUE (program.existsAsFile());
    EXPECT_TRUE (prefix["share/klangorn/Resource/256.png"].existsAsFile());
    EXPECT_TRUE (prefix["share/klangorn/Resource/localizedString_cn.txt"].existsAsFile());
    EXPECT_TRUE (prefix["share/icons/hicolor/256x256/apps/klangorn.png"].existsAsFile());

    const auto entry = prefix["share/applications/klangorn.desktop"].loadFileAsString();
    EXPECT_TRUE (entry.contains ("Exec=Klangorn %F"));
    EXPECT_TRUE (entry.contains ("Icon=klangorn"));
    for (auto type : { "audio/wav", "audio/x-aiff", "audio/flac", "audio/ogg", "audio/mpeg", "audio/x-ms-wma" })
        EXPECT_TRUE (entry.contains (juce::String (type) + ";")) << type;

    // Started from the prefix without any hint, it finds the installed resources: icon buttons,
    // no alert about a missing folder.
    XvfbDisplay display;
    ASSERT_TRUE (display.getName().isNotEmpty());
    ScopedEnv displayName ("DISPLAY", display.getName());
    ScopedEnv resources ("KLANGORN_RESOURCE_DIR", nullptr);
    ScopedEnv quit ("KLANGORN_AUTOQUIT_MS", "1500");
    ScopedEnv report ("KLANGORN_UI_REPORT", "1");
    ScopedEnv device ("KLANGORN_TEST_AUDIO_DEVICE", "1");
    // The 32-bit build's program runs through the emulator, like the tests themselves.
    juce::StringArray command { program.getFullPathName() };
    if (const auto emulator = KlangornProcess::emulatorPath(); emulator.isNotEmpty())
        command.insert (0, emulator);
    juce::ChildProcess klangorn;
    ASSERT_TRUE (klangorn.start (command, juce::ChildProcess::wantStdOut));
    const auto output = klangorn.readAllProcessOutput();
    ASSERT_TRUE (klangorn.waitForProcessToFinish (60000));
    EXPECT_EQ (klangorn.getExitCode(), 0u) << output;
    EXPECT_NE (output.indexOf ("title-bar button: icon"), -1) << output;
    EXPECT_EQ (output.indexOf ("top-level: alert"), -1) << output;

    // Pointed at a folder that holds only the translation table, in Chinese, with the installed
    // folder lacking the face too: icons come from the installed folder, the face from the
    // system's CJK font, and one log line names what is missing.
    TempFolder partial;
    ASSERT_TRUE (prefix["share/klangorn/Resource/localizedString_cn.txt"].copyFileTo (partial["localizedString_cn.txt"]));
    ASSERT_TRUE (prefix["share/klangorn/Resource/SourceHanSansCN-Regular.otf"].deleteFile());
    ScopedEnv partialResources ("KLANGORN_RESOURCE_DIR", partial.getFile().getFullPathName());
    ScopedEnv chinese ("LANG", "zh_CN.UTF-8");
    ScopedEnv all ("LC_ALL", nullptr);
    ScopedEnv messages ("LC_MESSAGES", nullptr);
    juce::ChildProcess partialRun;
    ASSERT_TRUE (partialRun.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto partialOutput = partialRun.readAllProcessOutput();
    ASSERT_TRUE (partialRun.waitForProcessToFinish (60000));
    EXPECT_EQ (partialRun.getExitCode(), 0u) << partialOutput;
    EXPECT_NE (partialOutput.indexOf ("title-bar button: icon"), -1) << partialOutput;
    EXPECT_EQ (partialOutput.indexOf ("title-bar button: text"), -1) << partialOutput;
    EXPECT_NE (partialOutput.indexOf ("typeface: Noto Sans CJK"), -1) << partialOutput;
    juce::StringArray reports;
    for (const auto& line : juce::StringArray::fromLines (partialOutput))
        if (line.contains ("Resource folder " + partial.getFile().getFullPathName() + " lacks"))
            reports.add (line);
    ASSERT_EQ (reports.size(), 1) << partialOutput;
    for (auto* piece : { "SourceHanSansCN-Regular.otf", "icons", "256.png", "NotoSansCJK",
                         "share/klangorn/Resource" })
        EXPECT_TRUE (reports[0].contains (piece)) << piece << ": " << reports[0];
    EXPECT_FALSE (reports[0].contains ("localizedString_cn.txt")) << reports[0];
}
