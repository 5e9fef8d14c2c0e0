// The Files panel under real input against the engine on the test device: the search filter and
// the row mapping behind every handler, row painting and tooltips, the context menu, the "Batch"
// button's enabling, drops from the desktop through the main window's peer, and the Browser panel.
#include "FakeDesktopOpener.h"
#include "ShellTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "app/VMainMenu.h"
#include "app/VMainWindow.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"
#include "ui/commands/VFileOpener.h"
#include "document/formats/VAudioFormatManager.h"
#include "ui/commands/VCommandIds.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/panels/VFileBrowserView.h"
#include "ui/panels/VFileFilter.h"
#include "ui/panels/VFileView.h"

using namespace klangorn::test;

namespace
{
// Integer division: an odd row height gives the middle pixel line, an even one the line just below
// the middle. Either way the point falls inside the row.
constexpr int rowCentreY = VFileView::rowHeight / 2;

// In the file list's own coordinates, for a list that is not scrolled and has no header. Row 2
// gives y = 2 * rowHeight + rowHeight / 2, so a change of the row height moves the clicks along
// with the rows.
juce::Point<int> rowPoint (int row) { return { 40, row * VFileView::rowHeight + rowCentreY }; }

/** A Files panel alone in a window on the desktop. */
struct FileViewWindow
{
    // The input helper takes a reference to the view, so the view has to be complete first. The
    // order of the two members below ensures that, not the order written here.
    FileViewWindow() : input (view, { 30, 30, 320, 400 }) {}

    /** Sets the search text; the box tells its listeners through a message. */
    void search (const juce::String& text)
    {
        view.getSearchBox().setText (text, true);
        pumpMessages (30);
    }

    // Reads the rows through getFileForRow(), so the text shows which document stands behind each
    // row number. The names keep the "*" of a modified document. A row without a file is left out,
    // which makes the result shorter than the expected text.
    juce::String shownNames()
    {
        juce::StringArray names;
        auto& list = view.getFileList();
        // The list box asks its model again for the number of rows, so the answer does not depend
        // on a pending update.
        list.updateContent();
        for (int row = 0; row < list.getModel()->getNumRows(); ++row)
            if (auto* file = view.getFileForRow (row))
                names.add (file->getFileName (true));
        return names.joinIntoString ("|");
    }

    // Must stay above the input helper: members are built in this order and destroyed in reverse,
    // so the view outlives the helper that refers to it.
    VFileView view { programUiContext() };
    PeerInput input;
};

/** Writes WAVs of the given names into the folder, opens them in that order and waits for them. */
juce::Array<VAudioFile*> openDocuments (const TempFolder& folder, const juce::StringArray& names, int frames = 4410)
{
    // Uses EXPECT, not ASSERT, because the fatal macros need a function that returns void. After a
    // failure the loop therefore goes on with the next name.
    juce::Array<VAudioFile*> files;
    auto* engine = VAudioEngine::getInstance();
    for (const auto& name : names)
    {
        EXPECT_TRUE (writeWav (folder[name], 2, 44100.0, 16, frames, editorTestSample));
        auto* file = engine->openFile (folder[name].getFullPathName());
        EXPECT_NE (file, nullptr) << name;
        // Waiting inside the loop lets one document finish loading before the next is opened, so
        // the engine order equals the order of the names and the tests start with loaded files.
        if (file != nullptr)
            EXPECT_TRUE (waitForActions (*file));
        // A null is added as well, so files[i] still belongs to names[i] after an open has failed.
        files.add (file);
    }
    // Gives messages already posted by the loads time to be delivered, before a caller makes a
    // panel or changes a status.
    pumpMessages (30);
    return files;
}

/** A short stereo WAV, its folders made first. */
bool writeAudio (const juce::File& file, int frames = 441)
{
    // The && stops at a failed folder, so no write is tried there. A folder that already exists
    // counts as success, so several files can share one.
    return file.getParentDirectory().createDirectory().wasOk()
           && writeWav (file, 2, 44100.0, 16, frames, editorTestSample);
}

/** An edit that leaves the document modified. */
void modify (VAudioFile& file)
{
    // The edit runs as an action of the document, so the modified flag is read after waiting for
    // it. The pump at the end lets panels hear of the change before the caller looks at them.
    file.removeRange ({ 0, 10 });
    EXPECT_TRUE (waitForActions (file));
    EXPECT_TRUE (file.isModified());
    pumpMessages (30);
}

/** The open documents' names, joined by "|". */
juce::String openNames()
{
    // Calls getFileName() without the argument that shownNames() passes, so no "*" appears: a
    // modified bass.wav is "bass.wav" here and "bass.wav*" in the panel.
    juce::StringArray names;
    auto* engine = VAudioEngine::getInstance();
    for (int i = 0; i < engine->getNumFiles(); ++i)
        names.add (engine->getFile (i)->getFileName());
    return names.joinIntoString ("|");
}

/** The items of a menu as "text" or "text (disabled)", joined by "|". */
juce::String menuItems (const juce::PopupMenu& menu)
{
    // The iterator stands before the first item until next() has been called, and by default it
    // does not go down into submenus.
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (disabled)"));
    return items.joinIntoString ("|");
}

/** The open pop-up menu's window, or null. */
juce::Component* findMenuWindow (const juce::Component& except)
{
    // Takes the first showing top-level component that is neither the given window nor a
    // DocumentWindow. Another plain component shown on the desktop would be taken for the menu, so
    // a test must not have one open, nor an earlier menu.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isShowing() && c != &except && dynamic_cast<juce::DocumentWindow*> (c) == nullptr)
            return c;
    return nullptr;
}

/** Right-clicks a row, and chooses the menu's item at a position (0-based) with the keyboard. */
void chooseFromContextMenu (FileViewWindow& w, int row, int itemPosition)
{
    // JUCE closes a pop-up menu once the application is no longer in front. The window is
    // therefore raised and the process given up to 2 s to become the foreground one before the
    // menu opens.
    w.input.getWindow().toFront (true);
    pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    w.input.rightClick (w.view.getFileList(), rowPoint (row));
    // The menu opens through messages, so its window is waited for. A failed ASSERT leaves this
    // helper, not the test that called it; the test then runs on to its own checks.
    ASSERT_TRUE (pumpMessagesUntil ([&w] { return findMenuWindow (w.input.getWindow()) != nullptr; }));
    pumpMessages (100);
    auto* menu = findMenuWindow (w.input.getWindow());
    // The menu's child components are counted as its items, so a position counts in that order. It
    // is checked first, since a position past the end would send no key at all and Return would
    // act on whatever is highlighted.
    ASSERT_LT (itemPosition, menu->getNumChildComponents());
    // With the first item highlighted by the pointer or none, Up n − k times reaches item k.
    const int numItems = menu->getNumChildComponents();
    ASSERT_LT (itemPosition, numItems);
    auto* menuPeer = menu->getPeer();
    ASSERT_NE (menuPeer, nullptr);
    // The selection wraps round at the top. With two items and none highlighted, position 1 takes
    // 2 - 1 = 1 Up, to the last item; position 0 takes two, last then first. Starting on the first
    // item, one Up wraps to the last, so the same counts hold.
    for (int i = 0; i < numItems - itemPosition; ++i)
        menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The chosen command runs after the menu has gone, so messages are pumped before the caller
    // looks for its effect.
    pumpMessages (100);
}

/** The first component of a type in a window, tab contents included. */
template <typename Panel>
Panel* findPanel (juce::Component& c)
{
    // Tests the component itself before its descendants, so the search is depth-first and a match
    // near the root wins over one deeper down.
    if (auto* panel = dynamic_cast<Panel*> (&c))
        return panel;
    // A TabbedComponent has just its current tab's content as a child, so panels on the other tabs
    // are reached through the tab list. This is how the test finds the Browser panel while the
    // Files panel is showing.
    if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (&c))
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            if (auto* content = tabs->getTabContentComponent (i))
                if (auto* found = findPanel<Panel> (*content))
                    return found;
    for (auto* child : c.getChildren())
        if (auto* found = findPanel<Panel> (*child))
            return found;
    return nullptr;
}

/** Answers the engine's save question with "No", noting which documents asked. */
struct SaveQuestionRecorder : VAudioEngineObserver
{
    // Registers with the engine instance, which must exist by then. The tests declare the recorder
    // after ScopedTestEngine, so it is also destroyed, and unregistered, before the engine goes.
    SaveQuestionRecorder() { VAudioEngine::getInstance()->addObserver (this); }
    ~SaveQuestionRecorder() override { VAudioEngine::getInstance()->removeObserver (this); }
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override
    {
        // Keeps the name instead of the pointer, as the document is about to be closed. The order
        // of the entries is the order of the questions.
        asked.add (file->getFileName());
        return closeWithoutSaving;
    }
    juce::StringArray asked;
};

// Counts along one pixel line from fromX up to but not including toX. The comparison is exact, so
// a pixel blended with another colour does not count.
int countPixels (const juce::Image& image, juce::Colour colour, int y, int fromX, int toX)
{
    int n = 0;
    for (int x = fromX; x < toX; ++x)
        n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

juce::Image paintRow (VFileView& view, int row, bool selected, int width = 200)
{
    juce::Image image (juce::Image::ARGB, width, VFileView::rowHeight, true);
    image.clear (image.getBounds(), juce::Colours::black);
    juce::Graphics g (image);
    // The result is dropped. The row count is asked before painting, as a list box asks its model
    // before it draws rows.
    view.getNumRows();
    view.paintListBoxItem (row, g, width, VFileView::rowHeight, selected);
    return image;
}

// On the black background of paintRow() the highest red value stands for the brightest text pixel,
// since white and greys have equal red, green and blue. Antialiased edges are darker and do not
// raise it.
int brightestRed (const juce::Image& image)
{
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}
} // namespace

//==============================================================================
TEST (VFileViewPanel, SearchFiltersByTrimmedCaseSensitiveNameAndEveryHandlerUsesTheShownRows)
{
    // The order of these three matters, as they are destroyed in reverse: the recorder's
    // destructor asks for the engine instance and therefore has to run while the engine is still
    // there.
    ScopedTestEngine engine;
    ClosesDocuments closes;
    SaveQuestionRecorder questions;
    const auto files = openDocuments (engine.folder, { "bass.wav", "Drum.wav", "drum_2.wav" });
    // Gives bass.wav a "*" in the panel, which the searches for "*" and "wav*" below depend on.
    modify (*files[0]);

    FileViewWindow w;
    // "  drum " is trimmed and then finds drum_2.wav but not Drum.wav, as case counts. "*" and
    // "wav*" find nothing although "bass.wav*" is on display, so the filter looks at the name
    // without its mark. "r" drops the first file, which makes row numbers and engine indices
    // differ.
    const struct { const char* search; juce::StringArray shown; } cases[] = {
        { "", { "bass.wav*", "Drum.wav", "drum_2.wav" } },
        { "  drum ", { "drum_2.wav" } },
        { "Drum", { "Drum.wav" } },
        { "*", {} },
        { "wav*", {} },
        { "r", { "Drum.wav", "drum_2.wav" } },
    };
    for (const auto& c : cases)
    {
        w.search (c.search);
        EXPECT_EQ (w.shownNames(), c.shown.joinIntoString ("|")) << "'" << c.search << "'";
    }

    // Typed for real: the filter follows the keys.
    w.search ({});
    // Starts from an empty box and needs the keyboard focus there, as the text is sent as key
    // presses. The leading space has to be trimmed here too.
    ASSERT_TRUE (focusByClick (w.view.getSearchBox()));
    typeText (w.view.getSearchBox(), " drum");
    EXPECT_EQ (w.shownNames(), "drum_2.wav");

    // A double click on the only shown row makes drum_2.wav current (engine index 2, row 0).
    engine.engine->setCurrentFile (files[0]);
    // If the handler took the row number for an engine index, row 0 would be files[0], which is
    // already current, and the check below would fail.
    w.input.doubleClick (w.view.getFileList(), rowPoint (0));
    EXPECT_EQ (engine.engine->getCurrentFile(), files[2]);

    // Rows 0 and 1 of "r" are Drum.wav and drum_2.wav; closing them leaves bass.wav alone.
    w.search ("r");
    w.input.click (w.view.getFileList(), rowPoint (0));
    // A Shift press extends the selection from row 0 to row 1. The mouse event without buttons
    // that follows is the release, without which the next click would begin with the button still
    // down.
    pressAt (w.view.getFileList(), rowPoint (1), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    sendMouse (w.view.getFileList(), rowPoint (1), {});
    pumpMessages (30);
    ASSERT_EQ (w.view.getFileList().getNumSelectedRows(), 2);
    // Row 1 is part of the selection, so the right click keeps both rows, and item 0 closes both
    // files.
    chooseFromContextMenu (w, 1, 0);
    // Closing goes through messages, so the count is waited for: 3 files less the 2 selected
    // leaves 1.
    EXPECT_TRUE (pumpMessagesUntil ([] { return VAudioEngine::getInstance()->getNumFiles() == 1; }));
    EXPECT_EQ (openNames(), "bass.wav");
    // bass.wav is modified and would have asked, so an empty list also shows that the hidden file
    // was not among those being closed.
    EXPECT_TRUE (questions.asked.isEmpty()) << "neither closed file was modified";
}

// 441000 frames at 44100 Hz last exactly 10 s, which is the "0:10.000" expected in the tooltip.
// Two files are needed so that one can be current while the other plays the loading and the
// non-current row.
TEST (VFileViewPanel, RowsShowTooltipProgressAndTheCurrentFileInWhite)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    const auto files = openDocuments (engine.folder, { "ten.wav", "other.wav" }, 441000);
    engine.engine->setCurrentFile (files[0]);
    FileViewWindow w;
    pumpMessages (50);

    // The tooltip of the row under the pointer, as the list's row component gives it.
    const auto tooltipAt = [&w] (int row)
    {
        // Takes the deepest component at the point and asks it as a TooltipClient. A null
        // component also casts to null and gives the bracketed text, which no check expects, so a
        // missing row cannot pass for an empty tooltip.
        auto& list = w.view.getFileList();
        auto* under = list.getComponentAt (rowPoint (row));
        auto* client = dynamic_cast<juce::TooltipClient*> (under);
        return client != nullptr ? client->getTooltip() : juce::String ("(no row component)");
    };
    EXPECT_EQ (tooltipAt (0), "Length: 0:10.000\nSample Rate: 44100Hz  Channels: 2  ");
    // Row 5 lies below the two files. A point there must give an empty tooltip and must not read a
    // file past the end.
    EXPECT_EQ (tooltipAt (5), "");

    // A loading file: no tooltip, and a teal bar over exactly the loaded share of the row.
    files[1]->setStatus (statusLoading);
    // The status and progress are set by hand, so the row stays at one half for as long as the
    // test needs. On the 200 pixels of paintRow() that is 0.5 * 200 = 100 teal pixels, x = 0 to
    // 99.
    files[1]->setProgress (0.5f);
    pumpMessages (30);
    EXPECT_EQ (tooltipAt (1), "");
    const auto loading = paintRow (w.view, 1, false);
    const juce::Colour teal (VFileView::progressColour);
    for (int y : { 1, 2, VFileView::rowHeight - 2 })
    {
        EXPECT_EQ (countPixels (loading, teal, y, 0, 100), 100) << "y " << y;
        EXPECT_EQ (countPixels (loading, teal, y, 100, 200), 0) << "y " << y;
    }
    EXPECT_EQ (countPixels (loading, teal, 0, 0, 200), 0);
    EXPECT_EQ (countPixels (loading, teal, VFileView::rowHeight - 1, 0, 200), 0);
    // The progress is not touched again, so the bar has to vanish because of the status alone.
    files[1]->setStatus (statusReady);
    pumpMessages (30);
    EXPECT_EQ (countPixels (paintRow (w.view, 1, false), teal, 2, 0, 200), 0) << "a ready file has no bar";

    // Text: white for the current file only, selected or not; grey or light grey otherwise.
    EXPECT_EQ (brightestRed (paintRow (w.view, 0, false)), 0xff);
    // The current file must reach full white whether selected or not, while the other row gets
    // upper limits, since thin antialiased text may never reach its full colour. The limit is
    // higher for the selected row, whose text is lighter.
    EXPECT_EQ (brightestRed (paintRow (w.view, 0, true)), 0xff);
    EXPECT_LE (brightestRed (paintRow (w.view, 1, false)), 0x9a);
    EXPECT_LE (brightestRed (paintRow (w.view, 1, true)), 0xd8);
}

TEST (VFileViewPanel, ContextMenuOffersClosingAndTheFolderOfOneSavedFile)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    FakeDesktopOpener opener;
    SaveQuestionRecorder questions;
    const auto files = openDocuments (engine.folder, { "one.wav", "two.wav", "three.wav" });
    // A new document has never been saved, so it has no folder to show. It is row 3, after the
    // three opened files.
    auto* untitled = engine.engine->newFile ("Untitled", 44100.0, 2);
    ASSERT_NE (untitled, nullptr);
    FileViewWindow w;
    pumpMessages (50);
    auto& list = w.view.getFileList();

    // One saved file gets both items; the untitled one has the folder item disabled. Two files get
    // the plural text and no folder item, as they need not share a folder. An empty selection
    // still gets the singular close item.
    const struct { std::vector<int> rows; juce::StringArray items; } cases[] = {
        { { 0 }, { "Close selected file", "Show enclosing folder" } },
        { { 3 }, { "Close selected file", "Show enclosing folder (disabled)" } },
        { { 0, 2 }, { "Close selected files" } },
        { {}, { "Close selected file" } },
    };
    for (const auto& c : cases)
    {
        // Ranges exclude their end, so row 2 is added as { 2, 3 }. Rows 0 and 2 make two separate
        // ranges with row 1 left out.
        juce::SparseSet<int> rows;
        for (int r : c.rows)
            rows.addRange ({ r, r + 1 });
        list.setSelectedRows (rows);
        // The menu is built from the selected files without being opened, so its items can be read
        // without mouse or modal state.
        EXPECT_EQ (menuItems (VFileView::createContextMenu (w.view.getSelectedFiles())), c.items.joinIntoString ("|")) << c.rows.size();
    }

    // A right click on one of several selected rows keeps them all.
    list.setSelectedRows ({});
    w.input.click (list, rowPoint (0));
    // Ctrl adds row 1 to the selection where a plain click would replace row 0. The event without
    // buttons on the next line releases the mouse.
    pressAt (list, rowPoint (1), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    sendMouse (list, rowPoint (1), {});
    pumpMessages (30);
    ASSERT_EQ (list.getNumSelectedRows(), 2);
    w.input.rightClick (list, rowPoint (1));
    pumpMessages (100);
    EXPECT_EQ (list.getNumSelectedRows(), 2);
    // The files come back in row order, the one from row 0 first.
    EXPECT_EQ (w.view.getSelectedFiles(), (std::vector<VAudioFile*> { files[0], files[1] }));
    // The menu has to be gone before the next step: findMenuWindow() returns the first such window
    // it meets and could find this one again.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);

    // "Show enclosing folder" hands the folder to the desktop's opener as one argument.
    list.selectRow (2);
    chooseFromContextMenu (w, 2, 1);
    // All four documents are still open, so the second item was chosen and not the closing one
    // beside it.
    ASSERT_EQ (engine.engine->getNumFiles(), 4);
    // Joining with "|" checks the number of arguments as well: a second one would add a "|" and
    // break the match.
    EXPECT_EQ (opener.waitForArguments().joinIntoString ("|"), engine.folder.getFile().getFullPathName());

    // Closing two modified files asks the save question once for each.
    modify (*files[0]);
    // Both files are modified before they are selected, and two.wav stays unmodified and open, so
    // a question for it would show up in the recorder.
    modify (*files[2]);
    list.setSelectedRows ({});
    w.input.click (list, rowPoint (0));
    pressAt (list, rowPoint (2), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    sendMouse (list, rowPoint (2), {});
    pumpMessages (30);
    // The right click lands on row 2, which is already selected, so item 0 acts on rows 0 and 2.
    // The recorder answers each question with closeWithoutSaving, so 4 - 2 = 2 documents remain.
    chooseFromContextMenu (w, 2, 0);
    EXPECT_TRUE (pumpMessagesUntil ([] { return VAudioEngine::getInstance()->getNumFiles() == 2; }));
    EXPECT_EQ (questions.asked.joinIntoString ("|"), "one.wav|three.wav");
    EXPECT_EQ (openNames(), "two.wav|Untitled");
}

// The list selects rows by number; the highlight stays with the files when rows above them close,
// and goes to a loaded file made current, alone, as it does when the current file's load ends.
TEST (VFileViewPanel, TheHighlightStaysWithItsFilesAndGoesToALoadedFileMadeCurrent)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    const auto files = openDocuments (engine.folder, { "one.wav", "two.wav", "three.wav", "four.wav" });
    FileViewWindow w;
    pumpMessages (50);
    auto& list = w.view.getFileList();

    w.input.click (list, rowPoint (1));
    pressAt (list, rowPoint (3), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    sendMouse (list, rowPoint (3), {});
    pumpMessages (30);
    const std::vector<VAudioFile*> twoAndFour { files[1], files[3] };
    ASSERT_EQ (w.view.getSelectedFiles(), twoAndFour);
    // two.wav and four.wav start on rows 1 and 3. Closing one.wav moves them to rows 0 and 2,
    // closing three.wav to rows 0 and 1. A selection kept by number would slip on to three.wav
    // after the first close.
    for (auto* closing : { files[0], files[2] })
    {
        engine.engine->closeFile (closing, VAudioEngineObserver::closeWithoutSaving);
        pumpMessages (30);
        EXPECT_EQ (w.view.getSelectedFiles(), twoAndFour) << openNames();
    }

    // Both files are still selected at this point, so the check also shows that four.wav loses its
    // highlight.
    engine.engine->setCurrentFile (files[1]);
    pumpMessages (30);
    EXPECT_EQ (w.view.getSelectedFiles(), std::vector<VAudioFile*> { files[1] });
}

// Makes several panels in turn, because the state must be right as soon as a panel is built, as
// well as after a status message.
TEST (VFileViewPanel, BatchButtonNeedsOneOpenFileAndEveryFileReadyFromConstructionOn)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    {
        VFileView empty { programUiContext() };
        EXPECT_FALSE (empty.getBatchButton().isEnabled()) << "no open file";
    }

    const auto files = openDocuments (engine.folder, { "a.wav", "b.wav" });
    // Set and pumped before the panel is made, so no later message tells the panel of it; its
    // constructor has to read the status itself.
    files[1]->setStatus (statusLoading);
    pumpMessages (30);
    {
        VFileView view { programUiContext() };
        EXPECT_FALSE (view.getBatchButton().isEnabled()) << "one file loads when the panel is made";
        files[1]->setStatus (statusReady);
        pumpMessages (30);
        EXPECT_TRUE (view.getBatchButton().isEnabled());
        // A busy file disables the button just as a loading one does, and here it is the other
        // file, so both documents are seen to count.
        files[0]->setStatus (statusBusy);
        pumpMessages (30);
        EXPECT_FALSE (view.getBatchButton().isEnabled());
        files[0]->setStatus (statusReady);
        pumpMessages (30);
    }
    // No messages are pumped between making the panel and the check, so the button has to be
    // enabled by the constructor.
    VFileView ready { programUiContext() };
    EXPECT_TRUE (ready.getBatchButton().isEnabled());

    // A file opened for real disables the button until its load has finished.
    EXPECT_TRUE (writeWav (engine.folder["long.wav"], 2, 44100.0, 16, 44100 * 30, editorTestSample));
    // 30 s of stereo sound, 44100 * 30 = 1323000 frames, gives the load a fair chance to be caught
    // under way.
    auto* loading = engine.engine->openFile (engine.folder["long.wav"].getFullPathName());
    ASSERT_NE (loading, nullptr);
    // The result is ignored on purpose: a fast load may be over before it is seen. The disabled
    // button is therefore checked just when the file is found not ready, while the enabling
    // afterwards is checked in any case.
    pumpMessagesUntil ([loading] { return loading->getStatus() != statusReady; }, 200);
    if (loading->getStatus() != statusReady)
        EXPECT_FALSE (ready.getBatchButton().isEnabled());
    ASSERT_TRUE (waitForActions (*loading));
    EXPECT_TRUE (pumpMessagesUntil ([&ready] { return ready.getBatchButton().isEnabled(); }));
}

TEST (VFileViewPanel, CanOpenFilesAndOpenFilesTable)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    const auto& folder = engine.folder;
    ASSERT_TRUE (writeWav (folder["x.WAV"], 1, 44100.0, 16, 100, editorTestSample));
    folder["x.txt"].replaceWithText ("x");
    ASSERT_TRUE (folder["tree/sub"].createDirectory());
    {
        // The block ends the life of the writer before anything is opened. Its destructor finishes
        // the FLAC file and closes the stream it owns.
        std::unique_ptr<juce::OutputStream> out (folder["tree/sub/a.flac"].createOutputStream());
        ASSERT_NE (out, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (out.get(), 44100.0, 1, 16, {}, 0));
        // Has to come before the release: createWriterFor() takes over the stream when it
        // succeeds, and on failure the unique_ptr must still own it.
        ASSERT_NE (writer, nullptr);
        out.release();   // the writer owns the stream now
        juce::AudioBuffer<float> silence (1, 100);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 100);
    }
    // A link back up the tree must not keep the search going round.
    ASSERT_TRUE (folder["loop"].createDirectory());
    // Makes loop/up point back to loop, so following links without a stop would go through
    // loop/up/up and on. The folder holds no audio file, so the table expects it to be refused.
    ASSERT_TRUE (folder["loop"].createSymbolicLink (folder["loop/up"], true));
    EXPECT_TRUE (juce::StringArray (engine.engine->getFormatManager().getReadableFileExtensions()).contains (".wma"));

    const auto path = [&folder] (const char* name) { return folder[name].getFullPathName(); };
    // One path that can be opened is enough for a list to be accepted; the others are passed over.
    // Files open in the order of the paths given, so a.flac from tree/sub comes before x.WAV. An
    // upper-case extension counts, and folders are searched through their subfolders.
    const struct { juce::StringArray paths; bool accepted; juce::StringArray opened; } cases[] = {
        { { path ("x.WAV") }, true, { "x.WAV" } },
        { { path ("x.txt") }, false, {} },
        { { path ("missing.wav") }, false, {} },
        { { path ("tree") }, true, { "a.flac" } },
        { { path ("loop") }, false, {} },
        { { path ("x.txt"), path ("tree"), path ("x.WAV") }, true, { "a.flac", "x.WAV" } },
    };
    VFileOpener opener (*engine.engine);
    for (const auto& c : cases)
    {
        EXPECT_EQ (opener.canOpen (c.paths), c.accepted) << c.paths.joinIntoString (",");
        // Called for refused lists as well, where it must open nothing.
        opener.open (VOpenPaths::named (c.paths), VOpenRule::lastOpenedIfNoneIsCurrent);
        EXPECT_EQ (openNames(), c.opened.joinIntoString ("|")) << c.paths.joinIntoString (",");
        // Loads are waited for before the documents are closed, so each case starts with an engine
        // that is empty and idle.
        for (int i = 0; i < engine.engine->getNumFiles(); ++i)
            waitForActions (*engine.engine->getFile (i));
        // Takes index 0 each time because the list moves up after a close; a counting loop would
        // skip every other file.
        while (engine.engine->getNumFiles() > 0)
            engine.engine->closeFile (engine.engine->getFile (0), VAudioEngineObserver::closeWithoutSaving);
    }

    // The current file changes only when there was none or when asked.
    auto* first = opener.open (VOpenPaths::named (juce::StringArray (path ("x.WAV"))), VOpenRule::lastOpenedIfNoneIsCurrent);
    EXPECT_EQ (engine.engine->getCurrentFile(), first);
    // x.WAV is current now, so under lastOpenedIfNoneIsCurrent the file from the folder opens
    // without taking its place. The same folder under lastOpened does take it.
    opener.open (VOpenPaths::named (juce::StringArray (path ("tree"))), VOpenRule::lastOpenedIfNoneIsCurrent);
    EXPECT_EQ (engine.engine->getCurrentFile(), first);
    auto* asked = opener.open (VOpenPaths::named (juce::StringArray (path ("tree"))), VOpenRule::lastOpened);
    EXPECT_EQ (engine.engine->getCurrentFile(), asked);
    EXPECT_NE (asked, first);
    // The loads started above must end before the objects at the top of the test are destroyed.
    for (int i = 0; i < engine.engine->getNumFiles(); ++i)
        waitForActions (*engine.engine->getFile (i));
}

// Drives the peer's own drag methods instead of the panel's handlers, so the route from window to
// component under the pointer is tested too.
TEST (VFileViewPanel, DesktopDropsThroughTheMainWindowsPeer)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    const auto& folder = engine.folder;
    for (auto* name : { "a.wav", "b.wav", "c.wav", "set/d.wav", "set/deep/e.wav" })
        ASSERT_TRUE (writeAudio (folder[name]));
    folder["notes.txt"].replaceWithText ("x");

    VMainWindow window ("Klangorn", programUiContext());
    // The window appears through messages. Drops are delivered to its peer, which does not exist
    // before the window is on the desktop.
    pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }, 3000);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* filesPanel = findPanel<VFileView> (window);
    ASSERT_NE (filesPanel, nullptr);
    EXPECT_NE (findPanel<VFileBrowserView> (window), nullptr) << "the Browser tab holds the panel";
    // The drop is aimed at a point on this panel, so it has to be the tab in front.
    ASSERT_TRUE (filesPanel->isShowing());

    const auto drop = [&] (const juce::StringArray& paths)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = paths;
        // DragInfo wants the position in the peer's coordinates, so the point { 60, 40 } of the
        // file list is converted.
        info.position = peerPosition (filesPanel->getFileList(), { 60, 40 }).toInt();
        // As the X11 code does: moves, the drop, and a leave when the drop was refused.
        const bool interested = peer->handleDragMove (info);
        const bool dropped = peer->handleDragDrop (info);
        if (! dropped)
            peer->handleDragExit (info);
        pumpMessages (50);
        for (int i = 0; i < engine.engine->getNumFiles(); ++i)
            waitForActions (*engine.engine->getFile (i));
        // Both answers are needed: the move decides whether the pointer shows an accepted drop,
        // the drop whether it was taken.
        return interested && dropped;
    };
    const auto path = [&folder] (const char* name) { return folder[name].getFullPathName(); };

    EXPECT_FALSE (drop ({ path ("notes.txt") }));
    EXPECT_EQ (engine.engine->getNumFiles(), 0);

    EXPECT_TRUE (drop ({ path ("a.wav"), path ("b.wav"), path ("c.wav") }));
    EXPECT_EQ (openNames(), "a.wav|b.wav|c.wav");
    auto* current = engine.engine->getCurrentFile();
    ASSERT_NE (current, nullptr) << "a drop with no current file makes one current";

    EXPECT_TRUE (drop ({ path ("set") }));
    // The two files from the folder may come in either order, so the names are looked up one by
    // one and the total is checked: 3 + 2 = 5. e.wav lies one level deeper, so the search goes
    // into subfolders.
    auto names = juce::StringArray::fromTokens (openNames(), "|", {});
    EXPECT_EQ (names.size(), 5);
    EXPECT_TRUE (names.contains ("d.wav") && names.contains ("e.wav"));
    EXPECT_EQ (engine.engine->getCurrentFile(), current) << "a drop never replaces the current file";

    // With every file ready, a click on "Batch" invokes the main view's batch command.
    RecordedCommands invocations;
    auto& batch = filesPanel->getBatchButton();
    // The dropped files have just been loaded, and the button follows their status through
    // messages; a click on a disabled button would do nothing.
    ASSERT_TRUE (pumpMessagesUntil ([&batch] { return batch.isEnabled(); }));
    clickAt (batch, batch.getLocalBounds().getCentre());
    // The recorder was made after the drops, and the whole array is compared, so the click must
    // give the batch command once and no other.
    EXPECT_EQ (invocations.ids, juce::Array<int> ({ VCommandIds::batch }));
}

//==============================================================================
TEST (VFileBrowserPanel, FilterTakesReadableExtensionsInAnyCaseAndEveryFolder)
{
    ScopedTestEngine engine;
    VFileFilter filter { programUiContext().engine };
    EXPECT_EQ (filter.getDescription(), "AudioFile");
    // None of these files is created, so the answer must come from the name. "wav" has no dot and
    // hence no extension, and in "f.wav.txt" the last extension decides.
    const struct { const char* name; bool suitable; } cases[] = {
        { "A.WAV", true }, { "b.Flac", true }, { "c.txt", false }, { "d.wma", true }, { "e.aif", true },
        { "wav", false }, { "f.wav.txt", false }, { "g.mp3", true }, { "h.OGG", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filter.isFileSuitable (engine.folder[c.name]), c.suitable) << c.name;
    // The folder does not exist, so it is accepted without a look inside. A folder holding just
    // texts stays in the tree for the same reason.
    EXPECT_TRUE (filter.isDirectorySuitable (engine.folder["only-text"]));
    EXPECT_TRUE (filter.isDirectorySuitable (engine.folder.getFile()));
}

// Every extension the reader opens a file by (a row of the table of formats) is offered wherever
// paths come in: the open dialog's filter, drops and the command line (one test of a named path),
// the folder search and the Browser. One that is not must be named here as typed-only.
TEST (VFileBrowserPanel, EveryExtensionTheReaderOpensByIsOfferedWherePathsComeIn)
{
    ScopedTestEngine engine;
    const juce::StringArray typedOnly; // read by their extension, opened only by a name typed into the open dialog

    VFileOpener opener (*engine.engine);
    VFileFilter browser { programUiContext().engine };
    const juce::WildcardFileFilter chooser (engine.engine->getFormatManager().getReadableFilesWildcard(), "*", {});
    int extensions = 0;
    for (const auto& row : VAudioFormatManager::getFormatTable())
    {
        // A row with no reader cannot be opened at all, so there is nothing to offer.
        if (row.readers.empty())
            continue;
        // A copy is extended, so the table row itself stays as it is. Extensions that can be read
        // but not written have to be offered as well.
        juce::StringArray names (row.extensions);
        names.addArray (row.readOnlyExtensions);
        for (const auto& extension : names)
        {
            SCOPED_TRACE (extension.toStdString());
            ++extensions;
            // Compares addresses, so the lookup must return this very row. An extension listed in
            // two rows would fail for one of them. The upper-case form checks that case does not
            // matter.
            EXPECT_EQ (&VAudioFormatManager::findFormatRow ("." + extension.toUpperCase()), &row);
            const bool offered = ! typedOnly.contains (extension);
            EXPECT_EQ (row.offered, offered) << "typed-only rows are named above";
            const auto file = engine.folder["offered/take." + extension];
            // The file has to exist, since a missing path is refused, but it stays empty: whether
            // it is offered depends on its extension, not on its content.
            ASSERT_TRUE (file.create());
            EXPECT_EQ (chooser.isFileSuitable (file), offered) << "open dialog";
            EXPECT_EQ (opener.canOpen ({ file.getFullPathName() }), offered) << "drop, command line";
            EXPECT_EQ (VPathOpener::findFilesToOpen (*engine.engine, file.getParentDirectory().getFullPathName()).contains (file),
                       offered) << "folder";
            EXPECT_EQ (browser.isFileSuitable (file), offered) << "Browser";
            // Leaves the folder empty again, so each pass searches a folder that holds just its
            // own file.
            ASSERT_TRUE (file.deleteFile());
        }
    }
    // Without this the test would pass on an empty table, where no loop body runs.
    EXPECT_GT (extensions, 0);
}

TEST (VFileBrowserPanel, OpensAtTheDocumentsFolderAndADoubleClickOpensAndMakesCurrent)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    TempFolder home;
    ASSERT_TRUE (writeAudio (home["Docs/A.WAV"]));
    ASSERT_TRUE (writeAudio (home["Docs/b.wav"]));
    home["Docs/c.txt"].replaceWithText ("x");
    ASSERT_TRUE (home["Docs/texts"].createDirectory());
    home["Docs/texts/readme.txt"].replaceWithText ("x");
    ASSERT_TRUE (home[".config"].createDirectory());
    home[".config/user-dirs.dirs"].replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // The environment has to be set before the panel is made, because its root is chosen then. The
    // folder is called Docs, unlike the Documents of the tests below, so the entry in
    // user-dirs.dirs must really be read.
    ScopedEnv homeEnv ("HOME", home.getFile().getFullPathName());
    ScopedEnv configEnv ("XDG_CONFIG_HOME", home[".config"].getFullPathName());

    auto* already = openDocuments (engine.folder, { "already.wav" }).getFirst();
    // With a file already current, the double click has to replace it. With none, the new file
    // could have become current just for lack of another.
    engine.engine->setCurrentFile (already);

    VFileBrowserView view { programUiContext() };
    PeerInput input (view, { 30, 30, 320, 400 });
    EXPECT_EQ (view.getBrowser().getRoot(), home["Docs"]);
    auto* tree = view.getBrowser().getFileTree();
    ASSERT_NE (tree, nullptr);

    // Listed: the folder and the two audio files, not the text file.
    juce::StringArray listed;
    // The folder is scanned in the background, so the tree fills bit by bit. The list is rebuilt
    // on each poll, as names kept from an earlier poll would be counted twice.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        listed.clear();
        if (auto* root = tree->getRootItem())
            for (int i = 0; i < root->getNumSubItems(); ++i)
                listed.add (juce::File (root->getSubItem (i)->getUniqueName()).getFileName());
        return listed.size() >= 3;
    }, 5000));
    // The wait above ends at three entries. This pause gives a fourth, such as c.txt, time to
    // appear and fail the comparison.
    pumpMessages (200);
    // Sorting ignores case, so A.WAV, b.wav and texts come in a fixed order whatever order the
    // tree uses.
    listed.sort (true);
    EXPECT_EQ (listed.joinIntoString ("|"), "A.WAV|b.wav|texts");

    juce::TreeViewItem* item = nullptr;
    for (int i = 0; i < tree->getRootItem()->getNumSubItems(); ++i)
        if (juce::File (tree->getRootItem()->getSubItem (i)->getUniqueName()).getFileName() == "A.WAV")
            item = tree->getRootItem()->getSubItem (i);
    ASSERT_NE (item, nullptr);
    // With true the position is relative to the tree's visible area, so it fits a click on the
    // tree component and takes scrolling into account.
    const auto at = item->getItemPosition (true).getCentre();
    input.doubleClick (*tree, at);
    auto* opened = engine.engine->getFile (engine.engine->getNumFiles() - 1);
    ASSERT_EQ (engine.engine->getNumFiles(), 2);
    EXPECT_EQ (opened->getFileName(), "A.WAV");
    EXPECT_EQ (engine.engine->getCurrentFile(), opened);
    waitForActions (*opened);

    // A selection gives the tree the program's drag description.
    EXPECT_EQ (tree->getDragAndDropDescription(), VFileBrowserView::internalDragDescription);
}

// Files added after the tree was shown appear without any action, and neither that refresh nor
// opening a file from the tree closes the folder the user opened.
TEST (VFileBrowserPanel, ShowsFilesAddedLaterAndKeepsOpenFoldersOpen)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    TempFolder home;
    ASSERT_TRUE (writeAudio (home["Documents/Session/kick.wav"]));
    ASSERT_TRUE (writeAudio (home["Documents/top.wav"]));
    ScopedEnv homeEnv ("HOME", home.getFile().getFullPathName());

    VFileBrowserView view { programUiContext() };
    PeerInput input (view, { 30, 30, 320, 400 });
    auto* tree = view.getBrowser().getFileTree();
    ASSERT_NE (tree, nullptr);

    // Looks the item up afresh at each call, because a refresh may replace the tree's items and
    // leave old pointers dangling. It sees just items that exist, so finding kick.wav proves that
    // the contents of Session have been listed.
    const auto itemNamed = [tree] (const juce::String& name) -> juce::TreeViewItem*
    {
        // A lambda cannot name itself, so the recursion goes through a std::function captured by
        // reference. The null test in the loop covers a tree that has no root item yet.
        std::function<juce::TreeViewItem* (juce::TreeViewItem*)> find = [&] (juce::TreeViewItem* item) -> juce::TreeViewItem*
        {
            for (int i = 0; item != nullptr && i < item->getNumSubItems(); ++i)
            {
                auto* sub = item->getSubItem (i);
                if (juce::File (sub->getUniqueName()).getFileName() == name)
                    return sub;
                if (auto* found = find (sub))
                    return found;
            }
            return nullptr;
        };
        return find (tree->getRootItem());
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return itemNamed ("Session") != nullptr && itemNamed ("top.wav") != nullptr; }));

    // The folder opens with a click on its open/close box, left of its name.
    auto* session = itemNamed ("Session");
    const auto row = session->getItemPosition (true);
    // The item's position begins at its name, and the box fills the indent before it, so half an
    // indent to the left hits the middle of the box.
    input.click (*tree, { row.getX() - tree->getIndentSize() / 2, row.getCentreY() });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return itemNamed ("kick.wav") != nullptr; }));

    input.doubleClick (*tree, itemNamed ("top.wav")->getItemPosition (true).getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->getNumFiles() == 1; }));
    waitForActions (*engine.engine->getFile (0));

    // One file goes into the opened folder and one into the root, so both levels have to be read
    // again.
    ASSERT_TRUE (writeAudio (home["Documents/Session/snare.wav"]));
    ASSERT_TRUE (writeAudio (home["Documents/late.wav"]));
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        // Waiting for the names is not enough: while folders are being reopened, Session may still
        // be closed for a moment, and the isOpen() check below would fail by chance.
        return itemNamed ("late.wav") != nullptr && itemNamed ("snare.wav") != nullptr
               && ! view.getBrowser().isRestoringOpenFolders();
    }, 20000)) << "new files are listed";
    ASSERT_NE (itemNamed ("Session"), nullptr);
    EXPECT_TRUE (itemNamed ("Session")->isOpen());
    EXPECT_NE (itemNamed ("kick.wav"), nullptr);

    // Coming back to the foreground reads the folders again, still without closing any. The
    // reopened folder lists its files when its own scan has read them, after the reopening ended.
    view.getBrowser().refreshKeepingOpenFolders();
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        return ! view.getBrowser().isRestoringOpenFolders() && itemNamed ("snare.wav") != nullptr;
    }, 20000)) << "the reopened folder lists its files";
    // The item is looked up again, since the refresh may have replaced the one held in session.
    ASSERT_NE (itemNamed ("Session"), nullptr);
    EXPECT_TRUE (itemNamed ("Session")->isOpen());
}

TEST (VFileBrowserPanel, ThreeFilesDraggedFromTheTreeOntoTheFilesListOpen)
{
    ScopedTestEngine engine;
    ClosesDocuments closes;
    TempFolder home;
    for (auto* name : { "Documents/a.wav", "Documents/b.wav", "Documents/c.wav" })
        ASSERT_TRUE (writeAudio (home[name]));
    ScopedEnv homeEnv ("HOME", home.getFile().getFullPathName());

    // Both panels side by side in one window, as the main view shows them.
    struct Panels : juce::Component
    {
        // The struct is local to the test and lays out its two panels in resized(): a width of 640
        // gives 320 to each. Each getLocalBounds() is a fresh copy, so the second cut starts from
        // the full width.
        Panels() { addAndMakeVisible (browser); addAndMakeVisible (files); }
        void resized() override
        {
            browser.setBounds (getLocalBounds().removeFromLeft (getWidth() / 2));
            files.setBounds (getLocalBounds().removeFromRight (getWidth() / 2));
        }
        VFileBrowserView browser { programUiContext() };
        VFileView files { programUiContext() };
    } panels;
    PeerInput input (panels, { 30, 30, 640, 400 });
    auto* tree = panels.browser.getBrowser().getFileTree();
    ASSERT_NE (tree, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([tree] { return tree->getRootItem() != nullptr && tree->getRootItem()->getNumSubItems() == 3; }));
    pumpMessages (200);

    const auto itemCentre = [tree] (int index) { return tree->getRootItem()->getSubItem (index)->getItemPosition (true).getCentre(); };
    input.click (*tree, itemCentre (0));
    // Shift selects the range from item 0 to item 2, and the event without buttons on the next
    // line releases the mouse before the drag begins.
    pressAt (*tree, itemCentre (2), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    sendMouse (*tree, itemCentre (2), {});
    pumpMessages (50);
    ASSERT_EQ (tree->getNumSelectedFiles(), 3);

    // Drag from the middle item onto the Files list.
    const auto target = panels.getLocalPoint (&panels.files.getFileList(), juce::Point<int> (60, 60));
    // The drag starts in one panel and ends in the other, so both points are converted to the
    // parent they share. It begins on a selected item, which keeps all three selected; starting
    // elsewhere would drag a different set.
    dragFrom (panels, panels.getLocalPoint (tree, itemCentre (1)), target);
    pumpMessages (100);
    EXPECT_TRUE (pumpMessagesUntil ([] { return VAudioEngine::getInstance()->getNumFiles() == 3; }));
    // The files open in the order of the tree, not with the dragged middle item first.
    EXPECT_EQ (openNames(), "a.wav|b.wav|c.wav");
    for (int i = 0; i < engine.engine->getNumFiles(); ++i)
        waitForActions (*engine.engine->getFile (i));
}

//==============================================================================
TEST (VFileViewPanel, SnapshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    struct Case { const char* language; const char* search; };
    for (const auto& c : { Case { "en_GB.UTF-8", "Search" }, Case { "zh_CN.UTF-8", "\xe6\x90\x9c\xe7\xb4\xa2" } })
    {
        // The language is set before the engine and the panels are made, since texts are
        // translated when they are fetched.
        ScopedLanguage lang (c.language);
        ScopedTestEngine engine;
        ClosesDocuments closes;
        // The expected word is held as UTF-8 bytes, so it needs CharPointer_UTF8; juce::String
        // does not take a plain char pointer as UTF-8. The check stops a missing translation from
        // giving pictures in the wrong language.
        EXPECT_EQ (TRANS ("Search"), juce::CharPointer_UTF8 (c.search)) << c.language;
        TempFolder home;
        for (auto* name : { "Documents/Session A/kick.wav", "Documents/Session A/snare.wav", "Documents/voice.WAV",
                            "Documents/loop.wav" })
            ASSERT_TRUE (writeAudio (home[name]));
        home["Documents/notes.txt"].replaceWithText ("x");
        ScopedEnv homeEnv ("HOME", home.getFile().getFullPathName());
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        VLookAndFeel lookAndFeel;
        // The desktop keeps a plain pointer to this object. The inner block destroys the panels
        // first, and the default is reset after it, before lookAndFeel goes out of scope at the
        // end of the pass.
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
        {
            const auto files = openDocuments (engine.folder, { "Drum.wav", "drum_2.wav", "bass.wav", "vocals take 3.wav" });
            // The files are given different states, so one picture shows a modified row, the
            // current one, a loading one at 0.4 and, through selectRow( 0 ), a selected one.
            modify (*files[1]);
            engine.engine->setCurrentFile (files[2]);
            files[3]->setStatus (statusLoading);
            files[3]->setProgress (0.4f);
            pumpMessages (30);

            VFileView filesPanel { programUiContext() };
            VFileBrowserView browserPanel { programUiContext() };
            PeerInput first (filesPanel, { 30, 30, 300, 360 });
            PeerInput second (browserPanel, { 340, 30, 300, 360 });
            filesPanel.getFileList().selectRow (0);
            pumpMessages (500);   // the browser's scan
            for (const float scale : { 1.0f, 2.0f })
            {
                // Applies to the whole desktop, so it is put back to 1 after the loop; otherwise
                // the Chinese pass and later tests would inherit scale 2.
                juce::Desktop::getInstance().setGlobalScaleFactor (scale);
                pumpMessages (50);
                for (auto* panel : { (juce::Component*) &filesPanel, (juce::Component*) &browserPanel })
                {
                    const auto shot = renderComponentAt (*panel, scale);
                    // The strip's separator is as thick as the display scale.
                    const int lineY = (int) ((float) (panel->getHeight() - VFileView::bottomStripHeight) * scale);
                    // The line's y is worked out in panel units and then multiplied: at scale 2, a
                    // line at y = 300 would be read at 600. The cast to int gives a pixel index,
                    // and x = 10 stays clear of the left edge.
                    EXPECT_EQ (shot.getPixelAt (10, lineY).getARGB(), VFileView::separatorColour) << panel->getName() << " " << scale;
                    // The first two letters of the language go into the name, as in "-en-scale2",
                    // so the eight pictures do not overwrite one another.
                    writeShot (shot, panel->getName() + "-" + juce::String (c.language).substring (0, 2) + "-scale"
                                             + juce::String ((int) scale));
                }
            }
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            // The loading status was set by hand, so no load will ever end it. It is put back
            // before the documents are closed.
            files[3]->setStatus (statusReady);
        }
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }
    // Removes the current mappings, after which TRANS returns its argument unchanged for the tests
    // that follow.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
