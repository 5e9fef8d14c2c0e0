/*
 * Lists the known plug-ins with the excluded files below them, and scans for new plug-ins through
 * a child process. A scan runs from the options menu to scanFor(), whose Scanner asks for folders
 * and hands them to startScanProcess(). The coordinator's messages come back through
 * changeMessageCallback(), and scanFinished() closes the scan, reloads the list from the settings
 * and reports. Meanwhile the Scanner's timer watches for a closed progress window or a lost
 * connection and asks for a cancel. Edits of the list by the user end in saveList(), which also
 * prunes the stored exclusion reasons.
 */
#include "ui/preferences/VPluginListView.h"

#include "document/VSettingKeys.h"
#include "platform/VDesktopOpener.h"
#include "platform/VMessageBox.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"
#include "ui/dialogs/VAlertView.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"
#include "ui/preferences/VPluginScanWindows.h"

using namespace VPluginScanProtocol;

namespace
{
const juce::Colour backgroundColour (VPalette::panelBackground);
const juce::Colour listTextColour (VPalette::text);
const juce::Colour listOutlineColour (VPalette::panelDivider);
const juce::Colour highlightColour (VPalette::accent);
const juce::Colour excludedTextColour (VPalette::excludedText);

constexpr int headerHeight = 22;
constexpr int rowHeight = 20;
constexpr int pageMargin = 2;

// Keeps what follows the last "/"; an entry without one stays whole. "/Library/A.vst3" and
// "B.vst3" give "A.vst3, B.vst3".
juce::String joinFileNames (const juce::StringArray& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.fromLastOccurrenceOf ("/", false, false));
    return names.joinIntoString (", ");
}

} // namespace

//==============================================================================
VPluginListView::VPluginListView (juce::AudioPluginFormatManager& manager, juce::KnownPluginList& knownPluginList,
                                  const juce::File& crashListFile, juce::PropertiesFile* properties)
    : formatManager (manager),
      list (knownPluginList),
      deadMansPedalFile (crashListFile),
      propertiesToUse (properties),
      scanExecutable (juce::File::getSpecialLocation (juce::File::currentExecutableFile))
{
    tableModel = std::make_unique<TableModel> (*this, list);

    auto& header = table.getHeader();
    // The numbers are the initial, smallest and largest width. The name column starts as the
    // sorted one, so the first sort is alphabetical.
    header.addColumn (TRANS ("Plug-in Name"), TableModel::nameColumn, 200, 100, 700,
                      juce::TableHeaderComponent::defaultFlags | juce::TableHeaderComponent::sortedForwards);
    header.addColumn (TRANS ("Format"), TableModel::formatColumn, 80, 80, 80, juce::TableHeaderComponent::notResizable);
    header.addColumn (TRANS ("Manufacturer"), TableModel::manufacturerColumn, 200, 100, 300);
    header.addColumn (TRANS ("Category"), TableModel::categoryColumn, 100, 100, 200);
    // Not sortable, as TableModel::sortOrderChanged() has no order for this column.
    header.addColumn (TRANS ("Description"), TableModel::descriptionColumn, 300, 100, 500,
                      juce::TableHeaderComponent::notSortable);
    table.setHeaderHeight (headerHeight);
    table.setRowHeight (rowHeight);
    table.setMultipleSelectionEnabled (true);
    table.setColour (juce::ListBox::backgroundColourId, backgroundColour);
    table.setColour (juce::ListBox::textColourId, listTextColour);
    table.setColour (juce::ListBox::outlineColourId, listOutlineColour);
    table.setModel (tableModel.get());
    // Set on the page and not on the table: TableModel::paintRowBackground() looks the colour up
    // through its owner.
    setColour (juce::TextEditor::highlightColourId, highlightColour);
    addAndMakeVisible (table);

    optionsButton.setButtonText (TRANS ("Options..."));
    optionsButton.setTriggeredOnMouseDown (true);
    VTimeDisplayLookAndFeel::styleOutlinedButton (optionsButton);
    optionsButton.addListener (this);
    addAndMakeVisible (optionsButton);

    setSize (400, 600);
    list.addChangeListener (this);
    // Registering sends no message for what the list already holds, so the first refresh is made
    // by hand. The callback ignores its argument.
    changeListenerCallback (nullptr);

    // Files that an earlier crash left in the crash list are excluded before that list is deleted;
    // the other order would lose them. The page already listens, so the new exclusions reach the
    // table.
    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (list, deadMansPedalFile);
    deadMansPedalFile.deleteFile();
    setOpaque (true);
}

VPluginListView::~VPluginListView()
{
    // The page stops listening before its parts go. The scanner follows the scan process, since
    // its timer reads the coordinator through the page. The table holds a plain pointer to its
    // model, so it is detached before the model is destroyed.
    list.removeChangeListener (this);
    optionsButton.removeListener (this);
    optionsButton.setLookAndFeel (nullptr);
    stopScanProcess();
    scanner.reset();
    table.setModel (nullptr);
    tableModel.reset();
}

void VPluginListView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void VPluginListView::resized()
{
    auto area = getLocalBounds().reduced (pageMargin);
    // Cut from the bottom up: first the button, then the gap, and the table takes what remains.
    optionsButton.setBounds (area.removeFromBottom (optionsButtonHeight).withWidth (optionsButtonWidth));
    area.removeFromBottom (gapBelowTable);
    table.setBounds (area);
}

bool VPluginListView::isInterestedInFileDrag (const juce::StringArray&)
{
    // Any drag is accepted; filesDropped() leaves it to the plug-in formats to tell which files
    // they can use.
    return true;
}

void VPluginListView::filesDropped (const juce::StringArray& files, int, int)
{
    // Dropped files are examined in this process, not in a scan child. The call needs typesFound,
    // but the page doesn't use it: the table follows the list's change message.
    juce::OwnedArray<juce::PluginDescription> typesFound;
    list.scanAndAddDragAndDroppedFiles (formatManager, files, typesFound);
}

void VPluginListView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The sort ends in TableModel::sortOrderChanged(), which reorders the list itself. Row numbers
    // therefore stay valid as list indices.
    table.getHeader().reSortTable();
    table.updateContent();
    table.repaint();
}

void VPluginListView::scanFor (juce::AudioPluginFormat& format)
{
    // A factory that returns null is treated like no factory, so the Scanner is given windows in
    // both cases.
    auto windows = scanWindowsFactory ? scanWindowsFactory() : nullptr;
    if (windows == nullptr)
        windows = std::make_unique<VPluginScanWindows>();

    scanner = std::make_unique<Scanner> (*this, format, propertiesToUse, allowAsync,
                                         dialogTitle.isNotEmpty() ? dialogTitle : TRANS ("Scanning for plug-ins..."),
                                         dialogText.isNotEmpty() ? dialogText : TRANS ("Searching for all possible plug-in files..."),
                                         std::move (windows));
    // Called only after the scanner is stored: a scan can end within begin(), and scanFinished()
    // then has to find this object in the member.
    scanner->begin();
}

void VPluginListView::startScanProcess (const juce::String& formatName, const juce::StringArray& searchPaths)
{
    // One child at a time; a second request leaves the running scan alone.
    if (scanMaster != nullptr)
        return;

    scanMaster = std::make_unique<VPluginScanCoordinator> (list, propertiesToUse, deadMansPedalFile, formatName, searchPaths,
                                                           VPluginScanProtocol::getTimedOutFilesSignal());
    // Registered before the launch, so that no message from the child is missed.
    scanMaster->addChangeListener (this);
    if (scanMaster->launch (scanExecutable))
        return;

    // Nothing will ever answer: say so and end the scan now, so a later scan can start.
    scanMaster.reset();
    VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, TRANS ("Scan message"),
                                      TRANS ("The plug-in scan process could not be started.") + "\n"
                                          + scanExecutable.getFullPathName());
    // With the coordinator gone and no failed files, scanFinished() shows no second message here.
    // It closes the windows and lets the Scanner go.
    scanFinished ({});
}

void VPluginListView::updateScanProgress (const juce::String& text, double progress)
{
    // Kept in the page; the Scanner's timer copies it into its own value on its next tick.
    scanProgress = progress;
    if (scanner != nullptr)
        scanner->getWindows().setProgressText (text);
}

// Adds the files named in the crash list to the exclusions and returns just those that were not
// excluded before. With b already excluded, the lines a, a, b return only a, since the second a is
// found in the list by then.
juce::StringArray VPluginListView::excludeCrashedFiles()
{
    juce::StringArray lines, newlyExcluded;
    deadMansPedalFile.readLines (lines);
    lines.removeEmptyStrings();

    for (const auto& file : lines)
    {
        if (list.getBlacklistedFiles().contains (file))
            continue;
        list.addToBlacklist (file);
        newlyExcluded.add (file);
    }
    return newlyExcluded;
}

// Ends a scan that completed, was cancelled or never started. The coordinator, if there is one,
// must still exist, because the report is built from it; the caller drops it afterwards.
void VPluginListView::scanFinished (const juce::StringArray& failed)
{
    const auto failedNames = joinFileNames (failed);

    // The scanner may be what called us; it goes once this call has returned.
    if (scanner != nullptr)
    {
        // Everything that refers to the list or the windows goes now; only the object waits.
        scanner->closeWindows();
        // The pending message now owns the Scanner and deletes it when it is handled or discarded.
        // The page may be gone by then, which is fine, as closeWindows() has already released the
        // directory scanner and the Scanner's destructor does not use its owner.
        std::shared_ptr<Scanner> finishedScanner (scanner.release());
        juce::MessageManager::callAsync ([finishedScanner] {});
    }

    if (propertiesToUse != nullptr)
    {
        // The file is read again first, so that a list written to it by another process during the
        // scan is the one taken over. Without a stored list the one in memory stays.
        propertiesToUse->reload();
        if (auto xml = propertiesToUse->getXmlValue (VSettingKeys::pluginList))
            list.recreateFromXml (*xml);
    }

    // Refreshes at once and doesn't wait for the list's change message, which arrives later.
    table.getHeader().reSortTable();
    table.updateContent();
    table.repaint();

    juce::String report;
    if (scanMaster != nullptr)
    {
        // A copy, to which the files found in the crash list are added below. That has to follow
        // recreateFromXml() above, which replaces the exclusions along with the plug-ins.
        auto excludedNow = scanMaster->getExcludedFiles();
        bool lostWithoutBlame = false;
        if (scanMaster->hasLostConnection())
        {
            // Only a file that this scan's child left in the crash list is to blame; older
            // exclusions and ends without a crashing file (a killed child) name nobody.
            const auto crashed = excludeCrashedFiles();
            for (const auto& file : crashed)
                excludedNow.set (file, Reason::crashed);
            // Saved only when something was added; otherwise the list still matches what was just
            // loaded.
            if (! crashed.isEmpty())
                saveList();
            lostWithoutBlame = crashed.isEmpty();
        }
        // excludedNow already holds the crashed files, so getSkippedFiles() leaves them out and
        // they are not reported twice.
        report = getScanReport (excludedNow, getSkippedFiles (scanMaster->getSearchPaths(), excludedNow), failed);
        if (lostWithoutBlame)
            report = TRANS ("The scan process ended unexpectedly.") + (report.isNotEmpty() ? "\n\n" + report : juce::String());
    }

    if (report.isNotEmpty())
        showScanMessage (report);
    else if (failed.size() > 0)
        VMessageBox::showMessageBoxAsync (VMessageBox::infoIcon, TRANS ("Scan complete"),
                                          TRANS ("Note that the following files appeared to be plugin files, but failed to load correctly")
                                              + ":\n\n" + failedNames);
}

void VPluginListView::stopScanProcess()
{
    scanMaster.reset();
}

void VPluginListView::changeMessageCallback (VChangeBroadcaster* source, const juce::String& property)
{
    // Ignores messages that don't come from the coordinator of the running scan, including those
    // that arrive when there is none.
    if (scanMaster == nullptr || source != scanMaster.get())
        return;

    if (property == VPluginScanCoordinator::finishedProperty)
    {
        // Taken as a copy before the scan is closed down. scanFinished() still reads the
        // coordinator for its report, so stopScanProcess() comes last.
        const auto failed = scanMaster->getFailedFiles();
        scanFinished (failed);
        stopScanProcess();
    }
    else if (property == VPluginScanCoordinator::updateProgressProperty)
    {
        updateScanProgress (TRANS ("Testing") + ":\n\n" + scanMaster->getPluginBeingScanned(), scanMaster->getProgress());
    }
}

// Rows below numTypes are plug-ins, the rest are excluded files. Going from the bottom up keeps
// the remaining row numbers valid, and lets numTypes be read once, as excluded rows go before any
// plug-in. With 3 plug-ins and 2 excluded files, rows 1 and 4 remove excluded file 1 and then
// plug-in 1.
void VPluginListView::removeSelectedPlugins()
{
    const auto selected = table.getSelectedRows();
    const int numTypes = list.getNumTypes();
    for (int i = selected.size(); --i >= 0;)
    {
        const int row = selected[i];
        if (row < numTypes)
            list.removeType (list.getTypes()[row]);
        else
            list.removeFromBlacklist (list.getBlacklistedFiles()[row - numTypes]);
    }
    saveList();
}

// Each format has its own key, made of the prefix and its name. The format's default folders are
// used until a path has been stored.
juce::FileSearchPath VPluginListView::getLastSearchPath (juce::PropertiesFile& properties, juce::AudioPluginFormat& format)
{
    auto path = juce::FileSearchPath (properties.getValue (VSettingKeys::lastPluginScanPathPrefix + format.getName(),
                                                           format.getDefaultLocationsToSearch().toString()));
    return path;
}

// Changes the value in memory only; the caller saves the file.
void VPluginListView::setLastSearchPath (juce::PropertiesFile& properties, juce::AudioPluginFormat& format,
                                         const juce::FileSearchPath& newPath)
{
    properties.setValue (VSettingKeys::lastPluginScanPathPrefix + format.getName(), newPath.toString());
}

void VPluginListView::showScanMessage (const juce::String& text)
{
    // The Preferences window's own message: it opens above that window, which stays where it is.
    auto view = std::make_unique<VAlertView> (VAlertView::Counted::no);
    view->setMessageFitting (text, scanMessageWidth, scanMessageMaxHeight);
    scanMessageWindow = VDialogFactory::showDialogWindow (scanMessageDialogId, TRANS ("Scan message"), std::move (view));
}

// Builds the message for excluded and skipped files. Failed files alone give an empty text, for
// which scanFinished() shows its simpler message instead.
juce::String VPluginListView::getScanReport (const juce::StringPairArray& excludedNow, const juce::StringPairArray& skipped,
                                             const juce::StringArray& failed)
{
    if (excludedNow.size() == 0 && skipped.size() == 0)
        return {};

    auto lines = [] (const juce::StringPairArray& files)
    {
        juce::StringArray result;
        for (int i = 0; i < files.size(); ++i)
        {
            // A file without a stored reason is reported as crashed.
            const auto reason = files.getAllValues()[i];
            result.add (files.getAllKeys()[i] + ": " + (reason.isNotEmpty() ? TRANS (reason) : TRANS (Reason::crashed)));
        }
        return result.joinIntoString ("\n");
    };

    juce::StringArray parts;
    if (excludedNow.size() > 0)
        parts.add (TRANS ("These files were excluded and will be skipped by every later scan:") + "\n" + lines (excludedNow));
    if (skipped.size() > 0)
        parts.add (TRANS ("These files were skipped, as an earlier scan excluded them:") + "\n" + lines (skipped));
    // Part of every report, since reaching this point means that at least one file was excluded or
    // skipped.
    parts.add (TRANS ("To try an excluded file again, select its red row and remove it from the list."));
    if (failed.size() > 0)
        parts.add (TRANS ("Note that the following files appeared to be plugin files, but failed to load correctly") + ":\n\n"
                   + joinFileNames (failed));
    return parts.joinIntoString ("\n\n");
}

// Finds the files excluded by earlier scans that lie in the scanned folders, at any depth: for
// "/P" the file "/P/a/b.vst3" counts. Files excluded by this scan are left out.
juce::StringPairArray VPluginListView::getSkippedFiles (const juce::StringArray& folders,
                                                        const juce::StringPairArray& excludedNow) const
{
    // The false makes keys case-sensitive, so paths that differ only in case remain separate
    // entries.
    juce::StringPairArray reasons (false);
    if (propertiesToUse != nullptr)
        reasons = readExclusionReasons (*propertiesToUse);

    juce::StringPairArray skipped (false);
    for (const auto& file : list.getBlacklistedFiles())
    {
        // An entry can be an identifier and not a path. It lies in no folder, and juce::File
        // expects an absolute path.
        if (excludedNow.containsKey (file) || ! juce::File::isAbsolutePath (file))
            continue;
        for (const auto& folder : folders)
            if (juce::File::isAbsolutePath (folder) && juce::File (file).isAChildOf (juce::File (folder)))
            {
                // The reason is empty when none is stored; getScanReport() fills in the wording.
                skipped.set (file, reasons[file]);
                break;
            }
    }
    return skipped;
}

// Stores the plug-ins and exclusions, then drops reasons that no longer apply: with reasons for A
// and B but only B still excluded, A's reason goes. Without a settings file nothing is stored, and
// the list lives in memory only.
void VPluginListView::saveList()
{
    if (propertiesToUse == nullptr)
        return;
    if (auto xml = list.createXml())
        propertiesToUse->setValue (VSettingKeys::pluginList, xml.get());

    // Only the reasons of files still excluded are kept.
    const auto reasons = readExclusionReasons (*propertiesToUse);
    juce::StringPairArray kept (false);
    for (const auto& file : list.getBlacklistedFiles())
        if (reasons.containsKey (file))
            kept.set (file, reasons[file]);
    writeExclusionReasons (*propertiesToUse, kept);
    propertiesToUse->saveIfNeeded();
}

void VPluginListView::buttonClicked (juce::Button* button)
{
    if (button != &optionsButton)
        return;

    // The menu returns at once and answers later, when the page may no longer exist.
    juce::Component::SafePointer<VPluginListView> page (this);
    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                                       [page] (int result)
                                       {
                                           if (page != nullptr)
                                               page->optionsMenuCallback (result);
                                       });
}

juce::PopupMenu VPluginListView::createOptionsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (clearListItem, TRANS ("Clear list"));
    menu.addItem (removeSelectedItem, TRANS ("Remove selected plug-in from list"), table.getNumSelectedRows() > 0);
    menu.addItem (showFolderItem, TRANS ("Show folder containing selected plug-in"), canShowSelectedFolder());
    menu.addItem (removeMissingItem, TRANS ("Remove any plug-ins whose files no longer exist"));
    menu.addSeparator();

    for (int i = 0; i < formatManager.getNumFormats(); ++i)
    {
        // The id keeps the format's index even when an earlier format can't scan. If only formats
        // 0 and 2 can, the ids are firstScanItem and firstScanItem + 2, and optionsMenuCallback()
        // subtracts to get 2 back.
        auto* format = formatManager.getFormat (i);
        if (format->canScanForPlugins())
            menu.addItem (firstScanItem + i, TRANS ("Scan for new or updated") + " " + format->getName() + " " + TRANS ("plug-ins"));
    }
    return menu;
}

void VPluginListView::optionsMenuCallback (int result)
{
    switch (result)
    {
        // The menu was dismissed without a choice.
        case 0: break;
        // Clears the plug-ins only; excluded files stay in the list until their rows are removed.
        case clearListItem: list.clear(); saveList(); break;
        case removeSelectedItem: removeSelectedPlugins(); break;
        case showFolderItem: showSelectedFolder(); break;
        case removeMissingItem: removeMissingPlugins(); break;
        default:
            // An index outside the formats gives null, so an unknown id does nothing.
            if (auto* format = formatManager.getFormat (result - firstScanItem))
                scanFor (*format);
            break;
    }
}

// Copies the plug-in into the caller's storage, because getTypes() returns a copy that ends with
// this method and a pointer into it would dangle. Returns null with no selection (row -1) and for
// an excluded file, whose row lies past the plug-ins.
const juce::PluginDescription* VPluginListView::getSelectedPlugin (juce::PluginDescription& storage) const
{
    const int row = table.getSelectedRow();
    const auto types = list.getTypes();
    if (! juce::isPositiveAndBelow (row, types.size()))
        return nullptr;
    storage = types.getReference (row);
    return &storage;
}

bool VPluginListView::canShowSelectedFolder() const
{
    juce::PluginDescription description;
    // The field may hold an identifier instead of a path, so the File is made without the path
    // check; exists() then decides.
    if (auto* d = getSelectedPlugin (description))
        return juce::File::createFileWithoutCheckingPath (d->fileOrIdentifier).exists();
    return false;
}

void VPluginListView::showSelectedFolder()
{
    juce::PluginDescription description;
    // The first test makes sure that the field names something that exists, so the checked File
    // constructor can take it. The second call fills in the description.
    if (canShowSelectedFolder() && getSelectedPlugin (description) != nullptr)
        VDesktopOpener::openFolder (juce::File (description.fileOrIdentifier).getParentDirectory());
}

void VPluginListView::removeMissingPlugins()
{
    // A copy, so removals from the list don't shift the entries still to be checked. Excluded
    // files are not looked at.
    const auto types = list.getTypes();
    for (int i = types.size(); --i >= 0;)
        if (! formatManager.doesPluginStillExist (types.getReference (i)))
            list.removeType (types.getReference (i));
    saveList();
}

//==============================================================================
VPluginListView::Scanner::Scanner (VPluginListView& ownerToUse, juce::AudioPluginFormat& formatToScan,
                                   juce::PropertiesFile* properties, bool allowAsyncInstantiation,
                                   const juce::String& titleToUse, const juce::String& textToUse,
                                   std::unique_ptr<ScanWindows> windowsToUse)
    : owner (ownerToUse), format (formatToScan), propertiesToUse (properties), windows (std::move (windowsToUse)),
      title (titleToUse), text (textToUse), allowAsync (allowAsyncInstantiation)
{
}

// The timer goes first so that it can't fire on parts already released. After scanFinished() the
// windows have been closed once already, and closeWindows() runs again here.
VPluginListView::Scanner::~Scanner()
{
    stopTimer();
    scanner.reset();
    closeWindows();
}

void VPluginListView::Scanner::begin()
{
    auto folders = format.getDefaultLocationsToSearch();
    // A format without default folders is not searched by folder, so there is nothing to choose
    // and the scan starts with an empty path.
    if (folders.getNumPaths() == 0)
    {
        startScan (folders);
        return;
    }

    if (propertiesToUse != nullptr)
        folders = getLastSearchPath (*propertiesToUse, format);

    // The answer can come after this Scanner is gone; the weak reference then drops it.
    juce::WeakReference<Scanner> target (this);
    windows->chooseFolders (folders, [target] (bool scan, const juce::FileSearchPath& chosen)
    {
        if (auto* s = target.get())
            s->chooserDone (scan, chosen);
    });
}

void VPluginListView::Scanner::chooserDone (bool scan, const juce::FileSearchPath& folders)
{
    if (! scan)
    {
        // No child runs yet, so this goes straight to the page's scanFinished(), which closes the
        // windows.
        finishedScan();
        return;
    }

    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        const auto folder = folders[i];
        if (! isDoubtfulFolder (folder))
            continue;

        // Only the first doubtful folder is asked about. The question blocks: the page may end
        // this scan meanwhile.
        juce::WeakReference<Scanner> self (this);
        const bool confirmed = VMessageBox::showOkCancelBox (
            TRANS ("Plugin Scanning"),
            TRANS ("If you choose to scan folders that contain non-plugin files, then scanning may take a long time, "
                   "and can cause crashes when attempting to load unsuitable files.")
                + "\n" + TRANS ("Are you sure you want to scan the folder \"XYZ\"?").replace ("XYZ", folder.getFullPathName()));
        // The Scanner no longer exists, so not even a member may be read here.
        if (self == nullptr)
            return;
        // One confirmation covers the whole path: all chosen folders are scanned, not just the one
        // asked about.
        if (confirmed)
            startScan (folders);
        else
            finishedScan();
        return;
    }

    startScan (folders);
}

// A folder is doubtful when it is a root, one of the listed places, or a parent of one. With the
// home folder "/home/u", both "/home" and "/home/u" are doubtful, while "/home/u/.vst3" is not,
// unless a listed place is or lies inside it.
bool VPluginListView::Scanner::isDoubtfulFolder (const juce::File& folder)
{
    if (folder.isRoot())
        return true;

    for (auto location : { juce::File::globalApplicationsDirectory, juce::File::userHomeDirectory,
                           juce::File::userDocumentsDirectory, juce::File::userDesktopDirectory, juce::File::tempDirectory,
                           juce::File::userMusicDirectory, juce::File::userMoviesDirectory, juce::File::userPicturesDirectory })
    {
        const auto special = juce::File::getSpecialLocation (location);
        // The platform has no such place, so there is no path to compare with.
        if (special.getFullPathName().isEmpty())
            continue;
        if (folder == special || special.isAChildOf (folder))
            return true;
    }
    return false;
}

void VPluginListView::Scanner::startScan (const juce::FileSearchPath& folders)
{
    // Applies the crash list to the page's list; the scanning itself happens in the child.
    scanner = std::make_unique<juce::PluginDirectoryScanner> (owner.list, format, folders, true, owner.deadMansPedalFile,
                                                              allowAsync);

    if (propertiesToUse != nullptr)
    {
        // Stored before the child starts, so the folders are remembered even if the scan is
        // cancelled or fails.
        setLastSearchPath (*propertiesToUse, format, folders);
        propertiesToUse->saveIfNeeded();
    }

    // The window has to be up before the timer starts, because timerCallback() takes a missing
    // progress window for a cancel. It also precedes the launch, which can fail and close the
    // windows at once.
    windows->showProgress (title, text, progress);

    juce::StringArray paths;
    for (int i = 0; i < folders.getNumPaths(); ++i)
        paths.add (folders[i].getFullPathName());

    // A failed launch runs scanFinished() inside the call below. That only releases this Scanner
    // and deletes it later, so the weak reference may still be set; comparing with the page's
    // scanner is what shows that the scan has ended.
    juce::WeakReference<Scanner> target (this);
    owner.startScanProcess (format.getName(), paths);
    // A child that could not start ends the scan, and with it this scanner, at once.
    if (target != nullptr && owner.scanner.get() == this)
        startTimer (pollIntervalMs);
}

void VPluginListView::Scanner::timerCallback()
{
    // Once set, finished stays set, so the cancel is repeated until the scan is closed.
    if (! windows->isProgressShowing() || (owner.scanMaster != nullptr && owner.scanMaster->hasLostConnection()))
        finished = true;

    progress = owner.scanProgress;

    // The subtraction below is unsigned and survives the counter's wrap: from 0xFFFFFF00 to
    // 0x00000100 it gives 512 ms.
    const auto now = juce::Time::getMillisecondCounter();
    if (finished && (lastCancelSent == 0 || now - lastCancelSent >= (juce::uint32) cancelRepeatMs))
    {
        // Zero means that no cancel was sent yet, so a counter that reads 0 is stored as 1.
        lastCancelSent = juce::jmax ((juce::uint32) 1, now);
        finishedScan();
    }
}

// With a coordinator this only asks for the cancel; the page ends the scan when the finished
// message arrives. Without one there is nobody to answer, so the page ends it directly.
void VPluginListView::Scanner::finishedScan()
{
    if (owner.scanMaster != nullptr)
        owner.scanMaster->sendCancel();
    else
        owner.scanFinished ({});
}

// Runs from scanFinished() and again from the destructor, so a second call has to do no harm.
// Stopping the timer first keeps it from reading the closed progress window as a cancel.
void VPluginListView::Scanner::closeWindows()
{
    stopTimer();
    scanner.reset();
    if (windows != nullptr)
        windows->closeWindows();
}

//==============================================================================
VPluginListView::TableModel::TableModel (VPluginListView& ownerToUse, juce::KnownPluginList& listToShow)
    : owner (ownerToUse), list (listToShow)
{
}

// Plug-ins come first, then excluded files. Removal, cell text and text colour all rely on this
// order.
int VPluginListView::TableModel::getNumRows()
{
    return list.getNumTypes() + list.getBlacklistedFiles().size();
}

void VPluginListView::TableModel::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (owner.findColour (juce::TextEditor::highlightColourId));
}

// Looks the row up afresh on each call. A row past both parts, as can occur before the table has
// taken in a shorter list, gives an empty text.
juce::String VPluginListView::TableModel::getCellText (int row, int column) const
{
    const auto types = list.getTypes();
    if (row >= 0 && row < types.size())
    {
        const auto& description = types.getReference (row);
        switch (column)
        {
            case nameColumn: return description.name;
            case formatColumn: return description.pluginFormatName;
            case categoryColumn: return description.category.isNotEmpty() ? description.category : juce::String ("-");
            case manufacturerColumn: return description.manufacturerName;
            case descriptionColumn:
            {
                juce::StringArray items;
                // The descriptive name is left out when it repeats the name: "Echo" with version
                // "1.2" shows "1.2", while a descriptive name "Tape delay" shows "Tape delay -
                // 1.2".
                if (description.descriptiveName != description.name)
                    items.add (description.descriptiveName);
                items.add (description.version);
                items.removeEmptyStrings();
                return items.joinIntoString (" - ");
            }
            default: return {};
        }
    }

    const auto excluded = list.getBlacklistedFiles();
    // Excluded files are numbered from the end of the plug-ins: with 3 plug-ins, row 4 is excluded
    // file 1.
    const int index = row - types.size();
    if (index < 0 || index >= excluded.size())
        return {};

    if (column == nameColumn)
        return excluded[index].fromLastOccurrenceOf ("/", false, false);
    if (column == descriptionColumn)
        return TRANS (deactivatedText);
    return {};
}

juce::Colour VPluginListView::TableModel::getTextColour (int row, bool selected) const
{
    // Tested before the selection, so an excluded file keeps its colour when selected.
    if (row >= list.getNumTypes())
        return excludedTextColour;
    return selected ? juce::Colours::white : listTextColour;
}

void VPluginListView::TableModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    const auto text = getCellText (row, column);
    if (text.isEmpty())
        return;

    juce::AttributedString attributed;
    // The font takes 70 percent of the row height, 14 for a row of 20. The limits keep the size
    // above zero for a row without height.
    attributed.append (text, juce::Font (juce::jlimit (0.1f, 10000.0f, (float) height * 0.7f)), getTextColour (row, selected));
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::none);
    attributed.draw (g, juce::Rectangle<float> (4.0f, 0.0f, (float) (width - 6), (float) height));
}

// Sorts the shared list itself and not a view of it, so the new order is also the one that
// saveList() stores.
void VPluginListView::TableModel::sortOrderChanged (int column, bool forwards)
{
    switch (column)
    {
        case nameColumn: list.sort (juce::KnownPluginList::sortAlphabetically, forwards); break;
        case formatColumn: list.sort (juce::KnownPluginList::sortByFormat, forwards); break;
        case categoryColumn: list.sort (juce::KnownPluginList::sortByCategory, forwards); break;
        case manufacturerColumn: list.sort (juce::KnownPluginList::sortByManufacturer, forwards); break;
        default: break;
    }
}

// The row passed in is ignored: the key removes the whole selection, plug-ins and excluded files
// alike.
void VPluginListView::TableModel::deleteKeyPressed (int)
{
    owner.removeSelectedPlugins();
}
