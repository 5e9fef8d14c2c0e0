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
class VFileQuestions;
class VFloatingWindows;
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
                  public juce::ChangeBroadcaster,
                  public VMainMenu::MainViewHost,
                  public VMainMenu::TimeUnitListener
{
public:
    explicit VMainView (VUiContext& context);
    ~VMainView() override;

    static constexpr const char* componentName = "VMainView";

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

    /** The engine's observer: the save question, the export dialog of a save without a path,
        the progress overlay and the level meter's channels. */
    VFileQuestions& getFileQuestions() noexcept { return *fileQuestions; }

    //==============================================================================
    /** The processor editors, dialogs and the batch window, one per component ID; the view's
        change messages (around every message box) reach them. */
    VFloatingWindows& getFloatingWindows() noexcept { return *floatingWindows; }
    /** Opens the editor window of a processor on the current file (VFloatingWindows). */
    void openProcessor (const juce::String& identifier, VAudioProcessor::Ptr processor,
                        VProcessorBatchJob* batchJob) override;

    //==============================================================================
    void setTimeUnit (int unit);
    void setAmplitudeUnit (int unit);
    void stepSpectralResolution (bool up) override;
    void timeUnitChanged (int unit) override { setTimeUnit (unit); }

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
    void showOpenFileChooser();
    void showAboutPanel();
    void openManual();
    void runSelfTests (const juce::String& name);
    void toggleSetting (const char* key, const char* clearedWhenOn);
    void bindBorders();
    bool isReady() const;

    VUiContext& context;
    VAudioEngine* engine = nullptr;
    std::unique_ptr<VTabbedView> fileTabs, panelTabs;
    std::unique_ptr<juce::Component> transportArea;
    std::unique_ptr<EditorAndMeterComposite> editorAndMeter;
    std::unique_ptr<juce::Component> aboutPanel;
    std::unique_ptr<juce::UnitTestRunner> testRunner;
    std::unique_ptr<VMainCommands> commandTable;
    std::unique_ptr<VFloatingWindows> floatingWindows;
    std::unique_ptr<VFileQuestions> fileQuestions;
    std::map<juce::String, std::unique_ptr<VDialogResultListener>> dialogListeners;
    /** The preferences' pages apply their settings themselves. */
    struct NoResults : VDialogResultListener
    {
        void dialogResultReturned (const juce::String&, VDialogResults&) override {}
    } preferencesApplyThemselves;
    /** Lays nothing out itself; writes the proportions to the settings when it goes. */
    std::unique_ptr<VResizableBorderManager> borderManager;
    /** Over the editor's lower border: a press there moves the border, not the waveform's selection. */
    std::unique_ptr<VResizableBorderManager::Grip> editorBottomGrip;

    JUCE_DECLARE_NON_COPYABLE (VMainView)
};
