#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <set>

/** The file tree of the "Browser" side panel: files and folders in a tree, several selectable,
    dragged into the program as the description "FileTreeFile".

    Every two seconds it looks at the modification times of the folders it shows (the root and
    every open folder) and, when one has changed or the program came back to the foreground, it
    reads them again. A refresh rebuilds the tree, so the folders that were open are opened again
    as their contents arrive, and the selection and scroll position come back with them.

    The browser's thread calls this object as its lists' file filter (a virtual call): it scans
    only while the object is whole, from the end of its constructor to the start of its
    destructor, which is why no class derives from it. */
class VFileBrowserComponent final : public juce::FileBrowserComponent,
                                    public juce::DragAndDropContainer
{
public:
    /** Shows the folder (or the folder of the file) given, with only the files the filter takes
        (all when it is null); the filter must outlive the browser. */
    explicit VFileBrowserComponent (const juce::File& initialFileOrDirectory, const juce::FileFilter* filter = nullptr);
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

    /** The full paths of the files selected in the file tree a drag comes from, in selection
        order; none for another source. */
    static juce::StringArray getDraggedFiles (const juce::DragAndDropTarget::SourceDetails&);

    /** Reads the shown folders again, keeping open folders open, the selection and the scroll
        position. The reopening follows the folder scans, which run on the browser's thread. */
    void refreshKeepingOpenFolders();

    /** True while folders of the last refresh are still being opened again. */
    bool isRestoringOpenFolders() const;

private:
    /** Replaces the browser's own two-second check, whose plain refresh collapses the tree. */
    void timerCallback() override;
    std::map<juce::String, juce::int64> shownFolderTimes() const;
    void reopenStep();

    class Reopener;
    std::unique_ptr<Reopener> reopener;
    std::set<juce::String> foldersToOpen;
    std::set<juce::String> filesToSelect;
    int scrollY = 0;
    int reopenSteps = 0;
    std::map<juce::String, juce::int64> seenFolderTimes;
    juce::int64 lastLookMs = 0;
    bool wasForeground = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileBrowserComponent)
};
