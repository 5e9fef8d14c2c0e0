/*
 * Shows the engine's open files as list rows, narrowed by the search text, and turns clicks, drops
 * and the batch button into calls on the engine, the file opener and the command manager. While a
 * search text is set, a row number is not an engine index: getNumRows rebuilds the table that
 * links them, and getEngineIndexForRow and getRowForEngineIndex translate through it. So
 * fileList.updateContent, which calls getNumRows, has to run after the open files or the search
 * text change and before rows are looked up again.
 */
#include "VFileView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/storage/VCacheMap.h"
#include "platform/VDesktopOpener.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"
#include "ui/panels/VFileFilter.h"

namespace
{
constexpr juce::uint32 searchPlaceholderColour = VPalette::placeholderText;
constexpr juce::uint32 batchButtonColour = VPalette::button;
constexpr int controlHeight = 24;
constexpr int controlInset = 4;
// With a height of 24 this leaves 5 pixels below the controls, and 5 above them within the
// 34-pixel strip.
constexpr int controlTop = 29;   // from the bottom edge
constexpr int batchButtonWidth = 68;
constexpr double searchBoxWidthShare = 0.4;
constexpr int textInset = 5;

} // namespace

//==============================================================================
VFileView::VFileView (VUiContext& contextToUse)
    : context (contextToUse), fileList ("fileList", this), searchBox ("searchBox"), batchButton (TRANS ("Batch"))
{
    setName (componentName);
    setOpaque (true);

    fileList.setRowHeight (rowHeight);
    fileList.setMultipleSelectionEnabled (true);
    fileList.setColour (juce::ListBox::backgroundColourId, juce::Colour (backgroundColour));
    fileList.setColour (juce::ListBox::textColourId, juce::Colour (textColour));
    addAndMakeVisible (fileList);

    searchBox.setTextToShowWhenEmpty (TRANS ("Search"), juce::Colour (searchPlaceholderColour));
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    batchButton.setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    batchButton.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    batchButton.setColour (juce::TextButton::buttonColourId, juce::Colour (batchButtonColour));
    batchButton.addListener (this);
    addAndMakeVisible (batchButton);

    context.engine.addObserver (this);
    // Files opened before this panel was registered sent it no notification, so the button and the
    // rows are brought up to date here.
    updateBatchButton();
    fileList.updateContent();
}

VFileView::~VFileView()
{
    // Unregistering comes first, so that no engine notification reaches a panel that is being
    // taken apart.
    context.engine.removeObserver (this);
    searchBox.removeListener (this);
    batchButton.removeListener (this);
    batchButton.setLookAndFeel (nullptr);
}

//==============================================================================
void VFileView::paintPanelBackground (juce::Graphics& g, const juce::Component& panel)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (separatorColour));
    g.fillRect (0.0f, (float) (panel.getHeight() - bottomStripHeight), (float) panel.getWidth(), getDisplayScale (panel));
}

void VFileView::paint (juce::Graphics& g)
{
    paintPanelBackground (g, *this);
}

void VFileView::resized()
{
    const int w = getWidth(), h = getHeight();
    // A panel shorter than the strip gives the list a height of 0 instead of a negative one.
    fileList.setBounds (0, 0, w, juce::jmax (0, h - bottomStripHeight));
    batchButton.setBounds (controlInset, h - controlTop, batchButtonWidth, controlHeight);
    // At a width of 300 the search box is 120 wide and starts at 300 - 120 - 4 = 176, clear of the
    // batch button, which ends at 4 + 68 = 72.
    const auto searchWidth = (int) (w * searchBoxWidthShare);
    searchBox.setBounds (w - searchWidth - controlInset, h - controlTop, searchWidth, controlHeight);
}

//==============================================================================
int VFileView::getEngineIndexForRow (int row) const
{
    if (row < 0)
        return -1;
    // Without a search text the table is empty and a row is its own engine index, returned with no
    // check against the number of files. With a search that matches engine files 1 and 3, row 1
    // gives 3 and row 2 gives -1.
    if (searchText.isEmpty())
        return row;
    return juce::isPositiveAndBelow (row, filteredRows.size()) ? filteredRows.getUnchecked (row) : -1;
}

int VFileView::getRowForEngineIndex (int index) const
{
    if (index < 0)
        return -1;
    // The reverse lookup: when engine files 1 and 3 match, index 3 gives row 1, and index 2 is not
    // in the table, so indexOf gives -1.
    return searchText.isEmpty() ? index : filteredRows.indexOf (index);
}

VAudioFile* VFileView::getFileForRow (int row) const
{
    const auto index = getEngineIndexForRow (row);
    return index >= 0 ? context.engine.getFile (index) : nullptr;
}

std::vector<VAudioFile*> VFileView::getSelectedFiles() const
{
    std::vector<VAudioFile*> files;
    const auto selected = fileList.getSelectedRows();
    // A selected row without a file is skipped, so the result holds no null but can be shorter
    // than the selection.
    for (int i = 0; i < selected.size(); ++i)
        if (auto* file = getFileForRow (selected[i]))
            files.push_back (file);
    return files;
}

int VFileView::getNumRows()
{
    // Cleared before the early return, so that no rows of an earlier search stay behind once the
    // search box is empty. The loop below adds matches in ascending engine order, which keeps the
    // filtered rows in the order of the full list. The comparison is case-sensitive: "mix" does
    // not find "Mix.wav".
    filteredRows.clearQuick();
    auto* engine = &context.engine;
    const int numFiles = engine->getNumFiles();
    if (searchText.isEmpty())
        return numFiles;

    for (int i = 0; i < numFiles; ++i)
        if (auto* file = engine->getFile (i); file != nullptr && file->getFileName (false).contains (searchText))
            filteredRows.add (i);
    return filteredRows.size();
}

void VFileView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* file = getFileForRow (row);
    // JUCE may ask for rows beyond the last one, and those stay blank.
    if (file == nullptr)
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour));

    // Status and progress are atomics: painting never waits for a running action.
    if (file->getStatus() != statusReady)
    {
        // The clamp keeps the bar inside the row. At a width of 200 and a progress of 0.25 it is
        // 50 pixels wide, with one pixel left free above and below.
        const auto progress = juce::jlimit (0.0f, 1.0f, file->getProgress());
        g.setColour (juce::Colour (progressColour));
        g.fillRect (0, 1, (int) ((float) width * progress), height - 2);
    }

    auto colour = juce::Colour (rowIsSelected ? selectedTextColour : textColour);
    // The current file's colour wins over the selected one: a row that is both keeps the
    // selection's background but takes the current file's text colour.
    if (file == context.engine.getCurrentFile())
        colour = juce::Colour (currentFileTextColour);
    drawAttributedText (g, file->getFileName (true), colour, rowFontHeight,
                        juce::Rectangle<int> (textInset, 0, width - 2 * textInset, height).toFloat(),
                        juce::Justification::centredLeft, false);
}

juce::String VFileView::getTooltipForRow (int row)
{
    auto* file = getFileForRow (row);
    if (file == nullptr || file->getStatus() != statusReady)
        return {};

    const auto sampleRate = file->getSampleRate();
    const auto frames = file->getLengthWithoutLocking();
    // A sample rate of 0 gives a length of 0 instead of a division by zero; 132300 frames at 44100
    // Hz give 3 seconds.
    const auto seconds = sampleRate > 0 ? (double) frames / sampleRate : 0.0;
    return TRANS ("Length") + ": " + formatTimeLabel (seconds, 3, false) + "\n"
           + TRANS ("Sample Rate") + ": " + juce::String (sampleRate) + "Hz  "
           + TRANS ("Channels") + ": " + juce::String (file->getNumChannels()) + "  ";
}

juce::String VFileView::getNameForRow (int row)
{
    auto* file = getFileForRow (row);
    return file != nullptr ? file->getFileName (true) : juce::String();
}

void VFileView::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showContextMenu();
}

void VFileView::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto index = getEngineIndexForRow (row);
    // The upper bound is checked here because getEngineIndexForRow returns the row unchanged when
    // there is no search text.
    if (index >= 0 && index < context.engine.getNumFiles())
        context.engine.setCurrentFileIndex (index);
}

void VFileView::backgroundClicked (const juce::MouseEvent&)
{
    fileList.deselectAllRows();
}

void VFileView::selectedRowsChanged (int)
{
    // Remembered as files, because audioEngineFilesChanged has to restore the selection after the
    // row numbers have shifted.
    selectedFiles = getSelectedFiles();
}

//==============================================================================
juce::PopupMenu VFileView::createContextMenu (const std::vector<VAudioFile*>& files)
{
    juce::PopupMenu menu;
    // An empty list also gets the singular wording, and choosing the item then closes nothing. The
    // folder item needs exactly one file, which also makes front() valid, and is greyed out when
    // that file has no usable path.
    menu.addItem (closeSelectedItem, files.size() < 2 ? TRANS ("Close selected file") : TRANS ("Close selected files"));
    if (files.size() == 1)
        menu.addItem (showEnclosingFolderItem, TRANS ("Show enclosing folder"), files.front()->hasUsablePath());
    return menu;
}

void VFileView::showContextMenu()
{
    const auto files = getSelectedFiles();
    // The callback captures a copy of the file list and a reference to the engine, not the panel,
    // so it does not need the panel to exist when the user chooses; the engine must. Dismissing
    // the menu passes item 0, which matches neither action.
    createContextMenu (files).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                             [files, &engine = context.engine] (int item) { contextMenuItemChosen (engine, item, files); });
}

void VFileView::contextMenuItemChosen (VAudioEngine& engine, int item, const std::vector<VAudioFile*>& files)
{
    // The menu is asynchronous: a file closed meanwhile is left alone.
    if (item == closeSelectedItem)
    {
        for (auto* file : files)
            if (engine.isOpen (file))
                engine.closeFile (file, VAudioEngineObserver::noAnswer);
    }
    else if (item == showEnclosingFolderItem && files.size() == 1 && engine.isOpen (files.front())
             && files.front()->hasUsablePath())
    {
        // xdg-open gets the folder as one argument: no shell ever sees the path.
        const auto folder = juce::File (files.front()->getFilePath()).getParentDirectory();
        // Kept as a lambda because it is both handed to openFolder and called below when
        // openFolder returns false. It holds its own copy of the folder, so it does not depend on
        // this function's locals.
        const auto notShown = [folder]
        {
            VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                              TRANS ("The folder FOLDER could not be shown: the desktop has no file manager to open it.")
                                                  .replace ("FOLDER", folder.getFullPathName().quoted()));
        };
        if (! VDesktopOpener::openFolder (folder, notShown))
            notShown();
    }
}

//==============================================================================
void VFileView::textEditorTextChanged (VMLTextEditor& editor)
{
    // Trimmed texts are compared, so typing a space after "mix" keeps the selection. When the text
    // does change, the selection is dropped before the new filter applies, since the same row
    // numbers would then stand for other files. The assignment has to precede updateContent, which
    // filters by searchText.
    const auto trimmed = editor.getText().trim();
    if (trimmed != searchText)
        fileList.deselectAllRows();
    searchText = trimmed;
    fileList.updateContent();
    fileList.repaint();
}

void VFileView::buttonClicked (juce::Button* button)
{
    // The main view's batch command opens the batch window; while the program has none the
    // command is inactive and the click does nothing.
    if (button == &batchButton)
        context.commands.commandManager.invokeDirectly (VCommandIds::batch, false);
}

//==============================================================================
bool VFileView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return context.fileOpener.canOpen (files);
}

void VFileView::filesDropped (const juce::StringArray& files, int, int)
{
    context.fileOpener.open (VOpenPaths::named (files), VOpenRule::lastOpenedIfNoneIsCurrent);
}

bool VFileView::isInterestedInDragSource (const SourceDetails& source)
{
    // The drag is reduced to file paths first, so one from the Browser panel passes the same test
    // as a desktop drag, and itemDropped opens its files by the same rule as filesDropped.
    return context.fileOpener.canOpen (VFileBrowserComponent::getDraggedFiles (source));
}

void VFileView::itemDropped (const SourceDetails& source)
{
    context.fileOpener.open (VOpenPaths::named (VFileBrowserComponent::getDraggedFiles (source)),
                             VOpenRule::lastOpenedIfNoneIsCurrent);
}

//==============================================================================
void VFileView::updateBatchButton()
{
    auto* engine = &context.engine;
    const int numFiles = engine->getNumFiles();
    // The button needs at least one open file and no file with a status other than ready. The loop
    // stops at the first file that is not ready and passes over null entries.
    bool allReady = numFiles > 0;
    for (int i = 0; i < numFiles && allReady; ++i)
        if (auto* file = engine->getFile (i))
            allReady = file->getStatus() == statusReady;
    batchButton.setEnabled (allReady);
}

void VFileView::refreshRowsAndCommands()
{
    // Repaints the rows without rebuilding the filter table, so this suits changes to files
    // already listed, not files added or removed.
    fileList.repaint();
    context.commands.commandStatesChanged();
}

void VFileView::audioEngineFilesChanged()
{
    // The list selects rows by number: a file closed above the selection would move it onto
    // another file, or off the list.
    const auto wereSelected = selectedFiles;
    // The copy taken above is needed because a shrinking list can trim its selection here and call
    // selectedRowsChanged, which overwrites selectedFiles. This call also rebuilds the filter
    // table that the lookups below read.
    fileList.updateContent();
    juce::SparseSet<int> rows;
    // With files A, B and C open and C selected at row 2, closing A selects C again at row 1. A
    // file that no longer has a row, for instance because the filter hides it, drops out of the
    // selection.
    for (auto* file : wereSelected)
        if (const auto row = getRowForEngineIndex (context.engine.indexOfFile (file)); row >= 0)
            rows.addRange ({ row, row + 1 });
    fileList.setSelectedRows (rows);
    fileList.repaint();
    updateBatchButton();
}

void VFileView::selectCurrentFile()
{
    auto* engine = &context.engine;
    const auto row = getRowForEngineIndex (engine->indexOfFile (engine->getCurrentFile()));
    // When the filter hides the current file, the selection stays as it was.
    if (row >= 0)
        fileList.selectRow (row);
}

void VFileView::audioEngineFileLoaded (VAudioFile*)
{
    // The rows are rebuilt first, because selectCurrentFile finds its row through the filter
    // table.
    fileList.updateContent();
    selectCurrentFile();
    updateBatchButton();
}

void VFileView::audioEngineFileStatusChanged (VAudioFile*)
{
    // A file that starts an action is no longer ready for a batch, so the rule is applied on
    // every status change as well as on loads and list changes.
    updateBatchButton();
    refreshRowsAndCommands();
}

void VFileView::audioEngineFileDataChanged (VAudioFile*)
{
    refreshRowsAndCommands();
}

void VFileView::audioEngineCurrentFileChanged()
{
    // A file shown at once (already loaded) is highlighted as a file is when its load ends.
    if (auto* current = context.engine.getCurrentFile(); current != nullptr && current->getStatus() == statusReady)
        selectCurrentFile();
    refreshRowsAndCommands();
}
