// Renders the batch window's view (idle with jobs, running under its overlay, and with fourteen
// open files), the boxes a cancelled batch and a batch with a failed plug-in end with, the box of a
// Go refused for a plug-in that is gone, the question of a quit while a batch runs, and the batch
// export settings (new, and an MP3 job's reopened) into PNG files, in the language of the
// environment (LANG) at the scale given:
//   klangorn_shots batch --out FOLDER --scale 1|2
#include "batch/VProcessorBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VQuitSequence.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBoxWindow.h"
#include "platform/VPlatform.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/batch/VBatchExportFileView.h"
#include "ui/batch/VBatchView.h"
#include "ui/dialogs/VFileChoice.h"

#include "ShotToolSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct NoListener : VDialogResultListener
{
    void dialogResultReturned (const juce::String&, VDialogResults&) override {}
};

/** Offers two processors without the program's menu model. */
struct ShotHost : VBatchView::Host
{
    juce::Component* openDialog (const juce::String&, VDialogResultListener*) override { return nullptr; }
    void addProcessorItems (juce::PopupMenu& menu) override { menu.addItem (1000, "Equalizer"); }
    juce::String getProcessorForMenuId (int, std::unique_ptr<juce::PluginDescription>&) override
    {
        return juce::String (VAudioProcessorFactory::identifierPrefix) + "Equalizer";
    }
};

/** Writes a short silent mono WAV. */
bool writeSilence (const juce::File& file)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> silence (1, 441);
    silence.clear();
    return writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
}
} // namespace

int saveBatchShots (const juce::File& out, float scale)
{
    const auto suffix = shotSuffix (scale);
    bool ok = true;
    {
        VBatchView view (std::make_unique<ShotHost>(), shotUiContext().engine, shotUiContext().processorFactory,
                         shotUiContext().processorOpener);
        view.addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
        view.addJob (VBatchJob::processorKind, 1000);
        view.addJob (VBatchJob::exportKind, VBatchView::exportEntry);
        view.getTable().selectRow (1);
        ok &= save (view, scale, out.getChildFile ("batch-idle-" + suffix));
        view.getOverlay().setVisible (true);
        ok &= save (view, scale, out.getChildFile ("batch-running-" + suffix));
    }
    {
        // Fourteen open files: their names wrap at the table's text size and scroll.
        auto& engine = shotUiContext().engine;
        const auto media = juce::File::createTempFile ("batch-shot-media");
        media.createDirectory();
        juce::Array<VAudioFile*> files;
        for (int i = 1; i <= 14; ++i)
        {
            const auto wav = media.getChildFile ("take-" + juce::String (i).paddedLeft ('0', 2) + ".wav");
            if (writeSilence (wav))
                if (auto* file = engine.openFile (wav.getFullPathName()))
                    files.add (file);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        {
            VBatchView view (std::make_unique<ShotHost>(), engine, shotUiContext().processorFactory, shotUiContext().processorOpener);
            view.addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
            view.addJob (VBatchJob::exportKind, VBatchView::exportEntry);
            ok &= files.size() == 14 && save (view, scale, out.getChildFile ("batch-files-" + suffix));
        }
        for (auto* file : files)
            engine.closeFile (file, VAudioEngineObserver::closeWithoutSaving);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        media.deleteRecursively();
    }
    {
        // The box a cancelled batch ends with, as the message box shows it.
        VBatchEngine::Summary summary;
        summary.cancelled = true;
        summary.completed = { "take 1.wav", "take 2.wav" };
        summary.interrupted = { "long take.wav" };
        summary.notStarted = { "take 3.wav" };
        summary.written = { "/home/user/Desktop/Klangorn Batch Output/take 1.wav",
                            "/home/user/Desktop/Klangorn Batch Output/take 2.wav" };
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            TRANS ("Batch"), VBatchView::describeSummary (summary), TRANS ("OK"), {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
        ok &= save (*box, scale, out.getChildFile ("batch-cancelled-" + suffix));
    }
    {
        // A plug-in that failed to load on both files: its files failed, only the exports before it were written.
        VProcessorBatchJob job;
        job.processorName = "Room Reverb";
        VBatchEngine::Summary summary;
        const auto reason = TRANS ("the plug-in did not load (REASON).").replace ("REASON", "no VST entry point in /home/user/.vst/RoomReverb.so");
        summary.failed = { VBatchEngine::describeFailure ("take 1.wav", job, reason), VBatchEngine::describeFailure ("take 2.wav", job, reason) };
        summary.written = { "/home/user/Desktop/Klangorn Batch Output/take 1_eq.wav",
                            "/home/user/Desktop/Klangorn Batch Output/take 2_eq.wav" };
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            TRANS ("Batch"), VBatchView::describeSummary (summary), TRANS ("OK"), {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
        ok &= save (*box, scale, out.getChildFile ("batch-failed-" + suffix));
    }
    {
        // Go with a job whose plug-in file was removed: nothing starts and the box names it.
        juce::PluginDescription gone;
        gone.name = "Room Reverb";
        gone.fileOrIdentifier = "/home/user/.vst/RoomReverb.so";
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            TRANS ("Batch"), VBatchView::describeRefusal ({ shotUiContext().processorFactory.describeUnavailablePlugin (gone) }), TRANS ("OK"), {}, {},
            juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        ok &= save (*box, scale, out.getChildFile ("batch-refused-" + suffix));
    }
    {
        // Choose given a file for the folder: the box that asks for a folder (the plug-in folders'
        // Add and change... show the same).
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            VPlatform::makerName, VFileChoice::describeNotAFolder (juce::File ("/home/user/Music/take 1.wav")), TRANS ("OK"), {}, {},
            juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        ok &= save (*box, scale, out.getChildFile ("batch-not-a-folder-" + suffix));
    }
    {
        // Quitting while a batch runs: the question before anything closes.
        VMessageBoxWindow box (VPlatform::makerName, VQuitSequence::getRunningWorkQuestion(), juce::MessageBoxIconType::QuestionIcon,
                               { { VQuitSequence::getStopAndQuitText(), 1, juce::KeyPress (juce::KeyPress::returnKey), {} },
                                 { TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey), {} } });
        ok &= save (box, scale, out.getChildFile ("batch-quit-question-" + suffix));
    }
    {
        // A fixed folder, as in the dialog shots: the run's private home is a temporary folder.
        VSettings::getInstance()->setValue ("Save As Path", "/home/user/Music");
        NoListener listener;
        VBatchExportFileView panel (&listener, shotUiContext());
        ok &= save (panel, scale, out.getChildFile ("batch-export-" + suffix));

        // An MP3 job's settings opened again show its bit rate as the list names it.
        VBatchExportFileView reopened (&listener, shotUiContext());
        juce::HashMap<juce::String, juce::var> values;
        for (const auto& [key, value] : { std::pair { VDialogKeys::codec, (int) codecMP3 }, std::pair { VDialogKeys::format, (int) formatMP3 },
                                          std::pair { VDialogKeys::sampleRate, 44100 }, std::pair { VDialogKeys::channels, 2 },
                                          std::pair { VDialogKeys::quality, 3 }, std::pair { VDialogKeys::vbr, 0 },
                                          std::pair { VDialogKeys::bitRate, 192000 } })
            values.set (key, value);
        reopened.restoreFromValues (values);
        ok &= save (reopened, scale, out.getChildFile ("batch-export-mp3-" + suffix));
    }
    return ok ? 0 : 1;
}
