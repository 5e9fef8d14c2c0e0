#pragma once

#include "batch/VBatchEngine.h"
#include "ui/controls/VReadOnlyText.h"
#include "ui/commands/VDialogResultListener.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioEngine;
class VAudioProcessorFactory;
class VProcessorBatchJob;
class VProcessorOpener;

/** The content of the batch window: the job list in a table, the buttons that add, remove and move
    jobs, and Go, Cancel and Undo for the batch over all open files. It owns the batch engine and,
    through it, the jobs. Each job's settings open by the job's id, never by its row, so a dialog
    or processor window answers the job it was opened for even after the list was reordered, and
    nothing at all once that job was removed. While a batch runs an overlay leaves only "Cancel"
    usable. Message thread only. */
class VBatchView : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   public juce::TableListBoxModel,
                   public VDialogResultListener
{
public:
    /** What the view needs of the program around it (the main view and its menu model); processor
        windows open through the processor opener. */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** Opens a dialog unless one with that identifier is showing; its window or null. */
        virtual juce::Component* openDialog (const juce::String& dialogId, VDialogResultListener* listener) = 0;
        /** Adds every built-in processor and the known plug-ins (with their menu numbers). */
        virtual void addProcessorItems (juce::PopupMenu& menu) = 0;
        /** The processor identifier of a menu number and, for a plug-in, its description. */
        virtual juce::String getProcessorForMenuId (int menuId, std::unique_ptr<juce::PluginDescription>& description) = 0;
    };

    /** The result key under which the settings dialogs carry the job's id. */
    static constexpr const char* jobIdKey = "BatchJobId";
    static constexpr const char* configureButtonName = "ConfigureButton";
    static constexpr const char* outputFolderName = "Klangorn Batch Output";

    enum MenuEntries { exportEntry = 1, normalizeEntry = 2 };

    /** The files text names the open files of audioEngine; the batch engine runs on it with the
        factory's processors, maxFiles as for VBatchEngine; a processor job's Configure opens its
        window through the opener. */
    VBatchView (std::unique_ptr<Host> host, VAudioEngine& audioEngine, VAudioProcessorFactory& processorFactory,
                VProcessorOpener& processorOpener, int maxFiles = VBatchEngine::getAllowedCpuCount());
    ~VBatchView() override;

    VBatchEngine& getEngine() noexcept { return engine; }
    bool isBatchRunning() const noexcept { return engine.isRunning(); }

    /** Appends a job of the kind ("Export", "Normalize", "Processor") for a menu entry. */
    void addJob (const juce::String& kind, int menuEntry);
    /** Opens the settings of the job with that id. A processor job opens its own processor
        through the processor opener (a plug-in by its description, wherever the known list now
        shows it; one that is gone gives the opener's message and no window). */
    void configureJob (juce::int64 jobId);

    /** What the "Task" column shows for a job: its kind, and a processor's name after ": ". */
    static juce::String getRowText (const VBatchJob& job);

    /** The text above the bottom buttons: the open files a batch runs on. */
    static juce::String describeFiles (const juce::StringArray& fileNames);
    /** The text of the box shown when a batch ends: the files it completed, after a cancel those
        it interrupted (and took back) and those it never started, what was written, what failed. */
    static juce::String describeSummary (const VBatchEngine::Summary&);
    /** The text of the box shown when Go started nothing because of the engine's refusal. */
    static juce::String describeRefusal (const juce::StringArray& refusal);
    /** The open files, at the table's text size: wrapped, and scrolled when they fill more lines
        than it shows. */
    juce::TextEditor& getFilesText() noexcept { return filesText; }

    /** "Klangorn Batch Output" on the desktop, created when missing. */
    static juce::File getDefaultOutputFolder();

    juce::TableListBox& getTable() noexcept { return table; }
    juce::Button* getButton (const juce::String& text);
    juce::Component& getOverlay() noexcept { return overlay; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void dialogResultReturned (const juce::String& dialogId, VDialogResults& results) override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    static constexpr int viewWidth = 500, viewHeight = 340;
    static constexpr int buttonWidth = 68, buttonHeight = 26, buttonStep = 78, margin = 10;
    /** The height of the table's text and of the files text. */
    static constexpr float textHeight = 15.0f;
    /** Lines of the files text in view; more scroll. */
    static constexpr int filesLinesShown = 2;

private:
    /** Covers the view while a batch runs and takes the clicks meant for what is under it. */
    class Overlay : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (VPalette::dimOverlay)); }
    };

    /** "Up" moves a job here; its own key keeps it apart from the file browser's "Up" (parent folder). */
    static juce::String upText() { return juce::translate ("Move job up", "Up"); }
    void showAddMenu();
    void moveSelectedJob (int step);
    void updateButtonStates();
    void styleButton (juce::TextButton&);
    void updateFilesText();

    VBatchEngine engine;
    std::unique_ptr<Host> host;
    VAudioEngine& audioEngine;
    VProcessorOpener& processorOpener;
    juce::TextButton cancelButton { TRANS ("Cancel") }, goButton { TRANS ("Go") }, undoButton { TRANS ("Undo") },
                     closeButton { TRANS ("Close") }, addButton { TRANS ("Add") }, removeButton { TRANS ("Remove") },
                     upButton { upText() }, downButton { TRANS ("Down") };
    juce::TableListBox table;
    VReadOnlyText filesText { {}, VReadOnlyText::Focus::never };
    Overlay overlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VBatchView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBatchView)
};
