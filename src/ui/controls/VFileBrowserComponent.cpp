/*
 * Keeps a tree of files in step with the disk while preserving what the user had open, selected
 * and scrolled to. The periodic look compares folder modification times with those remembered and
 * starts a refresh when they differ. The refresh first saves the tree's state by path, since the
 * rescan throws the items away, then starts a second timer. That timer's steps put the state back
 * piece by piece as scans deliver items, and at the end they record the folder times afresh for
 * the next look.
 */
#include "VFileBrowserComponent.h"

#include "ui/lookandfeel/VPalette.h"

#include <functional>

// The flags add up as 1 + 4 + 16 + 32 + 64 = 117; directories cannot be chosen as results, because
// canSelectDirectories (8) is not among them.
static_assert (VFileBrowserComponent::browserFlags == 117, "the browser's flag set");

namespace
{
constexpr int reopenIntervalMs = 20;

/** What the base class is constructed on: a file in a "folder" that is a device, so its
    constructor starts no scan while this object is still being built. */
const juce::File& unscannedStart()
{
    static const juce::File file ("/dev/null/unscanned");
    return file;
}
constexpr int maxReopenSteps = 500;   // ten seconds for the scans of the open folders

// Visits an item before counting its children, so sub-items that appear at once when the visit
// opens a folder are reached in the same walk. A null item is an empty tree.
void forEachItem (juce::TreeViewItem* item, const std::function<void (juce::TreeViewItem&)>& visit)
{
    if (item == nullptr)
        return;
    visit (*item);
    for (int i = 0; i < item->getNumSubItems(); ++i)
        forEachItem (item->getSubItem (i), visit);
}
} // namespace

// A timer separate from the browser's inherited one, which drives the periodic look. Whether it is
// running is also the only record that a restore is in progress.
class VFileBrowserComponent::Reopener : public juce::Timer
{
public:
    explicit Reopener (VFileBrowserComponent& b) : browser (b) {}
    void timerCallback() override { browser.reopenStep(); }

private:
    VFileBrowserComponent& browser;
};

VFileBrowserComponent::VFileBrowserComponent (const juce::File& initialFileOrDirectory, const juce::FileFilter* filter)
    : juce::FileBrowserComponent (browserFlags, unscannedStart(), filter, nullptr),
      reopener (std::make_unique<Reopener> (*this)),
      lastLookMs (juce::Time::currentTimeMillis())
{
    if (auto* tree = getFileTree())
    {
        tree->setIndentSize (12);
        tree->setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (VPalette::transparent));
        tree->setDragAndDropDescription (dragDescription);
    }
    // The object is whole now: the scanning thread may call it.
    setRoot (initialFileOrDirectory.isDirectory() ? initialFileOrDirectory : initialFileOrDirectory.getParentDirectory());
}

VFileBrowserComponent::~VFileBrowserComponent()
{
    reopener->stopTimer();
    // The scanning thread ends before the destruction goes on into the base, which rewrites the
    // object's vtable before it stops that thread itself.
    if (auto* display = getDisplayComponent())
        display->directoryContentsList.getTimeSliceThread().stopThread (10000);
}

juce::FileTreeComponent* VFileBrowserComponent::getFileTree() const
{
    return dynamic_cast<juce::FileTreeComponent*> (getDisplayComponent());
}

// Reads the selection at the time of the call, not from the drag's description. A source component
// that has been deleted meanwhile gives an empty list.
juce::StringArray VFileBrowserComponent::getDraggedFiles (const juce::DragAndDropTarget::SourceDetails& source)
{
    juce::StringArray paths;
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (source.sourceComponent.get()))
        for (int i = 0; i < tree->getNumSelectedFiles(); ++i)
            paths.add (tree->getSelectedFile (i).getFullPathName());
    return paths;
}

std::map<juce::String, juce::int64> VFileBrowserComponent::shownFolderTimes() const
{
    std::map<juce::String, juce::int64> times;
    const auto root = getRoot();
    times[root.getFullPathName()] = root.getLastModificationTime().toMilliseconds();
    if (auto* tree = getFileTree())
        forEachItem (tree->getRootItem(), [&times] (juce::TreeViewItem& item)
        {
            if (item.isOpen() && item.mightContainSubItems())
            {
                const juce::File folder (item.getUniqueName());
                times[folder.getFullPathName()] = folder.getLastModificationTime().toMilliseconds();
            }
        });
    return times;
}

void VFileBrowserComponent::timerCallback()
{
    const bool foreground = juce::Process::isForegroundProcess();
    bool changed = foreground && ! wasForeground;
    wasForeground = foreground;

    // Modification times have whole seconds: a folder first seen now counts as changed when it
    // was modified within a second of the last look, since its contents may predate that.
    const auto now = juce::Time::currentTimeMillis();
    const auto times = shownFolderTimes();
    for (const auto& [path, time] : times)
    {
        const auto seen = seenFolderTimes.find (path);
        // A known folder counts as changed on any difference, even an earlier time. For a new one,
        // say the last look was at 10400 ms and a change at 10700 is stored as 10000: 10000 >=
        // 9400 catches it, where a plain comparison with 10400 would miss it.
        if (seen != seenFolderTimes.end() ? seen->second != time : time >= lastLookMs - 1000)
            changed = true;
    }
    seenFolderTimes = times;
    lastLookMs = now;

    if (changed && ! isRestoringOpenFolders())
        refreshKeepingOpenFolders();
}

void VFileBrowserComponent::refreshKeepingOpenFolders()
{
    auto* tree = getFileTree();
    if (tree == nullptr)
    {
        refresh();
        return;
    }

    // During a restore the tree is only partly reopened, so saving its state again would lose the
    // folders still waiting. The earlier sets and scroll position stay in force, and only the step
    // count starts over.
    if (! isRestoringOpenFolders())
    {
        foldersToOpen.clear();
        filesToSelect.clear();
        const auto* rootItem = tree->getRootItem();
        forEachItem (tree->getRootItem(), [this, rootItem] (juce::TreeViewItem& item)
        {
            if (&item == rootItem)
                return;
            if (item.isOpen() && item.mightContainSubItems())
                foldersToOpen.insert (item.getUniqueName());
            if (item.isSelected())
                filesToSelect.insert (item.getUniqueName());
        });
        scrollY = tree->getViewport()->getViewPositionY();
    }

    refresh();
    reopenSteps = 0;
    reopener->startTimer (reopenIntervalMs);
}

bool VFileBrowserComponent::isRestoringOpenFolders() const
{
    return reopener->isTimerRunning();
}

// One pass of the restore. A nested folder has no item until its parent has been opened and
// scanned, so each pass opens what has appeared and leaves the rest to later ones.
void VFileBrowserComponent::reopenStep()
{
    auto* tree = getFileTree();
    if (tree == nullptr)
    {
        reopener->stopTimer();
        return;
    }

    // Folders removed meanwhile will never come back.
    for (auto it = foldersToOpen.begin(); it != foldersToOpen.end();)
        it = juce::File (*it).isDirectory() ? std::next (it) : foldersToOpen.erase (it);

    size_t open = 0, selected = 0, missingSelections = 0;
    forEachItem (tree->getRootItem(), [&] (juce::TreeViewItem& item)
    {
        const auto name = item.getUniqueName();
        if (foldersToOpen.count (name) != 0)
        {
            if (! item.isOpen())
                item.setOpen (true);
            ++open;
        }
        if (filesToSelect.count (name) != 0)
        {
            // The other items stay selected, so that a multiple selection can build up, and
            // listeners hear nothing of it.
            if (! item.isSelected())
                item.setSelected (true, false, juce::dontSendNotification);
            ++selected;
        }
    });
    for (const auto& path : filesToSelect)
        if (! juce::File (path).exists())
            ++missingSelections;

    // Repeated on every pass, because a tree that is still short cannot scroll as far down as the
    // saved position.
    tree->getViewport()->setViewPosition (0, scrollY);

    // With two files to select, one of them deleted, 1 selected + 1 missing >= 2 completes the
    // restore. The sum can exceed the total when a deleted file is still listed and so counts on
    // both sides.
    const bool complete = open == foldersToOpen.size() && selected + missingSelections >= filesToSelect.size();
    if (complete || ++reopenSteps >= maxReopenSteps)
    {
        reopener->stopTimer();
        // Takes in the folders just reopened, so the next look does not treat them as new and
        // refresh again.
        seenFolderTimes = shownFolderTimes();
        lastLookMs = juce::Time::currentTimeMillis();
    }
}
