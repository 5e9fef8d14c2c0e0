/*
 * Shows a batch engine's job list as a two-column table and turns button clicks into changes to
 * that list, to its jobs and to the run. The engine holds the list: row i is job i, so after
 * adding, removing or swapping jobs the table must be told to update its content. Settings travel
 * by job id: a "Configure" button carries the id, configureJob stores it in the dialog's results,
 * and dialogResultReturned uses it to find the job again. Change messages from the engine refresh
 * the overlay, the button states and the text about open files.
 */
#include "ui/batch/VBatchView.h"

#include "batch/VExportBatchJob.h"
#include "batch/VNormalizeBatchJob.h"
#include "batch/VProcessorBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/batch/VBatchExportFileView.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/dialogs/VDialogView.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
constexpr int columnWidth = 250;
constexpr int headerHeight = 22;
constexpr int rowHeight = 26;
constexpr int menuItemHeight = 19;
constexpr int filesGap = 2;   // between the table, the files text and the buttons
// Column ids start at 1 because the JUCE table header does not accept 0 as an id.
enum Columns { taskColumn = 1, settingsColumn = 2 };

/** The dialog window's panel, whatever window class holds it. */
juce::Component* contentOf (juce::Component* window)
{
    // The cast gives null for a null window as well, so callers can pass on the result of
    // openDialog unchecked and test only what comes back.
    if (auto* documentWindow = dynamic_cast<juce::ResizableWindow*> (window))
        return documentWindow->getContentComponent();
    return nullptr;
}
} // namespace

VBatchView::VBatchView (std::unique_ptr<Host> hostToUse, VAudioEngine& audioEngineToUse, VAudioProcessorFactory& processorFactoryToUse,
                        VProcessorOpener& processorOpenerToUse, int maxFiles)
    : engine (audioEngineToUse, processorFactoryToUse, maxFiles), host (std::move (hostToUse)), audioEngine (audioEngineToUse),
      processorOpener (processorOpenerToUse)
{
    // Must happen before configureJob asks the host for the batch export dialog, which the factory
    // can build only once its panel is registered.
    VBatchExportFileView::registerWithDialogFactory();

    // The Go button skips styleButton: it keeps the inherited look and feel with its own accent
    // colour, so it needs its own addListener call here and no look-and-feel reset in the
    // destructor.
    goButton.setColour (juce::TextButton::buttonColourId, juce::Colour (VPalette::accent));
    goButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (VPalette::accent));
    goButton.addListener (this);
    addAndMakeVisible (goButton);
    for (auto* button : { &undoButton, &closeButton, &addButton, &removeButton, &upButton, &downButton })
    {
        styleButton (*button);
        addAndMakeVisible (button);
    }

    auto& header = table.getHeader();
    const std::pair<int, const char*> columns[] = { { taskColumn, "Task" }, { settingsColumn, "Settings" } };
    // Width, minimum and maximum are all 250, and the flags leave out resizing, dragging and
    // sorting. Sorting by header would break the rule that row i is job i.
    for (const auto& [id, name] : columns)
        header.addColumn (TRANS (name), id, columnWidth, columnWidth, columnWidth,
                          juce::TableHeaderComponent::visible | juce::TableHeaderComponent::appearsOnColumnMenu);
    table.setHeaderHeight (headerHeight);
    table.setRowHeight (rowHeight);
    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (VPalette::panelBackground));
    table.setColour (juce::ListBox::textColourId, juce::Colour (VPalette::text));
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (VPalette::panelDivider));
    table.setOutlineThickness (1);
    table.getViewport()->setScrollBarsShown (true, false);   // the two columns fill the width
    addAndMakeVisible (table);

    filesText.setBorder ({});
    filesText.setIndents (0, 0);
    // Font and colour come before updateFilesText because a JUCE TextEditor applies them to text
    // inserted afterwards, not to text it already holds.
    filesText.setFont (juce::Font (textHeight));
    filesText.setColour (juce::TextEditor::textColourId, juce::Colour (VPalette::text));
    addAndMakeVisible (filesText);
    updateFilesText();

    // Starts hidden and is shown by changeListenerCallback while a batch runs. Added after the
    // other controls, it lies over them; a control that must stay reachable during a run has to be
    // added after it, as the Cancel button is.
    addChildComponent (overlay);
    styleButton (cancelButton);
    addAndMakeVisible (cancelButton);   // above the overlay

    engine.addChangeListener (this);
    // The reporter captures this without a guard, which relies on the engine being a member of the
    // view.
    engine.setSummaryReporter ([this] (const VBatchEngine::Summary& summary)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, TRANS ("Batch"), describeSummary (summary));
    });
    // With no row selected, the update that follows leaves Remove, Up and Down disabled at the
    // start.
    table.deselectAllRows();
    updateButtonStates();

    setOpaque (true);
    // Setting the size calls resized, which places every child and reads the font of the files
    // text, so it comes after all of them are set up.
    setSize (viewWidth, viewHeight);
}

// Cuts the links that point back to this view or to the shared look and feel before the members
// are destroyed. A button newly passed to styleButton in the constructor belongs in this list too.
VBatchView::~VBatchView()
{
    engine.removeChangeListener (this);
    table.setModel (nullptr);
    for (auto* button : { &cancelButton, &undoButton, &closeButton, &addButton, &removeButton, &upButton, &downButton })
        button->setLookAndFeel (nullptr);
}

// Also registers the view as listener, so the "Configure" buttons made later in
// refreshComponentForCell report to the same buttonClicked as the fixed ones.
void VBatchView::styleButton (juce::TextButton& button)
{
    button.setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (VPalette::text));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (VPalette::button));
    button.addListener (this);
}

// Finds a fixed button by its untranslated text, comparing translated forms; "Up" is the exception
// and goes through upText. The "Configure" buttons in the table are not searched, and an unknown
// text gives null.
juce::Button* VBatchView::getButton (const juce::String& text)
{
    for (auto* button : { &cancelButton, &goButton, &undoButton, &closeButton, &addButton, &removeButton, &upButton, &downButton })
        if (button->getButtonText() == (text == "Up" ? upText() : TRANS (text)))
            return button;
    return nullptr;
}

// Creating a folder that already exists changes nothing, so this can be called for each new export
// job and again as the fallback in dialogResultReturned.
juce::File VBatchView::getDefaultOutputFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (outputFolderName);
    folder.createDirectory();
    return folder;
}

//==============================================================================
void VBatchView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VPalette::panelBackground));
}

void VBatchView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int bottomY = h - buttonHeight - 8;
    addButton.setBounds (margin, 8, buttonWidth, buttonHeight);
    removeButton.setBounds (addButton.getRight() + margin, 8, buttonWidth, buttonHeight);
    // The right-hand buttons are placed from the right edge inwards, each from its neighbour's
    // position, so the order of these calls matters: Down before Up, then Go, Cancel and Undo.
    downButton.setBounds (w - buttonStep, 8, buttonWidth, buttonHeight);
    upButton.setBounds (downButton.getX() - buttonStep, 8, buttonWidth, buttonHeight);
    goButton.setBounds (w - buttonStep, bottomY, buttonWidth, buttonHeight);
    cancelButton.setBounds (goButton.getX() - buttonStep, bottomY, buttonWidth, buttonHeight);
    undoButton.setBounds (cancelButton.getX() - buttonStep, bottomY, buttonWidth, buttonHeight);
    closeButton.setBounds (margin, bottomY, buttonWidth, buttonHeight);

    // The line height is rounded up before multiplying, so the last line shown is not cut off: a
    // font height of 14.3 counts as 15 for each line.
    const int filesHeight = filesLinesShown * (int) std::ceil (filesText.getFont().getHeight());
    const int filesTop = bottomY - filesHeight - filesGap;
    filesText.setBounds (margin, filesTop, w - 2 * margin, filesHeight);
    // The table normally starts at 42, below the top buttons, and fills the space down to the
    // files text: with filesTop at 300 its height is 300 - 2 - 42 = 256. In a very low view the
    // minimum keeps its top from passing filesTop.
    const int tableTop = juce::jmin (filesTop, 42);
    table.setBounds (0, tableTop, w, filesTop - filesGap - tableTop);
    overlay.setBounds (getLocalBounds());
}

//==============================================================================
int VBatchView::getNumRows()
{
    return engine.getNumJobs();
}

void VBatchView::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    // A row index past the last job paints neither highlight nor divider.
    if (row >= engine.getNumJobs())
        return;
    if (selected)
        g.fillAll (juce::Colour (VPalette::accent));
    g.setColour (juce::Colour (VPalette::batchDivider));
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
}

juce::String VBatchView::getRowText (const VBatchJob& job)
{
    return job.getDisplayText();
}

void VBatchView::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    // The settings column paints nothing here because refreshComponentForCell puts a button there.
    const auto job = engine.getJob (row);
    if (column != taskColumn || job == nullptr)
        return;

    const auto text = getRowText (*job);
    g.setColour (selected ? juce::Colours::white : juce::Colour (VPalette::text));
    g.setFont (juce::Font (textHeight));
    // Text starts at 4 and is width - 6 wide, leaving 2 pixels before the divider: in a 250 pixel
    // column it spans 4 to 248. Longer text ends in an ellipsis.
    g.drawText (text, 4, 0, width - 6, height, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (VPalette::batchDivider));
    g.drawLine ((float) width, 0.0f, (float) width, (float) height);
}

// Follows the JUCE contract for cell components: the table owns what is returned, and an existing
// component that is not returned must be deleted here. A reused button may have served another
// row, so its id is set on every call and not just at creation.
juce::Component* VBatchView::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    const auto job = engine.getJob (row);
    if (column != settingsColumn || job == nullptr)
    {
        delete existing;
        return nullptr;
    }

    // Null both for a cell without a component and for one of another type; deleting null is
    // harmless, so one path covers both.
    auto* button = dynamic_cast<juce::TextButton*> (existing);
    if (button == nullptr)
    {
        delete existing;
        button = new juce::TextButton (TRANS ("Configure"));
        // buttonClicked recognises these buttons by this name, since there is one for each row and
        // no member to compare with.
        button->setName (configureButtonName);
        styleButton (*button);
    }
    // The button names the job it stands for, whichever row that job moves to.
    button->setComponentID (juce::String (job->getId()));
    return button;
}

void VBatchView::backgroundClicked (const juce::MouseEvent&)
{
    // Clearing the selection leads to selectedRowsChanged, which disables the buttons that need a
    // row.
    table.deselectAllRows();
}

void VBatchView::selectedRowsChanged (int)
{
    updateButtonStates();
}

// Up and Down depend only on a selection, not on its position: at either end of the list they stay
// enabled and moveSelectedJob deals with the missing neighbour.
void VBatchView::updateButtonStates()
{
    const bool rowSelected = table.getNumSelectedRows() > 0;
    for (auto* button : { &removeButton, &upButton, &downButton })
        button->setEnabled (rowSelected);
    undoButton.setEnabled (engine.hasBatchRun());
}

//==============================================================================
void VBatchView::buttonClicked (juce::Button* button)
{
    if (button == &goButton)
    {
        // A start can fail without a reason given; then no message appears. Otherwise the refusal
        // lists what kept the batch from starting.
        if (! engine.startBatch() && ! engine.getRefusal().isEmpty())
            VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, TRANS ("Batch"), describeRefusal (engine.getRefusal()));
        updateButtonStates();
    }
    else if (button == &cancelButton)
        engine.cancelBatch();
    else if (button == &undoButton)
        engine.undoBatch();
    else if (button == &closeButton)
    {
        // Takes the same route as the window's own close button, so both ways of closing behave
        // alike. Outside a document window the click does nothing.
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->closeButtonPressed();
    }
    else if (button == &addButton)
        showAddMenu();
    else if (button == &removeButton)
    {
        // The selected row is -1 when nothing is selected, which the range check catches.
        const int row = table.getSelectedRow();
        if (row >= 0 && row < engine.getNumJobs())
        {
            engine.removeJob (row);
            // Without this the selection would stay on the row number and so pass to the job that
            // moved up into it, and a second click would remove that one too.
            table.deselectAllRows();
            table.updateContent();
            table.repaint();
        }
    }
    else if (button == &upButton)
        moveSelectedJob (-1);
    else if (button == &downButton)
        moveSelectedJob (1);
    else if (button->getName() == configureButtonName)
        configureJob (button->getComponentID().getLargeIntValue());
}

// Swaps the selected job with its neighbour and lets the selection follow, so repeated clicks
// carry one job along: row 2 with step -1 becomes row 1. At the ends of the list the neighbour is
// -1 or one past the last row, and the result of swapJobs decides whether anything happens.
void VBatchView::moveSelectedJob (int step)
{
    const int row = table.getSelectedRow();
    const int other = row + step;
    if (row < 0 || ! engine.swapJobs (row, other))
        return;
    // Refreshing the content also gives the "Configure" buttons the ids of the jobs now in their
    // rows.
    table.updateContent();
    table.selectRow (other);
    table.repaint();
}

void VBatchView::showAddMenu()
{
    juce::PopupMenu processors;
    if (host != nullptr)
        host->addProcessorItems (processors);

    juce::PopupMenu menu;
    menu.addItem (exportEntry, TRANS ("Export"));
    menu.addItem (normalizeEntry, TRANS ("Normalize"));
    menu.addSeparator();
    menu.addSubMenu (TRANS ("Processor"), processors);

    // The menu returns at once and its callback runs later, when the view may already be gone; the
    // weak reference is then null.
    juce::WeakReference<VBatchView> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton).withStandardItemHeight (menuItemHeight),
                        [self] (int entry)
                        {
                            // JUCE reports 0 when the menu is dismissed without a choice.
                            if (self == nullptr || entry == 0)
                                return;
                            if (entry == exportEntry)
                                self->addJob (VBatchJob::exportKind, entry);
                            else if (entry == normalizeEntry)
                                self->addJob (VBatchJob::normalizeKind, entry);
                            else
                                self->addJob (VBatchJob::processorKind, entry);
                        });
}

// Builds a job with starting settings, so it has values to run with before its dialog was ever
// opened. For a processor the menu entry is resolved here and the identifier kept, because menu
// ids mean nothing once the menu has changed.
void VBatchView::addJob (const juce::String& kind, int menuEntry)
{
    VBatchJob::Ptr job;
    if (kind == VBatchJob::exportKind)
    {
        auto exportJob = std::make_shared<VExportBatchJob>();
        exportJob->outputFolder = getDefaultOutputFolder();
        exportJob->outputFormat.codec = codecPCM;
        exportJob->outputFormat.format = formatWAV;
        exportJob->outputFormat.sampleRate = 44100;
        exportJob->outputFormat.numChannels = 2;
        job = exportJob;
    }
    else if (kind == VBatchJob::normalizeKind)
    {
        auto normalizeJob = std::make_shared<VNormalizeBatchJob>();
        normalizeJob->channelIndependent = true;
        normalizeJob->removeDC = false;
        normalizeJob->targetMaximum = 1.0f;
        job = normalizeJob;
    }
    else if (kind == VBatchJob::processorKind && host != nullptr)
    {
        auto processorJob = std::make_shared<VProcessorBatchJob>();
        processorJob->processorIdentifier = host->getProcessorForMenuId (menuEntry, processorJob->pluginDescription);
        // The host found no processor for this entry, so no job is added.
        if (processorJob->processorIdentifier.isEmpty())
            return;
        if (processorJob->isPlugin())
            processorJob->processorName = processorJob->pluginDescription != nullptr ? processorJob->pluginDescription->name
                                                                                     : juce::String();
        else
            processorJob->processorName = VAudioProcessorFactory::getLongNameFor (processorJob->processorIdentifier);
        job = processorJob;
    }
    // Reached without a job for an unknown kind, or for a processor when there is no host.
    if (job == nullptr)
        return;

    engine.addJob (job);
    table.updateContent();
    table.repaint();
}

// Opens the editor for one job and returns without waiting for it. Export and normalize settings
// come back through dialogResultReturned; a processor job is handed to the opener instead. A job
// removed since its button was set up is simply not found.
void VBatchView::configureJob (juce::int64 jobId)
{
    const auto job = engine.getJobById (jobId);
    if (job == nullptr || host == nullptr)
        return;

    if (auto* exportJob = dynamic_cast<VExportBatchJob*> (job.get()))
    {
        auto* panel = dynamic_cast<VBatchExportFileView*> (contentOf (host->openDialog (VDialogIds::batchExportFile, this)));
        if (panel == nullptr)
            return;
        panel->showFolder (exportJob->outputFolder);
        // A job whose dialog was never confirmed may have no saved values; the panel then keeps
        // its own initial choices instead of being set from missing entries.
        if (exportJob->values.size() > 0)
            panel->restoreFromValues (exportJob->values);
        panel->getResults().set (jobIdKey, jobId);
    }
    else if (auto* normalizeJob = dynamic_cast<VNormalizeBatchJob*> (job.get()))
    {
        auto* panel = dynamic_cast<VDialogView*> (contentOf (host->openDialog (VDialogIds::normalize, this)));
        if (panel == nullptr)
            return;
        for (juce::HashMap<juce::String, juce::var>::Iterator it (normalizeJob->values); it.next();)
            panel->getResults().set (it.getKey(), it.getValue());
        // Set after the copy, because the saved values contain the id entry of an earlier result
        // as well.
        panel->getResults().set (jobIdKey, jobId);
    }
    else if (auto* processorJob = dynamic_cast<VProcessorBatchJob*> (job.get()))
    {
        // The job's own plug-in, never whatever a menu or the list now shows where it was added.
        if (! processorJob->isPlugin())
            processorOpener.open (processorJob->processorIdentifier, processorJob);
        else if (processorJob->pluginDescription != nullptr)
            processorOpener.open (*processorJob->pluginDescription, processorJob);
    }
}

void VBatchView::dialogResultReturned (const juce::String& dialogId, VDialogResults& results)
{
    // A result for a job removed meanwhile finds nothing and is dropped.
    const auto job = engine.getJobById (results[jobIdKey].toString().getLargeIntValue());
    if (job == nullptr)
        return;

    if (dialogId == VDialogIds::batchExportFile)
    {
        auto* exportJob = dynamic_cast<VExportBatchJob*> (job.get());
        if (exportJob == nullptr)
            return;
        // An absolute path that does not exist yet is created. If it is still no folder, for
        // example because a file has that name, or if the path is empty and so not absolute, the
        // job writes to the default folder.
        juce::File folder (results[VDialogKeys::outputPathName].toString());
        if (juce::File::isAbsolutePath (folder.getFullPathName()) && ! folder.isDirectory())
            folder.createDirectory();
        if (! juce::File::isAbsolutePath (folder.getFullPathName()) || ! folder.isDirectory())
            folder = getDefaultOutputFolder();
        exportJob->outputFolder = folder;

        VAudioFileInfo format;
        format.codec = (int) results[VDialogKeys::codec];
        format.format = (int) results[VDialogKeys::format];
        format.sampleRate = (int) results[VDialogKeys::sampleRate];
        format.numChannels = (int) results[VDialogKeys::channels];
        format.bitsPerSample = (int) results[VDialogKeys::bitDepth];
        format.bitRate = (int) results[VDialogKeys::bitRate];
        format.bitRateMode = (int) results[VDialogKeys::vbr];
        exportJob->outputFormat = format;
        exportJob->fileSuffix = results[VDialogKeys::fileSuffix].toString();
        // The fallback of 3 equals the export panel's initial quality choice.
        exportJob->quality = results.contains (VDialogKeys::quality) ? (int) results[VDialogKeys::quality] : 3;
        exportJob->dither = (int) results[VDialogKeys::dither];
        // Keeps every result, not just those read above, so that configureJob can show them again.
        // Entries from an earlier confirmation that these results lack stay in the job.
        for (VDialogResults::Iterator it (results); it.next();)
            exportJob->values.set (it.getKey(), it.getValue());
    }
    else if (dialogId == VDialogIds::normalize)
    {
        auto* normalizeJob = dynamic_cast<VNormalizeBatchJob*> (job.get());
        if (normalizeJob == nullptr)
            return;
        normalizeJob->channelIndependent = (bool) results[VDialogKeys::channelIndependent];
        normalizeJob->removeDC = (bool) results[VDialogKeys::removeDC];
        normalizeJob->targetMaximum = (float) (double) results[VDialogKeys::targetMaximum];
        for (VDialogResults::Iterator it (results); it.next();)
            normalizeJob->values.set (it.getKey(), it.getValue());
    }
    // The number of rows is unchanged, so repainting is enough to show a job text that the new
    // settings altered.
    table.repaint();
}

// A change message carries no details and JUCE may merge several into one, so everything is read
// afresh from the engine and the open files.
void VBatchView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    overlay.setVisible (engine.isRunning());
    updateButtonStates();
    updateFilesText();
}

void VBatchView::updateFilesText()
{
    juce::StringArray names;
    for (int i = 0; i < audioEngine.getNumFiles(); ++i)
        if (auto* file = audioEngine.getFile (i))
            names.add (file->getFileName());
    // The false suppresses the editor's change notification.
    filesText.setText (describeFiles (names), false);
}

juce::String VBatchView::describeFiles (const juce::StringArray& fileNames)
{
    if (fileNames.isEmpty())
        return TRANS ("No open files: a batch runs on the open files.");
    // The count replaces N before the names are added, so a capital N in a file name is left
    // alone. A translation may use a capital N only as this placeholder.
    return TRANS ("Runs on N open files:").replace ("N", juce::String (fileNames.size())) + " "
           + fileNames.joinIntoString (", ");
}

juce::String VBatchView::describeRefusal (const juce::StringArray& refusal)
{
    return TRANS ("The batch was not started:") + "\n\n" + refusal.joinIntoString ("\n\n");
}

juce::String VBatchView::describeSummary (const VBatchEngine::Summary& summary)
{
    auto section = [] (const juce::String& heading, const juce::StringArray& lines)
    {
        // "Completed (N):" with three lines becomes "Completed (3):". An empty section still
        // appears, with a count of 0.
        auto text = heading.replace ("N", juce::String (lines.size()));
        for (const auto& line : lines)
            text << "\n    " << line;
        return text;
    };
    juce::StringArray parts;
    parts.add (summary.cancelled ? TRANS ("The batch was cancelled.") : TRANS ("The batch has ended."));
    parts.add (section (TRANS ("Completed (N):"), summary.completed));
    // Interrupted and untouched files are listed just for a cancelled batch; the other sections
    // appear in both cases.
    if (summary.cancelled)
    {
        parts.add (section (TRANS ("Interrupted, their changes undone (N):"), summary.interrupted));
        parts.add (section (TRANS ("Left untouched (N):"), summary.notStarted));
    }
    parts.add (section (TRANS ("Written (N):"), summary.written));
    parts.add (section (TRANS ("Failed (N):"), summary.failed));
    return parts.joinIntoString ("\n\n");
}
