// Renders every dialog panel, the alert, the progress overlay over a busy editor, the about
// panel, the plug-ins page with its scan windows and messages, the preset bar's replace
// question, the raw import's box about an offset past the end of its file, the box of a take the
// audio device's loss ended and the framework's own file chooser window into PNG files, in the
// language of the environment (LANG) at the display scale given:
//   klangorn_shots dialogs --out FOLDER --scale 1|2
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "plugins/VVstPluginFormat.h"
#include "ui/commands/VProgramCommands.h"
#include "ui/dialogs/VAboutPanel.h"
#include "ui/dialogs/VAlertView.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/dialogs/VImportRawDataView.h"
#include "ui/dialogs/VNewFileView.h"
#include "ui/dialogs/VNormalizedView.h"
#include "ui/dialogs/VProgressView.h"
#include "ui/dialogs/VSampleTypeConversionView.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/preferences/VPluginListView.h"
#include "ui/preferences/VPluginScanWindows.h"
#include "ui/processor_editors/VAudioProcessorView.h"

#include "ShotToolSupport.h"

namespace
{
struct NoListener : VDialogResultListener
{
    void dialogResultReturned (const juce::String&, VDialogResults&) override {}
};

/** A stand-in for the editor under the overlay: a waveform on the editor's background. */
struct FakeEditor : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff232527));
        g.setColour (juce::Colour (0xff3fb6c9));
        const float mid = getHeight() * 0.5f;
        for (int x = 0; x < getWidth(); ++x)
        {
            const float a = (float) (std::abs (std::sin (x * 0.031)) * (0.3 + 0.6 * std::abs (std::sin (x * 0.004))));
            g.drawVerticalLine (x, mid - a * mid * 0.9f, mid + a * mid * 0.9f);
        }
    }
};

/** The plug-ins page with a few plug-ins and an excluded file, the scan's folder chooser and
    progress window, and its two messages. */
bool savePluginPageShots (const juce::File& out, float scale, const juce::String& suffix)
{
    bool ok = true;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new VVstPluginFormat());
    juce::KnownPluginList list;
    struct Row { const char* name; const char* maker; const char* category; const char* version; };
    for (const auto& row : { Row { "3 Band EQ", "DISTRHO", "EQ", "1.0" }, Row { "Ping Pong Pan", "DISTRHO", "", "1.0" },
                             Row { "Dragonfly Plate Reverb", "Michael Willis", "Reverb", "3.2.10" } })
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = row.name;
        d.manufacturerName = row.maker;
        d.category = row.category;
        d.version = row.version;
        d.pluginFormatName = "VST";
        d.fileOrIdentifier = juce::String ("/usr/lib/vst/") + row.name + ".so";
        list.addType (d);
    }
    list.addToBlacklist ("/home/user/.vst/Crash.so");

    VPluginListView page (formats, list, juce::File(), nullptr);
    page.setSize (450, 420);
    page.getTable().selectRow (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ok &= save (page, scale, out.getChildFile ("plugin-page-" + suffix));

    {
        VPluginScanWindows windows;
        juce::FileSearchPath folders ("/usr/lib/vst;/usr/lib/lxvst;/home/user/.vst");
        windows.chooseFolders (folders, [] (bool, const juce::FileSearchPath&) {});
        windows.getPathList().getListBox().selectRow (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        ok &= save (*windows.getChooserWindow(), scale, out.getChildFile ("plugin-folders-" + suffix));

        double progress = 0.45;
        windows.showProgress (TRANS ("Scanning for plug-ins..."), TRANS ("Searching for all possible plug-in files..."), progress);
        windows.setProgressText (TRANS ("Testing") + ":\n\n" + "/usr/lib/vst/PingPongPan-vst.so");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
        ok &= save (*windows.getProgressWindow(), scale, out.getChildFile ("plugin-progress-" + suffix));
    }

    juce::StringPairArray excludedNow (false), skipped (false);
    excludedNow.set ("/home/user/.vst/HangsOnOpen.so", "did not respond");
    excludedNow.set ("/home/user/.vst/Crash.so", "crashed");
    excludedNow.set ("/home/user/.vst/Throws.so", "threw an exception");
    skipped.set ("/usr/lib/vst/CrashedLastWeek.so", "crashed");
    page.showScanMessage (VPluginListView::getScanReport (excludedNow, skipped, { "/home/user/.vst/NotAPlugin.so" }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (auto* window = page.getScanMessageWindow())
    {
        ok &= save (*window, scale, out.getChildFile ("plugin-scan-message-" + suffix));
        delete window;
    }
    else
        ok = false;

    VMessageBox::showMessageBoxAsync (VMessageBox::infoIcon, TRANS ("Scan complete"),
                                      TRANS ("Note that the following files appeared to be plugin files, but failed to load correctly")
                                          + ":\n\n" + "NotAPlugin.so, lsp-plugins-vst2-1.2.5.so");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    if (auto* box = juce::Component::getCurrentlyModalComponent())
    {
        ok &= save (*box, scale, out.getChildFile ("plugin-scan-complete-" + suffix));
        box->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    else
        ok = false;
    return ok;
}

/** JUCE's own file chooser window, as the program's choices show it where there is no native one,
    on a folder of a few files of some hundred kilobytes, named in Latin, Chinese, kana and Hangul. */
bool saveFileChooserShot (const juce::File& out, float scale, const juce::String& suffix)
{
    const auto folder = juce::File::createTempFile ("chooser");
    folder.createDirectory();
    for (const auto& [name, bytes] : { std::pair<const char*, size_t> { "Interview.wav", 103321 },
                                       { "Interview take 2.wav", 1058201 }, { "voice.flac", 24100 },
                                       { "中文名字.wav", 52800 }, { "かなのうた.flac", 31020 },
                                       { "한국어노래.wav", 88200 } })
    {
        juce::MemoryBlock block (bytes, true);
        folder.getChildFile (juce::String::fromUTF8 (name)).replaceWithData (block.getData(), block.getSize());
    }
    folder.getChildFile ("Session A").createDirectory();

    bool ok;
    {
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder.getChildFile ("Interview.wav"), nullptr, nullptr);
        juce::FileChooserDialogBox box (TRANS ("Save As"), {}, browser, false,
                                        browser.findColour (juce::AlertWindow::backgroundColourId));
        box.setSize (600, 420);
        box.addToDesktop (0);
        box.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);   // the folder's scan
        ok = save (box, scale, out.getChildFile ("file-chooser-" + suffix));
    }
    folder.deleteRecursively();
    return ok;
}

/** The preset bar's question before a save replaces a preset: the box is modal, so it is shot from
    inside its loop and then cancelled. */
bool saveReplacePresetShot (const juce::File& out, float scale, const juce::String& suffix)
{
    bool ok = false;
    juce::Timer::callAfterDelay (300, [&]
    {
        if (auto* box = juce::Component::getCurrentlyModalComponent())
            ok = save (*box, scale, out.getChildFile ("preset-replace-" + suffix));
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    });
    VAudioProcessorView::askToReplacePreset (juce::File ("/home/user/.config/Quellmoor/Klangorn/ProcessorPresets/Amplification/Quieter.klfxpreset"));
    return ok;
}

/** Lets a box asked for come up, saves it and closes it; false when none came. */
bool saveModalBox (const juce::File& file, float scale)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    auto* box = juce::Component::getCurrentlyModalComponent();
    if (box == nullptr)
        return false;
    const bool ok = save (*box, scale, file);
    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return ok;
}

/** What the raw import's commands show when the offset leaves nothing to read: the box of the
    engine's error funnel, made by the commands on a file of 1000 bytes. */
bool saveRawImportRefusedShot (const juce::File& out, float scale, const juce::String& suffix)
{
    VProgramCommands::NoWindows host;
    VProgramCommands commands (shotUiContext(), host);

    const auto folder = juce::File::createTempFile ("raw");
    folder.createDirectory();
    const auto raw = folder.getChildFile ("Interview.pcm");
    juce::MemoryBlock bytes (1000, true);
    raw.replaceWithData (bytes.getData(), bytes.getSize());
    VDialogResults results;
    results.set (VDialogKeys::filePath, raw.getFullPathName());
    results.set (VDialogKeys::sampleRate, 44100);
    results.set (VDialogKeys::channels, 2);
    results.set (VDialogKeys::bitDepth, 16);
    results.set (VDialogKeys::offset, (juce::int64) 4096);
    commands.dialogResultReturned (VDialogIds::importRawData, results);
    const bool ok = saveModalBox (out.getChildFile ("raw-import-past-the-end-" + suffix), scale);
    folder.deleteRecursively();
    return ok;
}

/** The box a take ends with when the audio device goes away, as the engine's error funnel shows it. */
bool saveTakeEndedShot (const juce::File& out, float scale, const juce::String& suffix)
{
    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, VAudioEngine::describeTakeEndedByDeviceLoss ("Interview.wav"));
    return saveModalBox (out.getChildFile ("take-ended-by-device-loss-" + suffix), scale);
}

} // namespace

int saveDialogShots (const juce::File& out, float scale)
{
    const auto suffix = shotSuffix (scale);

    NoListener listener;
    VAudioFile wav ("");
    wav.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
    wav.setDisplayName ("Interview");
    VAudioFile mp3 ("");
    mp3.setInfo (VAudioFileInfo::make (codecMP3, formatMP3, 48000, 2, 0, 256000, 1));
    mp3.setDisplayName ("Podcast");

    bool ok = true;
    {
        VNewFileView panel (&listener);
        ok &= save (panel, scale, out.getChildFile ("newfile-" + suffix));
    }
    {
        VImportRawDataView panel (&listener, "/home/user/Recordings/field take 3.pcm");
        ok &= save (panel, scale, out.getChildFile ("importraw-" + suffix));
    }
    {
        VNormalizedView panel (&listener);
        ok &= save (panel, scale, out.getChildFile ("normalize-" + suffix));
    }
    {
        VSampleTypeConversionView panel (&listener, &wav);
        ok &= save (panel, scale, out.getChildFile ("convert-" + suffix));
    }
    {
        VExportFileView panel (&listener, &wav, shotUiContext().settings);
        ok &= save (panel, scale, out.getChildFile ("export-pcm-" + suffix));
    }
    {
        VAudioFile wav24 ("");
        wav24.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 48000, 2, 24));
        wav24.setDisplayName ("Interview 24 bit");
        VExportFileView panel (&listener, &wav24, shotUiContext().settings);
        ok &= save (panel, scale, out.getChildFile ("export-pcm24-" + suffix));
    }
    {
        VExportFileView panel (&listener, &mp3, shotUiContext().settings);
        ok &= save (panel, scale, out.getChildFile ("export-mp3-" + suffix));
    }
    {
        VAlertView panel;
        panel.getMessage().setText (TRANS ("Note that the following files appeared to be plugin files, but failed to load correctly")
                                    + ": /usr/lib/vst/broken-plugin.so");
        ok &= save (panel, scale, out.getChildFile ("alert-" + suffix));
    }
    {
        FakeEditor editor;
        editor.setSize (640, 260);
        VProgressView overlay (shotUiContext().engine, "Normalize");
        editor.addAndMakeVisible (overlay);
        overlay.setBounds (editor.getLocalBounds());
        overlay.setTargetArea ({ 0, 20, 640, 220 });
        overlay.setProgress (0.4, "Normalize");
        editor.addToDesktop (0);   // the bar takes the progress on its own timer while showing
        editor.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (900);   // the bar moves 0.08 per 100 ms
        ok &= save (editor, scale, out.getChildFile ("progress-" + suffix));
    }
    {
        VAboutPanel panel;
        panel.setSize (400, 260);
        ok &= save (panel, scale, out.getChildFile ("about-" + suffix));
    }
    ok &= savePluginPageShots (out, scale, suffix);
    ok &= saveReplacePresetShot (out, scale, suffix);
    ok &= saveRawImportRefusedShot (out, scale, suffix);
    ok &= saveTakeEndedShot (out, scale, suffix);
    ok &= saveFileChooserShot (out, scale, suffix);
    return ok ? 0 : 1;
}
