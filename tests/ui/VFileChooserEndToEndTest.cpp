// The two blocking file choices, answered in JUCE's own chooser window by xdotool through the X
// server, and the audio that keeps playing while such a chooser is open.
#include "DialogTestSupport.h"

#include "DocumentTestHelpers.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/dialogs/VImportRawDataView.h"

#include <thread>

using namespace klangorn::test;

namespace
{
/** Started before the chooser opens (its loop then runs on this thread): waits until the window
    with the title is shown, then types the full path into the file name box, which has the
    keyboard focus from the start, and confirms it with one Return. */
std::unique_ptr<juce::ChildProcess> answerChooser (const juce::String& title, const juce::File& file)
{
    const juce::String script =
        "xdotool search --sync --onlyvisible --name \"^$1\\$\" >/dev/null\n"
        "xdotool key ctrl+a type --delay 20 \"$2\"\n"
        "xdotool key Return\n";
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (juce::StringArray { "sh", "-c", script, "sh", title, file.getFullPathName() }))
        return nullptr;
    return process;
}

bool xdotoolAvailable()
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "sh", "-c", "command -v xdotool" }) && which.readAllProcessOutput().isNotEmpty();
}
} // namespace

TEST (VFileChooserEndToEnd, RawImportFileTypedIntoTheChooserReachesThePanel)
{
    ScopedDialogCleanup cleanup;
    ASSERT_TRUE (xdotoolAvailable());
    TempFolder folder;
    const auto sub = folder["field recordings"];
    ASSERT_TRUE (sub.createDirectory());
    const auto raw = sub.getChildFile ("take 7.pcm");
    ASSERT_TRUE (raw.replaceWithText ("0123456789abcdef"));
    VSettings::getInstance()->setValue (VSettingKeys::importRawDataFilePath, folder.getFile().getFullPathName());

    auto xdotool = answerChooser ("Import Raw Data File Path", raw);
    ASSERT_NE (xdotool, nullptr);
    RecordingResultListener listener;
    auto* panel = panelOf<VImportRawDataView> (
        VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::importRawData, &listener));
    ASSERT_NE (panel, nullptr) << "the chooser was not answered: " << xdotool->readAllProcessOutput();
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::importRawDataFilePath), sub.getFullPathName());

    click (panel->getOkButton());
    EXPECT_EQ (listener["FilePath"].toString(), raw.getFullPathName());
}

TEST (VFileChooserEndToEnd, SaveAsTypedIntoTheChooserBecomesTheOutputPath)
{
    ScopedDialogCleanup cleanup;
    ASSERT_TRUE (xdotoolAvailable());
    TempFolder folder;
    VSettings::getInstance()->setValue (VSettingKeys::saveAsPath, folder.getFile().getFullPathName());
    VAudioFile file ("");
    file.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
    file.setDisplayName ("Untitled");
    RecordingResultListener listener;
    auto owned = std::make_unique<VExportFileView> (&listener, &file, programUiContext().settings);
    auto* panel = owned.get();
    VDialogFactory::showDialogWindow (VDialogIds::exportFile, "Export File", std::move (owned));
    ASSERT_TRUE (pumpMessagesUntil ([panel] { return panel->isShowing(); }));

    const auto target = folder["mixdown final.wav"];
    auto xdotool = answerChooser ("Save As", target);
    ASSERT_NE (xdotool, nullptr);
    click (panel->getOkButton());   // the chooser's loop runs inside this click
    ASSERT_EQ (listener.calls(), 1) << xdotool->readAllProcessOutput();
    EXPECT_EQ (listener["OutputPathName"].toString(), target.getFullPathName());
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::saveAsPath), folder.getFile().getFullPathName());
}

TEST (VFileChooserEndToEnd, PlaybackLosesNoBlockWhileADialogAndItsChooserAreOpen)
{
    ScopedDialogCleanup cleanup;
    ASSERT_TRUE (xdotoolAvailable());
    ScopedEnv rates (VTestAudioDeviceType::environmentVariable, "44100");
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.bufferSizes = { 512 };
    options.captureCapacity = 8 * 44100;

    TempFolder folder;
    const int numFrames = 6 * 44100;
    const auto wav = folder["music.wav"];
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, numFrames, [] (int c, int i) { return (float) ((i * 7 + c * 53) % 255 - 127) / 256.0f; }));
    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    auto* document = engine->openFile (wav.getFullPathName());
    ASSERT_NE (document, nullptr);
    engine->setCurrentFile (document);
    ASSERT_TRUE (waitForActions (*document));

    // A dialog is open; the chooser of a second one blocks this thread until two seconds have
    // played.
    RecordingResultListener listener;
    ASSERT_NE (VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::normalize, &listener), nullptr);
    const auto raw = folder["noise.pcm"];
    ASSERT_TRUE (raw.replaceWithText ("0123"));
    device->clearCapturedOutput();
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([engine] { return engine->isPlaying(); }));
    std::unique_ptr<juce::ChildProcess> xdotool;
    std::thread answering ([&]
    {
        while (engine->isPlaying() && engine->getPlayPosition() < 2 * 44100)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        xdotool = answerChooser ("Import Raw Data File Path", raw);
    });
    EXPECT_NE (VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::importRawData, &listener), nullptr);
    answering.join();
    ASSERT_NE (xdotool, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([engine] { return ! engine->isPlaying(); })) << "played to the end";
    // The device keeps a block only once the callback that played it has returned, and playback
    // ends inside that callback: one more block run means the last one is kept.
    const auto blocksAtEnd = device->getNumBlocksRun();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getNumBlocksRun() > blocksAtEnd; }));

    // Every block the device ran carried the document's next frames: nothing was skipped or silent.
    const auto captured = device->getCapturedOutput();
    const auto expected = decodeWav (wav);
    int start = 0;
    while (start < captured.getNumSamples() && captured.getSample (0, start) == 0.0f && captured.getSample (1, start) == 0.0f)
        ++start;   // blocks before the start was prepared
    ASSERT_GE (captured.getNumSamples() - start, numFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            ASSERT_EQ (captured.getSample (c, start + i), expected.getSample (c, i)) << "channel " << c << " frame " << i;
    options = {};
}
