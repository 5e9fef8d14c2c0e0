#pragma once

#include "app/VMainView.h"
#include "document/engine/VAudioEngineObserver.h"
#include "platform/VMessageBox.h"
#include "platform/VMessageBoxWindow.h"
#include "platform/VModalWindowOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VFloatingWindows;
class VProgressView;
class VSaveAsFlow;

/** What the main view shows as the engine reports on its files: the save question when a modified
    file closes (an alert modal for input, answered later, never a loop of its own), the export
    dialog of a save without a path (VSaveAsFlow), the progress overlay over the editor while the
    current file is busy, and the level meter fitted to the current file's channels and running
    while the engine plays or records. A new or newly loaded current file closes the processor
    windows. The save question waits while a box is up or on its way (a save refused or failed
    just before): the box is answered first. The main view's engine observer; the main view owns
    it. Message thread only. */
class VFileQuestions : public VAudioEngineObserver,
                      private VMessageBox::Watcher
{
public:
    /** Shows the question and the overlay over the main view, whose editor-and-meter composite it
        asks once the view is built; registers with the context's engine at once, as the first of
        the main view's observers. */
    VFileQuestions (VUiContext& context, VMainView& mainView, VFloatingWindows& floatingWindows);
    /** Hears nothing more of the engine, then cancels a question still open, so that the close
        waiting for it ends. */
    ~VFileQuestions() override;

    static constexpr const char* saveAlertId = "SaveAlertWindow";

    /** Told when an export dialog opened for a save without a path has ended for its document:
        saved true once the save has completed, false when the dialog was cancelled, the document
        closed or the save failed. The quit sequence goes on or ends with it. */
    std::function<void (VAudioFile*, bool saved)> onSaveAsFinished;

    /** The document of the last save question answered with a save although it has no path to
        save to (the engine cancels that close and asks for the export dialog instead), once;
        null otherwise. */
    VAudioFile* takeSaveWithoutPath();

    /** The save question: the alert window, modal for input while it is up; the pressed button's
        answer goes to the engine (closeFile) then, and the message loop runs on meanwhile. */
    juce::AlertWindow& getSaveAlertWindow() noexcept { return saveAlertWindow; }

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineSaveAsRequested (VAudioFile*) override;
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile*) override;
    void audioEngineActionFinished (VAudioFile*) override;
    void audioEnginePlaybackStateChanged() override;
    void audioEngineRecordStateChanged() override;
    void audioEngineCurrentFileChanged() override;
    void audioEngineFilesChanged() override;

private:
    /** Puts the question about questionFile up, unless a box is up or coming: then
        boxesShownChanged does once the last box has gone. */
    void showSaveQuestion();
    void boxesShownChanged (bool anyBoxUp) override;
    void saveQuestionAnswered (int answer);
    void showOrUpdateProgress (VAudioFile&);
    void removeProgress();
    void updateLevelMeterChannels (int numChannels, bool reset);
    VMainView::EditorAndMeterComposite& composite() const;

    VUiContext& context;
    VAudioEngine* engine;
    VMainView& mainView;
    VFloatingWindows& floatingWindows;
    /** Breaks a long file name inside it, and keeps the modal windows in their order. */
    VModalWindowOrder::KeptInOrder<VMessageBoxWindow> saveAlertWindow;
    std::unique_ptr<VProgressView> progressView;
    std::unique_ptr<VSaveAsFlow> saveAsFlow;
    VAudioFile* saveWithoutPath = nullptr;
    /** The document the open (or waiting) save question is about, or null. */
    VAudioFile* questionFile = nullptr;
    /** Counts the save question among the boxes while it is up. */
    std::unique_ptr<VMessageBox::ShownBox> questionShown;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VFileQuestions)
    JUCE_DECLARE_NON_COPYABLE (VFileQuestions)
};
