#pragma once

#include "ui/commands/VCommandTable.h"
#include "ui/commands/VDialogResultListener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VAudioEngine;
namespace VMainDialogs
{
struct NewFile;
struct ImportRawData;
struct ExportFile;
struct SampleTypeConvert;
struct Normalize;
} // namespace VMainDialogs

/** The program's commands (VCommandIds), headless: one row per command with its name, category,
    keys, when it is enabled or ticked and what it does, computed from the engine, its current
    file and the settings each time it is asked. It is the result listener of the dialogs its
    commands open and turns their results (VMainDialogs) into document and engine calls. What has a
    window (dialogs, the batch window, the file chooser, the about panel, the waveform editor) it
    asks of its host, which the main view is, and processor windows of the context's processor
    opener; so the commands can be built and
    tested without a window or an X server. The main view owns it and answers the command manager
    with it. Message thread only. */
class VProgramCommands : public VDialogResultListener
{
public:
    /** What the commands ask of the interface around them; the main view implements it. */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** Opens a dialog (VDialogIds) unless one with the identifier is showing. */
        virtual void openDialog (const juce::String& dialogId, VDialogResultListener* listener) = 0;
        /** Opens the batch window unless it is showing. */
        virtual void openBatchWindow() = 0;
        /** The file the user picks in a chooser with that title, starting at the given file or
            folder and offering the pattern; juce::File() when cancelled. */
        virtual juce::File chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern) = 0;
        /** Shows the about panel, or brings it back. */
        virtual void showAboutPanel() = 0;
        /** The waveform editor's steps and its spectrogram. */
        virtual void scrollStep (bool left) = 0;
        virtual void zoomStep (bool in) = 0;
        virtual void setSpectralViewVisible (bool visible) = 0;
        /** Steps the spectrogram's resolution up or down. */
        virtual void stepSpectralResolution (bool up) = 0;
        /** Whether the main window fills the display. */
        virtual bool isFullScreen() const = 0;
        /** Makes the main window fill the display, or gives it back its place. */
        virtual void toggleFullScreen() = 0;
    };

    /** A host for running commands where there is no interface: every window asked for stays
        closed and the chooser is cancelled; what the commands report goes to the engine's
        error funnel as ever. */
    struct NoWindows : Host
    {
        void stepSpectralResolution (bool) override {}
        void openDialog (const juce::String&, VDialogResultListener*) override {}
        void openBatchWindow() override {}
        juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&) override { return {}; }
        void showAboutPanel() override {}
        void scrollStep (bool) override {}
        void zoomStep (bool) override {}
        void setSpectralViewVisible (bool) override {}
        bool isFullScreen() const override { return false; }
        void toggleFullScreen() override {}
    };

    VProgramCommands (VUiContext& context, Host& host);
    ~VProgramCommands() override;

    /** The identifiers in ascending order. */
    void getAllCommands (juce::Array<juce::CommandID>&) const;
    /** Fills the info for a command; leaves it as it is for an identifier that is none. */
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) const;
    /** Runs a command; false for an identifier that is none. */
    bool perform (juce::CommandID);

    /** The results of the dialogs the commands open (new file, raw import, export, conversion,
        normalize); others (the preferences, which apply their settings themselves) are ignored. */
    void dialogResultReturned (const juce::String& dialogId, VDialogResults& results) override;

private:
    std::vector<VCommandRow> makeCommandTable();
    bool isReady() const;
    void createNewFile (const VMainDialogs::NewFile&);
    void importRawFile (const VMainDialogs::ImportRawData&);
    void exportCurrentFile (const VMainDialogs::ExportFile&);
    void convertCurrentFile (const VMainDialogs::SampleTypeConvert&);
    void normalizeCurrentFile (const VMainDialogs::Normalize&);
    void showOpenFileChooser();
    void openManual();
    void runSelfTests (const juce::String& name);
    void toggleSetting (const char* key, const char* clearedWhenOn);
    /** The spectrogram is shown on a ready file and its FFT size can step that way. */
    bool canStepSpectralResolution (bool up) const;

    VUiContext& context;
    VAudioEngine* engine;
    Host& host;
    std::unique_ptr<VCommandTable> commandTable;
    std::unique_ptr<juce::UnitTestRunner> testRunner;

    JUCE_DECLARE_NON_COPYABLE (VProgramCommands)
};
