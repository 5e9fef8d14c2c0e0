#pragma once

#include "app/VMainMenu.h"
#include "document/engine/VAudioEngineObserver.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/commands/VUiContext.h"
#include "ui/dialogs/VDialogResultListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class VAudioEngine;
class VAudioFile;
class VMainCommands;
class VSaveAsFlow;
namespace VMainDialogs
{
struct NewFile;
struct ImportRawData;
struct ExportFile;
struct SampleTypeConvert;
struct Normalize;
} // namespace VMainDialogs
struct VMainCommand;
class VProgressView;
class VTabbedView;

/** The main window's content and the hub of the interface: the side panels, the transport bar and
    the waveform editor with its level meter in two resizable columns; the target of every command;
    the receiver of dialog results and engine notices (the save question, the export dialog of a
    save without a path, the progress overlay); and the keeper of the floating windows (processor
    editors and dialogs), which float above the main window while this program is in front.
    Message thread only. */
class VMainView : public juce::Component,
                  public juce::ApplicationCommandTarget,
                  public VAudioEngineObserver,
                  public juce::ComponentListener,
                  public juce::Timer,
                  public juce::ChangeListener,
                  public juce::ChangeBroadcaster,
                  public VMainMenu::MainViewHost,
                  public VMainMenu::TimeUnitListener
{
public:
    explicit VMainView (VUiContext& context);
    ~VMainView() override;

    static constexpr const char* componentName = "VMainView";
    static constexpr const char* saveAlertId = "SaveAlertWindow";
    static constexpr int floatingWindowTimerMs = 600;

    /** The waveform editor with the level meter at its right. */
    class EditorAndMeterComposite;
    EditorAndMeterComposite& getEditorAndMeter() noexcept { return *editorAndMeter; }

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Commands (VCommandIds): names, keys, enabling and ticks from the engine's state.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineSaveAsRequested (VAudioFile*) override;
    int audioEngineFileModifiedAlert (VAudioFile*) override;
    void audioEngineActionFinished (VAudioFile*) override;
    void audioEnginePlaybackStateChanged() override;
    void audioEngineRecordStateChanged() override;
    void audioEngineCurrentFileChanged() override;
    void audioEngineFilesChanged() override;

    /** Told when an export dialog opened for a save without a path has ended for its document:
        saved true once the save has completed, false when the dialog was cancelled, the document
        closed or the save failed. The application resumes or abandons a quit with it. */
    std::function<void (VAudioFile*, bool saved)> onSaveAsFinished;

    /** The document of the last save question answered with a save although it has no path to
        save to (the engine cancels that close and asks for the export dialog instead), once;
        null otherwise. */
    VAudioFile* takeSaveWithoutPath();

    /** The save question: the alert window, modal for input while it is up; the pressed button's
        answer goes to the engine (closeFile) then, and the message loop runs on meanwhile. */
    juce::AlertWindow& getSaveAlertWindow() noexcept { return saveAlertWindow; }

    //==============================================================================
    // Floating windows, one per component ID.
    bool isWindowShowing (const juce::String& identifier) const;
    /** Opens a dialog unless one with the identifier is showing; the window, or null. */
    juce::Component* openDialog (const juce::String& identifier, VDialogResultListener* listener);
    /** Opens the batch window unless it is showing; the window, or null. */
    juce::Component* openBatchWindow();
    /** Opens the editor window of a processor on the current file (one effect at a time; analysers
        beside it). A processor passed in is released when nothing opens. */
    void openProcessor (const juce::String& identifier, VAudioProcessor::Ptr processor,
                        VProcessorBatchJob* batchJob) override;
    /** Closes the processor windows (analysers only when asked) and takes their processors out of
        the playback chain. */
    void closeProcessorWindows (bool includeAnalysers);
    int getNumFloatingWindows() const;
    juce::Component* getFloatingWindow (int index) const;

    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    void setTimeUnit (int unit);
    void setAmplitudeUnit (int unit);
    void stepSpectralResolution (bool up) override;
    void timeUnitChanged (int unit) override { setTimeUnit (unit); }

    /** The placement of a new floating window over this view, in screen pixels, wholly on the screen. */
    juce::Point<int> getFloatingWindowPosition (const juce::Component& window) const;

    /** The component names of the four parts, for tests and the layout keys. */
    juce::Component* getFileTabs() const noexcept;
    juce::Component* getPanelTabs() const noexcept;
    juce::Component* getTransportArea() const noexcept { return transportArea.get(); }
    juce::Component* getProgressView() const noexcept;

    /** Proportions of the two columns and of the parts in each column, as the user left them. */
    struct Layout
    {
        float leftColumn = 0.26f, rightColumn = 0.74f;
        float left[2] { 0.415f, 0.585f };
        float right[2] { 0.8f, 0.2f };
    };
    Layout getLayout() const;
    /** Moves the borders between the four parts with the mouse; keeps their proportions. */
    VResizableBorderManager& getBorderManager() noexcept { return *borderManager; }

private:

    std::vector<VMainCommand> makeCommandTable();
    /** Opens the dialog with a listener that hands its results, read into Result, to onResult. */
    template <typename Result>
    void openDialog (const char* identifier, std::function<void (const Result&)> onResult);
    void createNewFile (const VMainDialogs::NewFile&);
    void importRawFile (const VMainDialogs::ImportRawData&);
    void exportCurrentFile (const VMainDialogs::ExportFile&);
    void convertCurrentFile (const VMainDialogs::SampleTypeConvert&);
    void normalizeCurrentFile (const VMainDialogs::Normalize&);
    void saveQuestionAnswered (int answer);
    void showOpenFileChooser();
    void showAboutPanel();
    void openManual();
    void runSelfTests (const juce::String& name);
    void toggleSetting (const char* key, const char* clearedWhenOn);
    void showOrUpdateProgress (VAudioFile&);
    void removeProgress();
    void updateLevelMeterChannels (int numChannels, bool reset);
    void setFloatingWindowsOnTop (bool onTop);
    /** Floating windows stay on top unless another program's window is in front. */
    static bool floatingWindowsBelongOnTop();
    void showFloatingWindow (juce::Component& window);
    /** What a floating window is: an effect's window closes when another effect opens, an
        analyser's stays beside it. */
    enum class WindowKind
    {
        effect,
        analyser,
        dialog,
        batch
    };
    /** Follows a dialog, which the modal stack owns, until it goes. */
    void registerFloatingWindow (juce::Component* window, WindowKind kind);
    /** Owns the window (and keeps the processor, of a processor window, in the playback chain)
        until releaseFloatingWindow lets it go. */
    void ownFloatingWindow (std::unique_ptr<juce::Component> window, WindowKind kind, VAudioProcessor::Ptr processor = nullptr);
    /** The window's close hook: the window goes on a later message, never inside its own call. */
    std::function<void()> releaseLater (juce::Component& window);
    /** Deletes an owned window and takes its processor out of the chain. */
    void releaseFloatingWindow (juce::Component* window);
    struct FloatingWindow;
    void releaseEntry (FloatingWindow& entry);
    void bindBorders();
    bool isReady() const;

    VUiContext& context;
    VAudioEngine* engine = nullptr;
    juce::AlertWindow saveAlertWindow;
    std::unique_ptr<VTabbedView> fileTabs, panelTabs;
    std::unique_ptr<juce::Component> transportArea;
    std::unique_ptr<EditorAndMeterComposite> editorAndMeter;
    std::unique_ptr<VProgressView> progressView;
    std::unique_ptr<juce::Component> aboutPanel;
    std::unique_ptr<juce::UnitTestRunner> testRunner;
    std::unique_ptr<VMainCommands> commandTable;
    std::unique_ptr<VSaveAsFlow> saveAsFlow;
    std::map<juce::String, std::unique_ptr<VDialogResultListener>> dialogListeners;
    /** The preferences' pages apply their settings themselves. */
    struct NoResults : VDialogResultListener
    {
        void dialogResultReturned (const juce::String&, VDialogResults&) override {}
    } preferencesApplyThemselves;
    VAudioFile* saveWithoutPath = nullptr;
    /** The document the open save question is about, or null. */
    VAudioFile* questionFile = nullptr;
    /** Lays nothing out itself; writes the proportions to the settings when it goes. */
    std::unique_ptr<VResizableBorderManager> borderManager;
    /** Over the editor's lower border: a press there moves the border, not the waveform's selection. */
    std::unique_ptr<VResizableBorderManager::Grip> editorBottomGrip;

    /** Processor and batch windows are owned here; dialogs belong to the modal stack, and their
        entries only follow them and are forgotten when they go. */
    struct FloatingWindow
    {
        std::unique_ptr<juce::Component> owned;
        juce::Component::SafePointer<juce::Component> window;
        WindowKind kind;
        VAudioProcessor::Ptr processor;
    };
    std::vector<FloatingWindow> floatingWindows;
    juce::CriticalSection viewLock;

    JUCE_DECLARE_NON_COPYABLE (VMainView)
};
