#pragma once

#include "ui/commands/VProgramCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/controls/VResizableBorderManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VFileQuestions;
class VFloatingWindows;
class VTabbedView;

/** The main window's content: the side panels, the transport bar and the waveform editor with its
    level meter, laid out in two resizable columns. It composes the interface's roles and forwards
    to them: it is the command target, answering with the program's commands (VProgramCommands,
    which are also the result listener of their dialogs) and their host for what has a window; the
    engine's observer is VFileQuestions (the save question, the progress overlay, the level meter's
    channels); the keeper of the floating windows is VFloatingWindows, which steps them aside while
    a message box is up. Message thread only. */
class VMainView : public juce::Component,
                  public juce::ApplicationCommandTarget,
                  public VProgramCommands::Host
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
    // Commands (VCommandIds), answered by the program's commands.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    /** The engine's observer: the save question, the export dialog of a save without a path,
        the progress overlay and the level meter's channels. */
    VFileQuestions& getFileQuestions() noexcept { return *fileQuestions; }
    /** The processor editors, dialogs and the batch window, one per component ID. */
    VFloatingWindows& getFloatingWindows() noexcept { return *floatingWindows; }

    //==============================================================================
    // What the commands and the menus ask of the view (VProgramCommands::Host).
    void openDialog (const juce::String& dialogId, VDialogResultListener* listener) override;
    void openBatchWindow() override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern) override;
    /** The about panel, 400 x 260, centred over the view: made once, shown again after that. */
    void showAboutPanel() override;
    void scrollStep (bool left) override;
    void zoomStep (bool in) override;
    void setSpectralViewVisible (bool visible) override;
    void stepSpectralResolution (bool up) override;
    bool isFullScreen() const override;
    /** The main window fills the display (kiosk mode), or leaves it; nothing while the window is
        not on the desktop. */
    void toggleFullScreen() override;

    /** The component names of the four parts, for tests and the layout keys. */
    juce::Component* getFileTabs() const noexcept;
    juce::Component* getPanelTabs() const noexcept;
    juce::Component* getTransportArea() const noexcept { return transportArea.get(); }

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
    void bindBorders();

    VUiContext& context;
    std::unique_ptr<VTabbedView> fileTabs, panelTabs;
    std::unique_ptr<juce::Component> transportArea;
    std::unique_ptr<EditorAndMeterComposite> editorAndMeter;
    std::unique_ptr<juce::Component> aboutPanel;
    std::unique_ptr<VFloatingWindows> floatingWindows;
    std::unique_ptr<VFileQuestions> fileQuestions;
    std::unique_ptr<VProgramCommands> programCommands;
    /** Lays nothing out itself; writes the proportions to the settings when it goes. */
    std::unique_ptr<VResizableBorderManager> borderManager;
    /** Over the editor's lower border: a press there moves the border, not the waveform's selection. */
    std::unique_ptr<VResizableBorderManager::Grip> editorBottomGrip;

    JUCE_DECLARE_NON_COPYABLE (VMainView)
};
