#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/controls/VListFocusOutline.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/lookandfeel/VPalette.h"

class VAudioEngine;

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioFile;

/** The "History" panel of the main view: one row per history entry of the current file, oldest
    first. The row of the current history position is selected and the entries beyond it (the ones
    redo brings back) are struck through. Clicking a row only selects it; undo and redo are the
    main view's commands. Message thread only; rows read the document's status without its locks. */
class VHistoryView : public juce::Component,
                     public juce::ListBoxModel,
                     public VAudioEngineObserver,
                     public VResizableBorderManager::Part
{
public:
    explicit VHistoryView (VAudioEngine& engine);
    ~VHistoryView() override;

    static constexpr const char* componentName = "VHistoryView";
    static constexpr int rowHeight = 24;
    static constexpr float rowFontHeight = 14.0f;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 textColour = VPalette::text;
    static constexpr juce::uint32 selectedRowColour = VPalette::accent;
    static constexpr juce::uint32 selectedTextColour = VPalette::selectedText;

    /** The translated name of entry i of the current file's history, or empty when there is none. */
    static juce::String getEntryName (VAudioFile& file, int index);
    /** Where the strike-through line of a row whose name is this text ends. */
    static float getStrikeEnd (const juce::String& text);

    /** One row of the list. */
    juce::Point<int> getMinimumPartSize() const override { return { 0, rowHeight }; }

    juce::ListBox& getList() noexcept { return historyList; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void listBoxItemClicked (int, const juce::MouseEvent&) override {}
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override {}

    void paint (juce::Graphics&) override;
    void resized() override;

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineCurrentFileChanged() override;
    void audioEngineFileDataChanged (VAudioFile*) override;

private:
    /** The current file when it is ready, else null. */
    VAudioFile* getReadyFile() const;
    /** Re-reads the rows, keeping the selection (clipped to the new row count). */
    void refreshRows();

    VAudioEngine& engine;
    juce::ListBox historyList;
    VListFocusOutline historyListOutline { historyList };
    bool followHistoryIndex = false;   // select the history position at the next refresh with rows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VHistoryView)
};
