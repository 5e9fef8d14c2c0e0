#include "VFileQuestions.h"

#include "app/VEditorAndMeterComposite.h"
#include "app/VFloatingWindows.h"
#include "app/VSaveAsFlow.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "ui/dialogs/VProgressView.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
constexpr juce::uint32 alertTextColour = VPalette::buttonText;
constexpr juce::uint32 alertButtonColour = VPalette::button;
} // namespace

VFileQuestions::VFileQuestions (VUiContext& contextToUse, VMainView& mainViewToUse, VFloatingWindows& windows)
    : context (contextToUse), engine (&contextToUse.engine), mainView (mainViewToUse), floatingWindows (windows),
      saveAlertWindow (VPlatform::applicationName, {}, juce::MessageBoxIconType::NoIcon)
{
    saveAsFlow = std::make_unique<VSaveAsFlow> (*engine, context.settings, [this] (juce::Component& window)
                                                { floatingWindows.registerFloatingWindow (&window, VFloatingWindows::WindowKind::dialog); });
    saveAsFlow->onFinished = [this] (VAudioFile* file, bool saved)
    {
        if (onSaveAsFinished)
            onSaveAsFinished (file, saved);
    };

    saveAlertWindow.setComponentID (saveAlertId);
    saveAlertWindow.addButton (TRANS ("Cancel"), cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    saveAlertWindow.addButton (TRANS ("No"), closeWithoutSaving);
    saveAlertWindow.addButton (TRANS ("No to All"), closeAllWithoutSaving);
    saveAlertWindow.addButton (TRANS ("Yes"), saveAndClose);
    saveAlertWindow.addButton (TRANS ("Yes to All"), saveAll);
    for (int i = 0; i < saveAlertWindow.getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::TextButton*> (saveAlertWindow.getChildComponent (i)))
        {
            button->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (alertTextColour));
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (alertButtonColour));
        }

    engine->addObserver (this);
    VMessageBox::addWatcher (this);
}

VFileQuestions::~VFileQuestions()
{
    VMessageBox::removeWatcher (this);
    engine->removeObserver (this);
    if (auto* file = std::exchange (questionFile, nullptr))
    {
        saveAlertWindow.exitModalState (noAnswer);
        if (context.engine.isOpen (file))
            engine->closeFile (file, cancel);
    }

    for (int i = 0; i < saveAlertWindow.getNumChildComponents(); ++i)
        saveAlertWindow.getChildComponent (i)->setLookAndFeel (nullptr);
    progressView.reset();
    saveAsFlow.reset();
}


VMainView::EditorAndMeterComposite& VFileQuestions::composite() const
{
    return mainView.getEditorAndMeter();
}

void VFileQuestions::audioEngineFileLoaded (VAudioFile* file)
{
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    floatingWindows.closeProcessorWindows (true);
    updateLevelMeterChannels (file->getInfo().numChannels, false);
}

void VFileQuestions::audioEngineFileStatusChanged (VAudioFile* file)
{
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    // A failed load runs nothing more and read no format to fit the meter to (its zero channels
    // are no layout): its document is about to close.
    if (file->getStatus() == statusLoadFailed)
    {
        removeProgress();
        return;
    }
    if (file->getStatus() == statusReady)
        removeProgress();
    else
        showOrUpdateProgress (*file);
    updateLevelMeterChannels (file->getInfo().numChannels, false);
}

void VFileQuestions::audioEngineSaveAsRequested (VAudioFile* file)
{
    saveAsFlow->start (file);
}

void VFileQuestions::audioEngineActionFinished (VAudioFile* file)
{
    saveAsFlow->actionFinished (file);
}

void VFileQuestions::audioEngineFilesChanged()
{
    // The document of the open question has closed: the question goes with it.
    if (questionFile != nullptr && ! context.engine.isOpen (questionFile))
    {
        if (saveAlertWindow.isCurrentlyModal())
            saveAlertWindow.exitModalState (noAnswer);
        else
            questionFile = nullptr;   // it was still waiting for a box
    }
    saveAsFlow->filesChanged();
}

VFileQuestions::CloseAnswer VFileQuestions::audioEngineFileModifiedAlert (VAudioFile* file)
{
    if (file == nullptr || questionFile != nullptr)
        return noAnswer;
    questionFile = file;
    showSaveQuestion();
    return answerLater;
}

void VFileQuestions::boxesShownChanged (bool anyBoxUp)
{
    if (anyBoxUp || questionFile == nullptr || saveAlertWindow.isCurrentlyModal())
        return;
    // After the closed box's own callback: a box waiting behind it comes up first, and the
    // question waits for that one too.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<VFileQuestions> (this)]
                                     {
                                         if (safe != nullptr && safe->questionFile != nullptr && ! safe->saveAlertWindow.isCurrentlyModal())
                                             safe->showSaveQuestion();
                                     });
}

void VFileQuestions::showSaveQuestion()
{
    // A box up is answered first: two modal windows at once end up stacked the wrong way round
    // on X11 whenever the framework brings them to the front (see VModalWindowOrder), and the box
    // would be hidden under the question that refuses the clicks while the box is up. A box still
    // on its way (the failure of a save that has just ended) comes first too.
    if (VMessageBox::isAnyBoxUp() || VMessageBox::isAnyBoxComing())
        return;
    auto* file = questionFile;
    saveAlertWindow.showMessage (file->getFileName (false) + TRANS (" has been modified. Do you want to save the changes?"));

    questionShown = std::make_unique<VMessageBox::ShownBox>();

    const auto screen = mainView.getScreenBounds();
    saveAlertWindow.setTopLeftPosition (screen.getX() + (mainView.getWidth() - saveAlertWindow.getWidth()) / 2,
                                        screen.getY() + (mainView.getHeight() - saveAlertWindow.getHeight()) / 2);
    // The box went on the desktop with the view, and windows made since cover it. A window manager
    // raises a box it maps; without one only a new native window starts on top, so it gets one.
    if (auto* peer = saveAlertWindow.getPeer())
    {
        const auto styleFlags = peer->getStyleFlags();
        saveAlertWindow.removeFromDesktop();
        saveAlertWindow.addToDesktop (styleFlags);
    }
    // Modal for input, not a loop of its own: the engine hears the answer when a button ends it.
    saveAlertWindow.enterModalState (true, juce::ModalCallbackFunction::create (
                                               [safe = juce::WeakReference<VFileQuestions> (this)] (int answer)
                                               {
                                                   if (safe != nullptr)
                                                       safe->saveQuestionAnswered (answer);
                                               }));
}

void VFileQuestions::saveQuestionAnswered (int answer)
{
    auto* file = std::exchange (questionFile, nullptr);
    saveAlertWindow.setVisible (false);
    questionShown.reset();
    if (! context.engine.isOpen (file))
        return;

    // Closed by other means than its buttons: as Escape does, the document stays open.
    const auto closeAnswer = answer == noAnswer ? cancel : (CloseAnswer) answer;
    const bool saving = closeAnswer == saveAndClose || closeAnswer == saveAll;
    saveWithoutPath = saving && ! file->hasUsablePath() ? file : nullptr;
    engine->closeFile (file, closeAnswer);
}

VAudioFile* VFileQuestions::takeSaveWithoutPath()
{
    auto* file = std::exchange (saveWithoutPath, nullptr);
    return context.engine.isOpen (file) ? file : nullptr;
}

void VFileQuestions::audioEnginePlaybackStateChanged()
{
    composite().setMeterRunning (engine->isPlaying());
}

void VFileQuestions::audioEngineRecordStateChanged()
{
    composite().setMeterMeasuresInput (engine->isRecording());
    composite().setMeterRunning (engine->isRecording());
}

void VFileQuestions::audioEngineCurrentFileChanged()
{
    auto* file = engine->getCurrentFile();
    if (file == nullptr)
    {
        // Processor windows work on the current file: when it goes, they close too, and so does
        // the progress of whatever it was running.
        floatingWindows.closeProcessorWindows (true);
        removeProgress();
        return;
    }
    if (file->getStatus() == statusLoadFailed)
    {
        removeProgress();
    }
    else if (file->getStatus() == statusReady)
    {
        removeProgress();
        floatingWindows.closeProcessorWindows (true);
        updateLevelMeterChannels (file->getInfo().numChannels, true);
    }
    else
    {
        showOrUpdateProgress (*file);
    }
}

void VFileQuestions::showOrUpdateProgress (VAudioFile& file)
{
    if (progressView == nullptr)
    {
        progressView = std::make_unique<VProgressView> (context.engine, file.getCurrentJobName());
        mainView.addAndMakeVisible (*progressView);
        const auto editorArea = composite().getBounds();
        progressView->setBounds (editorArea.getX(), editorArea.getY(), editorArea.getWidth(), mainView.getHeight());
        const auto waveform = composite().getWaveformBounds();
        const int editorHeight = composite().getHeight();
        const int top = juce::jmin (waveform.getY(), editorHeight);
        progressView->setTargetArea ({ waveform.getX(), top, waveform.getWidth(), editorHeight - top });
    }
    progressView->toFront (false);
    progressView->setProgress (file.getProgress(), file.getCurrentJobName());
}

void VFileQuestions::removeProgress()
{
    progressView.reset();
}

void VFileQuestions::updateLevelMeterChannels (int numChannels, bool reset)
{
    if (! composite().hasLevelMeterView())
        return;
    if (! composite().setMeterChannels (numChannels, reset))
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                          TRANS ("Level meter is not compatible with the current file/device channel settings"));
}

