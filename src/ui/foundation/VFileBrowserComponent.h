#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The file tree of the "Browser" side panel: files and folders in a tree, several selectable,
    dragged into the program as the description "FileTreeFile". */
class VFileBrowserComponent : public juce::FileBrowserComponent,
                              public juce::DragAndDropContainer
{
public:
    explicit VFileBrowserComponent (const juce::File& initialFileOrDirectory);
    ~VFileBrowserComponent() override;

    /** The description a drag of the tree's files carries. */
    static constexpr const char* dragDescription = "FileTreeFile";
    static constexpr int browserFlags = juce::FileBrowserComponent::openMode
                                        | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::canSelectMultipleItems
                                        | juce::FileBrowserComponent::useTreeView
                                        | juce::FileBrowserComponent::filenameBoxIsReadOnly;

    /** The tree that shows the files, or null if the browser shows them otherwise. */
    juce::FileTreeComponent* getFileTree() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileBrowserComponent)
};
