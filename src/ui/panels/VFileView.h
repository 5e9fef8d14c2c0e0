#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/commands/VUiContext.h"
#include "ui/controls/VMLTextEditor.h"
#include "ui/controls/VListFocusOutline.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VAudioFile;

/** The "Files" panel of the main view: the engine's open files with their progress, a search box
    that filters them by name and a "Batch" button. A double click makes a file current, a right
    click offers closing the selected files and showing a file's folder, and audio files or
    folders dropped from the desktop or dragged from the Browser panel are opened.

    Its two drop operations are shared with the waveform editor's drop targets and the start-up
    with files: which paths are worth opening, and opening them (folders searched recursively).
    Message thread only; rows read a document's status and progress without its locks. */
class VFileView : public juce::Component,
                  public juce::ListBoxModel,
                  public juce::FileDragAndDropTarget,
                  public juce::DragAndDropTarget,
                  public VAudioEngineObserver,
                  public VMLTextEditor::Listener,
                  public juce::Button::Listener,
                  public VResizableBorderManager::Part
{
public:
    explicit VFileView (VUiContext& context);
    ~VFileView() override;

    static constexpr const char* componentName = "VFileView";
    static constexpr int rowHeight = 24;
    static constexpr float rowFontHeight = 14.0f;
    static constexpr int bottomStripHeight = 34;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 textColour = VPalette::text;
    static constexpr juce::uint32 selectedRowColour = VPalette::accent;
    static constexpr juce::uint32 selectedTextColour = VPalette::selectedFileText;
    static constexpr juce::uint32 currentFileTextColour = VPalette::currentFileText;
    static constexpr juce::uint32 progressColour = VPalette::progressFill;
    static constexpr juce::uint32 separatorColour = VPalette::panelDivider;

    /** Context menu items. */
    enum MenuItem
    {
        closeSelectedItem = 1,
        showEnclosingFolderItem = 2
    };

    //==============================================================================
    /** The side panels' background with the separator above their bottom strip, as thick as the
        display scale. */
    static void paintPanelBackground (juce::Graphics&, const juce::Component& panel);

    //==============================================================================
    /** One row of the list above the search box and the Batch button. */
    juce::Point<int> getMinimumPartSize() const override { return { 0, rowHeight + bottomStripHeight }; }

    juce::ListBox& getFileList() noexcept { return fileList; }
    VMLTextEditor& getSearchBox() noexcept { return searchBox; }
    juce::TextButton& getBatchButton() noexcept { return batchButton; }

    /** The open file a row shows (through the search filter), or null. */
    VAudioFile* getFileForRow (int row) const;
    /** The files of the selected rows, in ascending row order. */
    std::vector<VAudioFile*> getSelectedFiles() const;
    /** The context menu for these files (the selected rows' files when it opens). */
    static juce::PopupMenu createContextMenu (const std::vector<VAudioFile*>& files);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::String getTooltipForRow (int row) override;
    /** The row's text as painted, "*" included (what assistive technology reads out). */
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void textEditorTextChanged (VMLTextEditor&) override;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void audioEngineFilesChanged() override;
    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineFileDataChanged (VAudioFile*) override;
    void audioEngineCurrentFileChanged() override;

private:
    /** The engine index a row stands for, or -1. */
    int getEngineIndexForRow (int row) const;
    /** The row showing an engine index, or -1 when the filter hides it. */
    int getRowForEngineIndex (int index) const;
    void updateBatchButton();
    void refreshRowsAndCommands();
    /** Selects the current file's row alone, when it has one. */
    void selectCurrentFile();
    void showContextMenu();
    static void contextMenuItemChosen (VAudioEngine& engine, int item, const std::vector<VAudioFile*>& files);

    VUiContext& context;
    juce::ListBox fileList;
    VListFocusOutline fileListOutline { fileList };
    VMLTextEditor searchBox;
    juce::TextButton batchButton;
    juce::String searchText;
    juce::Array<int> filteredRows;
    /** The files of the selected rows: the selection stays with them when rows before them go. */
    std::vector<VAudioFile*> selectedFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileView)
};
