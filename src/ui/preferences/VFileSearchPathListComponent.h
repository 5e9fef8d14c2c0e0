#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editable list of folders a plug-in scan searches, one row per folder in search order, with
    "Add", "Remove" and "change..." below it. Folders can also be dropped onto the list, removed
    with the delete key and changed with Return or a double click. */
class VFileSearchPathListComponent : public juce::Component,
                                     public juce::SettableTooltipClient,
                                     public juce::FileDragAndDropTarget,
                                     private juce::Button::Listener,
                                     private juce::ListBoxModel
{
public:
    VFileSearchPathListComponent();
    ~VFileSearchPathListComponent() override;

    /** Takes the folders; one equal in text to the current path changes nothing. */
    void setPath (const juce::FileSearchPath& newPath);
    const juce::FileSearchPath& getPath() const noexcept { return path; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }
    juce::TextButton& getChangeButton() noexcept { return changeButton; }

    static constexpr int buttonWidth = 50;
    static constexpr int buttonHeight = 22;
    static constexpr float rowFontHeight = 14.0f;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void buttonClicked (juce::Button*) override;

    void changed();
    void updateButtons();
    /** Asks for a folder (blocking); juce::File() when the user cancelled. */
    static juce::File chooseFolder (const juce::String& title, const juce::File& start);

    juce::FileSearchPath path;
    juce::File defaultBrowseTarget;
    juce::ListBox listBox;
    juce::TextButton addButton, removeButton, changeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileSearchPathListComponent)
};
