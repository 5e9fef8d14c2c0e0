/*
 * Drives the plug-in list page as a user would and checks its list, table, menu, saved settings
 * and messages, mostly through scans run in a separate child process. The fixture builds the page
 * on its own format manager, list and emptied settings, and hooks the message boxes so that they
 * are recorded and answered without a person. A scan goes from the folder chooser through the
 * child to the page's clean-up; the tests then collect what was reported and compare it with the
 * list. Real, silent, quitting and fake children are put in by changing the page's scan
 * executable. Shared state, such as settings, environment variables, translations and the engine,
 * is reset around the tests that touch it.
 */
#include "../../plugins/PluginTestSupport.h"
#include "EngineTestSupport.h"
#include "KlangornChildProcess.h"

#include "document/VSettingKeys.h"
#include "platform/VMessageBox.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"
#include "ui/dialogs/VAlertView.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/preferences/VPluginListView.h"
#include "ui/preferences/VPluginScanWindows.h"

#include <KlangornTestSupport.h>

using namespace klangorn::test;

namespace
{
// One message as the tests compare it. The icon is the hook's number for a message box, or
// VMessageBox::noIcon for the scan dialog, which is read from its window.
struct Box { int icon; juce::String title, text; };

/** A left click on the component through its window's peer (JUCE's whole input path). */
void clickThroughPeer (juce::Component& c)
{
    // Only the top-level component has the peer, so the click point is converted from the
    // component's own coordinates into the window's.
    auto* top = c.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr) << c.getName();
    const auto at = top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    // Far apart in time, so no two clicks of a test make a double click.
    static juce::int64 clock = juce::Time::currentTimeMillis();
    // Three events make the click: a move without buttons puts the pointer on the component, then
    // the left button goes down, then it comes up again at the same place.
    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        // The clock is static and advances for each event, so the presses of two successive clicks
        // are 3000 ms apart, even across different components.
        clock += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, clock);
    }
    // Lets whatever the click has posted to the message loop run before the caller looks at the
    // result.
    pumpMessages (20);
}

// Looks at direct children only and compares the shown text exactly, so a translated or nested
// button is not found. The result is null when nothing matches, which callers check before they
// click.
juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Each test gets a new page, list and temporary folder, but the settings object is shared by the
// whole process. The constructor therefore removes what an earlier test may have saved there
// before it builds the page.
class VPluginListViewTest : public ::testing::Test
{
protected:
    VPluginListViewTest()
    {
        // Stands in for every message box: it notes the contents and returns the current answer at
        // once, so no test waits for a person. The lock is the one takeBoxes() holds while it
        // empties the record.
        VMessageBox::setHook ([this] (int icon, const juce::String& title, const juce::String& text)
        {
            const juce::ScopedLock sl (lock);
            boxes.push_back ({ icon, title, text });
            return answer;
        });
        // With a search path left from an earlier test the chooser would offer that folder, and
        // the VST_PATH that scan() sets would have no effect.
        settings->removeValue (juce::String (VSettingKeys::lastPluginScanPathPrefix) + "VST");
        settings->removeValue (VSettingKeys::pluginList);
        // Written to the file at once: a later reload() reads the file and would otherwise bring
        // the removed values back.
        settings->saveIfNeeded();
        // The crash list is a file of its own beside the settings file, so removing settings
        // values does not empty it.
        crashList().deleteFile();
        // The manager takes ownership of the format. It is the first one added, which is what
        // format() relies on with its index 0.
        manager.addFormat (new VVstPluginFormat());
        page = std::make_unique<VPluginListView> (manager, list, crashList(), settings);
        page->setScanExecutable (scanChildExecutable());
    }

    // The page goes first, while the list and manager it was given still exist and while the hook
    // can still catch a box shown during its teardown. The hook captures this fixture, so it must
    // be gone before the fixture is.
    ~VPluginListViewTest() override
    {
        page.reset();
        VMessageBox::setHook (nullptr);
    }

    juce::File crashList() const { return settings->getFile().getSiblingFile (VPluginScanProtocol::crashListFileName); }
    juce::AudioPluginFormat& format() { return *manager.getFormat (0); }

    std::vector<Box> shown() const { const juce::ScopedLock sl (lock); return boxes; }

    /** The boxes shown since the last call: the "Scan message" dialog, closed with its "OK", then
        the message boxes. */
    std::vector<Box> takeBoxes()
    {
        // Used after each scan, so that the boxes of one scan are not counted for the next.
        // Reading the dialog also closes it, and a test that calls this twice in a row gets
        // nothing the second time.
        std::vector<Box> taken;
        // The scan dialog is a window of the page and does not go through the message box hook, so
        // its name and text are read from its components. The cast gives null when no such window
        // is open.
        if (auto* window = dynamic_cast<VDialogWindow*> (page->getScanMessageWindow()))
        {
            auto* view = dynamic_cast<VAlertView*> (window->getContentComponent());
            EXPECT_NE (view, nullptr);
            if (view == nullptr)
                return taken;
            taken.push_back ({ VMessageBox::noIcon, window->getName(), view->getMessage().getText() });
            // The dialog is closed and the messages pumped before the lock is taken, so the hook
            // can still record a box that comes up meanwhile. Such a box is then part of this
            // result.
            clickThroughPeer (view->getOkButton());
            EXPECT_TRUE (pumpMessagesUntil ([&] { return page->getScanMessageWindow() == nullptr; }));
        }
        const juce::ScopedLock sl (lock);
        // Hooked boxes follow the dialog, so element 0 is the dialog whenever one was open.
        // Clearing under the same lock means no box is lost between copying and emptying.
        taken.insert (taken.end(), boxes.begin(), boxes.end());
        boxes.clear();
        return taken;
    }

    // Null when no scanner exists, and also when the scanner's windows are of another kind.
    // Callers that poll must ask again each time, as the scanner comes and goes with the scan.
    VPluginScanWindows* scanWindows() const
    {
        auto* scanner = page->getScanner();
        return scanner != nullptr ? dynamic_cast<VPluginScanWindows*> (&scanner->getWindows()) : nullptr;
    }

    /** Waits for the folder chooser and clicks its "Scan" or "Cancel". */
    void answerChooser (bool startScan)
    {
        // A window that exists is not enough: clickThroughPeer() needs its peer, and the button's
        // position counts only once the window is showing.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            auto* windows = scanWindows();
            return windows != nullptr && windows->getChooserWindow() != nullptr && windows->getChooserWindow()->isShowing()
                   && windows->getChooserWindow()->getPeer() != nullptr;
        }, 10000));
        auto* button = findTextButton (*scanWindows()->getChooserWindow(), startScan ? "Scan" : "Cancel");
        ASSERT_NE (button, nullptr);
        clickThroughPeer (*button);
    }

    /** Scans the folder as the user would (the chooser offers the last folders, else the format's
        defaults: VST_PATH) and waits until the page has ended the scan, calling meanwhile while
        it waits. */
    void scan (const juce::File& folder, bool startScan = true, const std::function<void()>& meanwhile = [] {})
    {
        // The variable holds for the whole scan and is put back when this returns. It decides the
        // folder only as long as no last search path is saved for the format.
        ScopedEnv env ("VST_PATH", folder.getFullPathName());
        page->scanFor (format());
        answerChooser (startScan);
        // Both objects must be gone before the scan counts as ended, since a new one must find
        // neither. The callback runs before each check, so it can act on the running scan, for
        // instance to end a hanging file.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            meanwhile();
            return page->getScanMaster() == nullptr && page->getScanner() == nullptr;
        }, 60000));
        // Gives messages posted at the end of the scan time to arrive, so that takeBoxes() called
        // next finds the dialog.
        pumpMessages (50);
    }

    VPluginListSettings* settings = VPluginListSettings::getInstance();
    juce::AudioPluginFormatManager manager;
    juce::KnownPluginList list;
    // Declared after the manager and the list it is built on, so that it would be destroyed before
    // them in any case.
    std::unique_ptr<VPluginListView> page;
    // Guards boxes, which the hook fills and takeBoxes() empties.
    juce::CriticalSection lock;
    std::vector<Box> boxes;
    // What the hook returns for every box: true agrees, false declines. The doubtful folder test
    // sets it to false before its scan.
    bool answer = true;
    TempFolder folder;
};

// Also the switch between the two roles of this executable: a process that starts with this
// variable set acts as the fake child instead of running the test.
constexpr const char* fakeChildLogVariable = "KLANGORN_FAKE_SCAN_CHILD_LOG";
constexpr const char* fakeChildRepliesVariable = "KLANGORN_FAKE_SCAN_CHILD_REPLIES";
constexpr const char* fakeChildCancelRepliesVariable = "KLANGORN_FAKE_SCAN_CHILD_CANCEL_REPLIES";
// The last line the fake child writes. The tests wait for it before they read the log, so they
// compare a complete record.
constexpr const char* fakeChildEnd = "(connection lost)";

/** A stand-in for the scan child, run in a copy of this test executable: it greets its parent,
    answers "Init" with the statuses named in KLANGORN_FAKE_SCAN_CHILD_REPLIES and "Cancel" with
    those in KLANGORN_FAKE_SCAN_CHILD_CANCEL_REPLIES (one failed file each), and writes every status it receives, then the end of the connection, as lines of
    KLANGORN_FAKE_SCAN_CHILD_LOG. */
class FakeScanChild : public juce::ChildProcessWorker
{
public:
    // The greeting goes out as soon as the connection stands; the first thing the tests then
    // expect in the log is the parent's "Init".
    void handleConnectionMade() override { send (VPluginScanProtocol::Status::helloWorld); }

    void handleMessageFromCoordinator (const juce::MemoryBlock& bytes) override
    {
        const auto status = decodeScanMessage (bytes).getProperty (VPluginScanProtocol::Property::status).toString();
        log (status);
        // Only "Init" and "Cancel" are answered. For another status, such as the acknowledgement,
        // the variable is null and the message is just logged.
        const auto* variable = status == VPluginScanProtocol::Status::init     ? fakeChildRepliesVariable
                               : status == VPluginScanProtocol::Status::cancel ? fakeChildCancelRepliesVariable
                                                                               : nullptr;
        // The replies are sent in the order in which they are listed: "FinishedOnCancel,Finished"
        // gives two messages, the first before the parent can have acknowledged anything.
        if (variable != nullptr)
            for (const auto& reply : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (variable, {}), ",", {}))
                send (reply);
    }

    void handleConnectionLost() override
    {
        // Logged before the flag is set: runAsFakeScanChild() returns on the flag and the process
        // ends soon after, so the other order could lose the final line.
        log (fakeChildEnd);
        lost = true;
    }

    // Atomic, because the connection's callback may set it on a background thread while the main
    // thread polls it.
    std::atomic<bool> lost { false };

private:
    void send (const juce::String& status)
    {
        // Every status, the greeting included, carries the same one failed file. This is why the
        // parent's report ends with "Failed.so".
        auto message = VPluginScanProtocol::makeMessage (VPluginScanProtocol::replyType, status.toRawUTF8());
        VPluginScanProtocol::writeList (message, VPluginScanProtocol::Property::numFailedPlugins,
                                        VPluginScanProtocol::Property::failedPlugin, { "/plugins/Failed.so" }, true);
        sendMessageToCoordinator (encodeScanMessage (message));
    }

    static void log (const juce::String& line)
    {
        // The file is opened, appended to and closed for each line, so the parent can read it
        // while the child still runs. The path comes from the environment, as the object is
        // created in another process.
        juce::File (juce::SystemStats::getEnvironmentVariable (fakeChildLogVariable, {})).appendText (line + "\n", false, false, "\n");
    }
};

/** In the copy started as the fake child: serves the connection its command line names until the
    parent ends it, and returns true. False in the test's own process. */
bool runAsFakeScanChild()
{
    if (juce::SystemStats::getEnvironmentVariable (fakeChildLogVariable, {}).isEmpty())
        return false;

    juce::String commandLine;
    // The parent passes the connection as one argument that begins with "--", the child identifier
    // and a colon. The other arguments belong to the test runner and are passed over.
    for (const auto& argument : ::testing::internal::GetArgvs())
        if (juce::String (argument).startsWith ("--" + juce::String (VPluginScanProtocol::childIdentifier) + ":"))
            commandLine = argument;

    FakeScanChild child;
    // The messages are pumped until the parent ends the connection, but for 30 seconds at most, so
    // a lost parent leaves no child behind for good.
    if (child.initialiseFromCommandLine (commandLine, VPluginScanProtocol::childIdentifier, VPluginScanProtocol::connectionTimeoutMs))
        pumpMessagesUntil ([&] { return child.lost.load(); }, 30000);
    // True even when the connection could not be made: the process is still the child, and going
    // on into the test body would make it start children of its own.
    return true;
}

// Fills in what the tests hold constant: maker "Maker", format "VST" and a path made from the
// name, so "Beta" becomes "/plugins/Beta.so". Tests that need an existing file replace that path
// afterwards.
juce::PluginDescription makeDescription (const juce::String& name, const juce::String& descriptive, const juce::String& version,
                                         const juce::String& category = {})
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = descriptive;
    d.version = version;
    d.category = category;
    d.manufacturerName = "Maker";
    d.pluginFormatName = "VST";
    d.fileOrIdentifier = "/plugins/" + name + ".so";
    return d;
}
} // namespace

// Here the start of the process itself fails, before any connection. scan() returning at all shows
// that the page cleaned up on this path, since it waits for both the master and the scanner to go.
TEST_F (VPluginListViewTest, MissingExecutableReportsEndsTheScanAndANewScanStarts)
{
    page->setScanExecutable (folder["no-such-program"]);
    scan (folder.getFile());
    auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan message");
    EXPECT_TRUE (reported[0].text.contains ("could not be started"));

    // Nothing of the failed scan is left to block the next one.
    fixturePlugin ("pass").copyFileTo (folder["Pass.so"]);
    page->setScanExecutable (scanChildExecutable());
    scan (folder.getFile());
    // A scan in which every file loads shows no dialog, so an empty result means success.
    EXPECT_TRUE (takeBoxes().empty());
    EXPECT_NE (list.getTypeForFile (folder["Pass.so"].getFullPathName()), nullptr);
}

// Follows one crashing file through three scans on the same page: the first excludes it, the
// second skips it, and the third, with a child that says nothing, must not blame it again.
TEST_F (VPluginListViewTest, CrashingPluginIsBlamedOnceAndSkippedByTheNextScan)
{
    const auto eq = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eq);
    ASSERT_TRUE (eq.copyFileTo (folder["3BandEQ-vst.so"]));
    const auto crashing = folder["Crash.so"];
    ASSERT_TRUE (fixturePlugin ("abort").copyFileTo (crashing));

    // The child scans the last file first: the aborting one. A new child goes on with the rest.
    scan (folder.getFile());
    auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan message");
    EXPECT_EQ (reported[0].text, "These files were excluded and will be skipped by every later scan:\n" + crashing.getFullPathName()
                                     + ": crashed\n\nTo try an excluded file again, select its red row and remove it from the list.");
    EXPECT_TRUE (list.getBlacklistedFiles().contains (crashing.getFullPathName()));
    ASSERT_NE (list.getTypeForFile (folder["3BandEQ-vst.so"].getFullPathName()), nullptr);
    // Kept in the list file with its reason, no longer only in the crash list.
    settings->reload();
    EXPECT_EQ (VPluginScanProtocol::readExclusionReasons (*settings)[crashing.getFullPathName()], "crashed");
    EXPECT_TRUE (crashList().loadFileAsString().trim().isEmpty());

    // The file is still in the folder, so a second attempt at loading it would crash another
    // child. The wording changes from "excluded" to "skipped", and the crash list stays empty
    // because nothing crashed.
    scan (folder.getFile());
    reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_TRUE (reported[0].text.startsWith ("These files were skipped, as an earlier scan excluded them:\n"
                                              + crashing.getFullPathName() + ": crashed\n")) << reported[0].text;
    EXPECT_TRUE (crashList().loadFileAsString().trim().isEmpty());
    EXPECT_TRUE (list.getBlacklistedFiles().contains (crashing.getFullPathName()));
    // Checked with ASSERT because the next line dereferences the result.
    ASSERT_NE (list.getTypeForFile (folder["3BandEQ-vst.so"].getFullPathName()), nullptr);
    EXPECT_EQ (list.getTypeForFile (folder["3BandEQ-vst.so"].getFullPathName())->name, "3 Band EQ");

    // A later child that never answers is lost at the connection's time-out; the old exclusion
    // is not blamed for it.
    const auto silent = folder["silent-child.sh"];
    // With exec the sleep takes the place of the shell, so ending the started process ends the
    // sleep too. Left alone, it would still finish after 15 seconds.
    ASSERT_TRUE (writeShellScript (silent, "#!/bin/sh\nexec sleep 15\n"));
    page->setScanExecutable (silent);
    scan (folder.getFile());
    reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    // The two parts come in this order: the loss of the process first, without a file, then the
    // files skipped because of earlier scans.
    EXPECT_TRUE (reported[0].text.startsWith ("The scan process ended unexpectedly.\n\nThese files were skipped")) << reported[0].text;
}

TEST_F (VPluginListViewTest, BadPluginsAreExcludedWithTheirReasonsAndTheScanGoesOnAfterThem)
{
    // Named so that the scan, which takes the files from the last, meets the bad ones first.
    struct Case { const char* variant; const char* file; const char* reason; };
    // One file for each way to fail: an exception, a hang or a crash, some of them in the entry
    // function. A null reason marks the file that must load. The order of this table is also the
    // order of the scan, T down to A.
    const Case cases[] = { { "throwentry", "T.so", "threw an exception" }, { "hangprocess", "S.so", "did not respond" },
                           { "hangentry", "R.so", "did not respond" },     { "crashprocess", "Q.so", "crashed" },
                           { "abort", "P.so", "crashed" },                 { "pass", "A.so", nullptr } };
    for (const auto& c : cases)
        ASSERT_TRUE (fixturePlugin (c.variant).copyFileTo (folder[c.file]));
    // The hanging ones are ended by the test once they hang, never by a clock.
    HangingFixtureSignal hangs { folder["markers"], {},
                                       { { "Fixture Hang In Process", folder["S.so"].getFullPathName() },
                                         { "Fixture Hang In Entry", folder["R.so"].getFullPathName() } } };
    // The directory and the variables must be in place before the scan starts, since the child
    // inherits its environment at its start.
    ASSERT_TRUE (hangs.markers.createDirectory());
    // Held by pointers in a vector so that the variables stay set to the end of the test, through
    // the second scan as well.
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const auto& [name, value] : hangs.environment())
        environment.push_back (std::make_unique<ScopedEnv> (name, value));

    scan (folder.getFile(), true, [&]
    {
        // Called at each poll of scan(). The master is null before the scan has started and after
        // it has ended, and the file under test is given up only once that very file is known to
        // hang.
        if (auto* master = page->getScanMaster(); master != nullptr && hangs.isHangingNow (master->getFileUnderTest()))
            master->treatFileUnderTestAsNotResponding();
    });
    const auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    juce::String expected ("These files were excluded and will be skipped by every later scan:");
    // The report names the files in the order in which they were met, so walking the table gives
    // the expected text, T.so first and P.so last.
    for (const auto& c : cases)
        if (c.reason != nullptr)
            expected << "\n" << folder[c.file].getFullPathName() << ": " << c.reason;
    expected << "\n\nTo try an excluded file again, select its red row and remove it from the list.";
    EXPECT_EQ (reported[0].text, expected);
    ASSERT_EQ (list.getNumTypes(), 1);
    EXPECT_EQ (list.getTypes()[0].name, "Fixture Pass");
    // Six files less the one that loads.
    EXPECT_EQ (list.getBlacklistedFiles().size(), 5);

    // Removing an excluded row lets the next scan try that file again.
    page->getTable().selectRow (list.getNumTypes() + list.getBlacklistedFiles().indexOf (folder["P.so"].getFullPathName()));
    // Acts on the row just selected. Excluded files follow the plug-ins in the table, so with one
    // plug-in listed the excluded file at index 3 is row 4.
    page->removeSelectedPlugins();
    scan (folder.getFile());
    const auto again = takeBoxes();
    ASSERT_EQ (again.size(), 1u);
    // The path directly after the heading and the blank line directly after "crashed" show that
    // P.so is the only file newly excluded; the other four are not tried again.
    EXPECT_TRUE (again[0].text.contains ("excluded and will be skipped by every later scan:\n" + folder["P.so"].getFullPathName()
                                         + ": crashed\n\n")) << again[0].text;
}

// Calls the end of a scan directly, without a child. The plug-in is put in the settings file only,
// so finding it in the list afterwards shows that the file was read again.
TEST_F (VPluginListViewTest, ScanFinishedReloadsTheListFileAndNamesTheFailedFiles)
{
    juce::KnownPluginList onDisk;
    onDisk.addType (makeDescription ("Saved", "Saved", "1"));
    settings->setValue (VSettingKeys::pluginList, onDisk.createXml().get());
    settings->saveIfNeeded();

    page->scanFinished ({ "/somewhere/a.so", "/else/b.so" });
    pumpMessages (50);
    ASSERT_EQ (list.getNumTypes(), 1);
    EXPECT_EQ (list.getTypes()[0].name, "Saved");

    const auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan complete");
    // Paths are shortened to file names and joined with commas. With failed files and no excluded
    // ones the title is "Scan complete" instead of "Scan message".
    EXPECT_EQ (reported[0].text, "Note that the following files appeared to be plugin files, but failed to load correctly:\n\na.so, b.so");
}

TEST_F (VPluginListViewTest, RowsArePluginsThenExcludedFilesWithTheirTexts)
{
    for (const auto& d : { makeDescription ("Alpha", "Alpha", ""), makeDescription ("Beta", "Beta Pro", "1.2", "Reverb"),
                           makeDescription ("Gamma", "Gamma", "3") })
        list.addType (d);
    list.addToBlacklist ("/plugins/bad/One.so");
    list.addToBlacklist ("/plugins/Two.so");

    // A model of its own on the same list, so the texts and colours can be asked for without the
    // table.
    VPluginListView::TableModel model (*page, list);
    ASSERT_EQ (model.getNumRows(), 5);
    model.sortOrderChanged (VPluginListView::TableModel::nameColumn, true);

    struct Cell { int row, column; const char* text; };
    // The description cell leaves out what says nothing new: a descriptive name equal to the name
    // is dropped and an empty version adds nothing, so Alpha gives "", Gamma gives "3" and Beta
    // gives "Beta Pro - 1.2". An empty category becomes "-". Excluded rows show the file name
    // without its folder.
    const Cell cells[] = {
        { 0, 1, "Alpha" }, { 0, 2, "VST" }, { 0, 3, "-" }, { 0, 4, "Maker" }, { 0, 5, "" },
        { 1, 3, "Reverb" }, { 1, 5, "Beta Pro - 1.2" }, { 2, 5, "3" },
        { 3, 1, "One.so" }, { 3, 2, "" }, { 3, 5, "Deactivated after failing to initialise correctly" }, { 4, 1, "Two.so" },
    };
    for (const auto& c : cells)
        EXPECT_EQ (model.getCellText (c.row, c.column), c.text) << c.row << "," << c.column;

    // Row 4 is an excluded file and row 0 a plug-in. The third check shows that a selected plug-in
    // row turns white.
    EXPECT_EQ (model.getTextColour (4, false), juce::Colour (0xfffc2f41));
    EXPECT_EQ (model.getTextColour (0, false), juce::Colour (0xff9a9ca1));
    EXPECT_EQ (model.getTextColour (0, true), juce::Colours::white);

    // Sorting by the description column keeps the order.
    const auto before = list.getTypes();
    model.sortOrderChanged (VPluginListView::TableModel::descriptionColumn, false);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (list.getTypes()[i].name, before[i].name);
}

// A folder counts as doubtful when it is a root or holds the user's home, not when it lies inside
// it: the home's parent is doubtful, a "plugins" folder within the documents is not.
TEST_F (VPluginListViewTest, DoubtfulFoldersAreRootsAndFoldersHoldingTheUsersOwn)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto documentsSub = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("plugins");
    struct Case { juce::File folder; bool doubtful; };
    const Case cases[] = { { home, true }, { juce::File ("/"), true }, { home.getParentDirectory(), true },
                           { documentsSub, false }, { juce::File ("/usr/lib/vst"), false } };
    for (const auto& c : cases)
        EXPECT_EQ (VPluginListView::Scanner::isDoubtfulFolder (c.folder), c.doubtful) << c.folder.getFullPathName();

    // The user is asked with the folder's full path; declining starts no child.
    answer = false;
    // The chooser is still answered with "Scan". The question comes after it, and the hook's
    // refusal ends the scan, which is what scan() waits for.
    scan (home);
    const auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Plugin Scanning");
    EXPECT_TRUE (reported[0].text.endsWith ("Are you sure you want to scan the folder \"" + home.getFullPathName() + "\"?"));
}

TEST_F (VPluginListViewTest, LastSearchPathIsKeptPerFormat)
{
    // With nothing saved for the format, its own default locations are returned; the constructor
    // has removed the saved value.
    EXPECT_EQ (VPluginListView::getLastSearchPath (*settings, format()).toString(),
               format().getDefaultLocationsToSearch().toString());
    juce::FileSearchPath path;
    path.add (folder.getFile());
    VPluginListView::setLastSearchPath (*settings, format(), path);
    // The key is the common prefix followed by the format's name, so each format keeps its own
    // path.
    EXPECT_EQ (settings->getValue ("lastPluginScanPath_VST"), path.toString());
    EXPECT_EQ (VPluginListView::getLastSearchPath (*settings, format()).toString(), path.toString());
}

TEST_F (VPluginListViewTest, TablePaintsPluginRowsGreyAndExcludedRowsRed)
{
    list.addType (makeDescription ("Alpha", "Alpha Deluxe", "2"));
    list.addToBlacklist ("/plugins/Broken.so");
    const auto folderForShots = juce::SystemStats::getEnvironmentVariable ("KLANGORN_SCREENSHOT_DIR", {});
    // Looked for beside the running executable. Where this file or the font below is absent, the
    // Chinese pass is left out and the English one still counts.
    const auto translations = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                  .getSiblingFile ("Resource").getChildFile ("localizedString_cn.txt");
    const juce::File cjkFont ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

    for (const juce::String language : { "en", "cn" })
    {
        if (language == "cn")
        {
            // The Chinese pass needs our texts and a face with Chinese glyphs.
            if (! translations.existsAsFile() || ! cjkFont.existsAsFile())
                continue;
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (translations, false));
            juce::MemoryBlock fontData;
            cjkFont.loadFileAsData (fontData);
            juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (
                juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()));
            // Built again so that the page's components are made with the new translations and
            // typeface.
            page = std::make_unique<VPluginListView> (manager, list, crashList(), settings);
        }

        page->setSize (600, 200);
        pumpMessages (50);

        for (const float scale : { 1.0f, 2.0f })
        {
            // The picture grows with the scale: a page of 600 by 200 gives 1200 by 400 pixels at
            // scale 2, so positions in it must be scaled too.
            const auto image = page->createComponentSnapshot (page->getLocalBounds(), true, scale);
            // Optional: keep the picture for a person to look at.
            if (folderForShots.isNotEmpty())
            {
                juce::FileOutputStream out (juce::File (folderForShots).getChildFile ("plugin-list-page-" + language + "-x"
                                                                                    + juce::String ((int) scale) + ".png"));
                // JUCE opens an existing file for appending, so without going back and truncating,
                // the new picture would be written behind the old one.
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }

            // Row 2 (the excluded file) holds red text, row 1 none.
            auto countRed = [&] (int row)
            {
                int red = 0;
                // A row starts below the 2 pixel margin and the 22 pixel header, and is 20 high.
                // Row 1 at scale 2 covers (2 + 22 + 20) * 2 = 88 up to, but not including, 128.
                const int top = (int) ((2 + 22 + row * 20) * scale), bottom = (int) ((2 + 22 + (row + 1) * 20) * scale);
                for (int y = top; y < bottom; ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                    {
                        const auto c = image.getPixelAt (x, y);
                        // The limits leave room for softened glyph edges, yet keep the two text
                        // colours apart: the excluded red is 252, 47, 65, while the plug-ins' grey
                        // has a red part of 154, below 180.
                        red += (c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 120) ? 1 : 0;
                    }
                return red;
            };
            EXPECT_EQ (countRed (0), 0) << language << " " << scale;
            EXPECT_GT (countRed (1), 10) << language << " " << scale;
        }
    }

    // Translations and the default typeface belong to the whole process and would otherwise change
    // the texts and pictures of later tests.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (nullptr);
}

// This body runs in two processes: the test's own, which plays the page, and a copy of the
// executable started by the page, which plays the child. The log file is how the child tells the
// test what it received.
TEST_F (VPluginListViewTest, OnlyFinishedOnCancelIsAcknowledged)
{
    // Must come before anything that sets the log variable. In the copy the variable is inherited,
    // so the copy serves the connection and leaves here.
    if (runAsFakeScanChild())
        return;

    // A cancelled child sends "FinishedOnCancel" and then "Finished": the first is acknowledged
    // once, the second and a plain "Finished" are not.
    struct Case { const char* replies; int acknowledgements; };
    const Case cases[] = { { "FinishedOnCancel,Finished", 1 }, { "Finished", 0 } };

    // The running test's own name goes into the filter, so the copy runs this test and no other,
    // even after a renaming.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto script = folder["fake-child.sh"];
    // The quotes keep parts with blanks together, exec keeps the process the page started, and
    // "$@" passes on the connection argument that the page adds.
    juce::String command ("exec");
    for (const auto& part : commandForThisExecutable())
        command << " '" << part << "'";
    command << " '--gtest_filter=" << info->test_suite_name() << "." << info->name() << "' \"$@\"";
    ASSERT_TRUE (writeShellScript (script, "#!/bin/sh\n" + command + "\n"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.replies);
        const auto childLog = folder["fake-child.log"];
        // The child appends, so the lines of the round before would be counted as well.
        childLog.deleteFile();
        ScopedEnv logEnv (fakeChildLogVariable, childLog.getFullPathName());
        ScopedEnv repliesEnv (fakeChildRepliesVariable, c.replies);
        page->setScanExecutable (script);

        scan (folder.getFile());
        // The page ended the connection once it had its answer; the child notes that last.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return childLog.loadFileAsString().contains (fakeChildEnd); }, 30000));

        juce::StringArray received;
        childLog.readLines (received);
        received.removeEmptyStrings();
        EXPECT_EQ (received[0], VPluginScanProtocol::Status::init);
        // The first line is "Init" and the last the end of the connection; what lies between are
        // acknowledgements. Three lines therefore mean one acknowledgement, two lines none.
        EXPECT_EQ (received.size() - 2, c.acknowledgements) << received.joinIntoString (" ");
        for (int i = 1; i < received.size() - 1; ++i)
            EXPECT_EQ (received[i], VPluginScanProtocol::Status::finishedOnCancelReceived);

        const auto reported = takeBoxes();
        // Although each reply names the failed file, the user is told once.
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_EQ (reported[0].title, "Scan complete");
        EXPECT_TRUE (reported[0].text.endsWith ("Failed.so"));
    }

    // The user presses Cancel in the progress window: at the scanner's next poll the page sends
    // "Cancel", and the child's answer ends the scan as above.
    const auto childLog = folder["fake-child.log"];
    childLog.deleteFile();
    ScopedEnv logEnv (fakeChildLogVariable, childLog.getFullPathName());
    ScopedEnv repliesEnv (fakeChildRepliesVariable, "");
    ScopedEnv cancelEnv (fakeChildCancelRepliesVariable, "FinishedOnCancel,Finished");
    // The steps of scan() are done by hand here, because the test has to act while the scan is
    // still running. The variable must therefore stay set in this scope.
    ScopedEnv vstEnv ("VST_PATH", folder.getFile().getFullPathName());
    page->scanFor (format());
    answerChooser (true);
    // Cancel is pressed only after the child has noted "Init", so the cancelling meets a child
    // that is connected and at work.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return childLog.loadFileAsString().contains (VPluginScanProtocol::Status::init); }, 30000));
    auto* progressWindow = scanWindows()->getProgressWindow();
    ASSERT_TRUE (progressWindow != nullptr && progressWindow->isShowing());
    auto* cancel = findTextButton (*progressWindow, "Cancel");
    ASSERT_NE (cancel, nullptr);
    clickThroughPeer (*cancel);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page->getScanMaster() == nullptr && page->getScanner() == nullptr; }, 30000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return childLog.loadFileAsString().contains (fakeChildEnd); }, 30000));
    juce::StringArray received;
    childLog.readLines (received);
    received.removeEmptyStrings();
    // The whole conversation in order. The "Finished" that follows "FinishedOnCancel" brings no
    // second acknowledgement.
    EXPECT_EQ (received, juce::StringArray ({ VPluginScanProtocol::Status::init, VPluginScanProtocol::Status::cancel,
                                              VPluginScanProtocol::Status::finishedOnCancelReceived, fakeChildEnd }));
    const auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan complete");
}

namespace
{
/** The page alone in a window on the desktop, so clicks reach it through its peer. */
struct PageWindow
{
    // The page is added without being owned: it still belongs to the fixture. Its size follows the
    // window's, here 700 by 400.
    explicit PageWindow (juce::Component& page)
    {
        window.setBounds (20, 20, 700, 400);
        page.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (page);
        window.addToDesktop (0);
        window.setVisible (true);
        // clickThroughPeer() needs the peer, so the window is not handed over before it is on the
        // desktop, or three seconds have passed.
        pumpMessagesUntil ([this] { return window.getPeer() != nullptr && window.isShowing(); }, 3000);
    }
    ~PageWindow()
    {
        // The page outlives this window, so it is taken out before the window's component is
        // destroyed.
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    juce::Component window;
};

/** The items of a menu: id, text and enabling, separators left out. */
std::vector<std::tuple<int, juce::String, bool>> menuItems (const juce::PopupMenu& menu)
{
    std::vector<std::tuple<int, juce::String, bool>> items;
    // Walks the top level only; the items of a submenu would not be listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isEnabled);
    return items;
}

/** Opens the page's "Options" menu with a click and picks the item with the given text with the
    arrow keys and Return, as a user can. */
void chooseOption (VPluginListView& page, const juce::String& text)
{
    clickThroughPeer (page.getOptionsButton());
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    // The keys go to the page's own window, not to the menu's, as they would from a keyboard with
    // the focus on the page.
    auto* peer = page.getPeer();
    ASSERT_NE (peer, nullptr);

    // The arrow keys step over disabled items.
    int downs = 1;
    bool found = false;
    // The menu is built a second time just to count the steps. This matches the open menu as long
    // as the selection stays the same in between.
    for (const auto& item : menuItems (page.createOptionsMenu()))
    {
        if (std::get<1> (item) == text)
        {
            found = true;
            break;
        }
        // The first press reaches the first enabled item, hence the start at 1. Without a
        // selection, "Remove any plug-ins..." has one enabled item and two disabled ones before
        // it, so it takes two presses.
        downs += std::get<2> (item) ? 1 : 0;
    }
    ASSERT_TRUE (found) << text;
    // Keys reach the modal menu whichever component has the focus.
    for (int i = 0; i < downs; ++i)
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu has closed once another component, or none, is modal. The chosen action is
    // delivered through the message loop, so the pumping after it lets the action run.
    EXPECT_TRUE (pumpMessagesUntil ([menuWindow] { return juce::Component::getCurrentlyModalComponent() != menuWindow; }));
    pumpMessages (50);
}
} // namespace

TEST_F (VPluginListViewTest, ColumnsSizesAndOptionsButtonOfThePage)
{
    EXPECT_EQ (page->getWidth(), 400);
    EXPECT_EQ (page->getHeight(), 600);
    // Follows from the page's 400 by 600: the button ends 2 pixels above the bottom (574 + 24 =
    // 598), and the table ends at 571, 3 pixels above the button.
    EXPECT_EQ (page->getOptionsButton().getBounds(), juce::Rectangle<int> (2, 574, 72, 24));
    EXPECT_EQ (page->getOptionsButton().getButtonText(), "Options...");
    EXPECT_TRUE (page->getOptionsButton().getTriggeredOnMouseDown());
    EXPECT_EQ (page->getTable().getBounds(), juce::Rectangle<int> (2, 2, 396, 569));
    EXPECT_EQ (page->getTable().getHeaderHeight(), 22);
    EXPECT_EQ (page->getTable().getRowHeight(), 20);

    struct Column { int id; const char* title; int width, minimum, maximum; };
    // Listed in the order on screen, which differs from the numbering: the manufacturer (4) stands
    // before the category (3). The format column has equal limits and so cannot be resized.
    const Column columns[] = { { 1, "Plug-in Name", 200, 100, 700 }, { 2, "Format", 80, 80, 80 },
                               { 4, "Manufacturer", 200, 100, 300 }, { 3, "Category", 100, 100, 200 },
                               { 5, "Description", 300, 100, 500 } };
    auto& header = page->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 5);
    for (int i = 0; i < 5; ++i)
    {
        const auto& c = columns[i];
        SCOPED_TRACE (c.title);
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), c.id);
        EXPECT_EQ (header.getColumnName (c.id), c.title);
        EXPECT_EQ (header.getColumnWidth (c.id), c.width);
        // Widths far outside the range are asked for so that the header's clamping shows each
        // column's limits.
        header.setColumnWidth (c.id, 1);
        EXPECT_EQ (header.getColumnWidth (c.id), c.minimum);
        header.setColumnWidth (c.id, 5000);
        EXPECT_EQ (header.getColumnWidth (c.id), c.maximum);
    }
    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_TRUE (header.isSortedForwards());
}

TEST_F (VPluginListViewTest, OptionsItemsAreEnabledByTheSelectionAndActOnIt)
{
    const auto present = folder["Here.so"];
    ASSERT_TRUE (present.replaceWithText ("x"));
    auto here = makeDescription ("Alpha", "Alpha", "1");
    // Points to the file just made, so "Show folder" and "Remove any plug-ins..." find it; Beta
    // keeps a path without a file.
    here.fileOrIdentifier = present.getFullPathName();
    list.addType (here);
    list.addType (makeDescription ("Beta", "Beta", "1"));   // its file does not exist
    list.addToBlacklist ("/plugins/Broken.so");
    PageWindow window (*page);
    pumpMessages (100);

    using Item = std::tuple<int, juce::String, bool>;
    // Two of the five items depend on the selection, and those are the parameters. The ids are
    // compared too, with 10 for the scan of the one format added.
    auto expected = [] (bool removeSelected, bool showFolder)
    {
        return std::vector<Item> { { 1, "Clear list", true }, { 2, "Remove selected plug-in from list", removeSelected },
                                   { 3, "Show folder containing selected plug-in", showFolder },
                                   { 4, "Remove any plug-ins whose files no longer exist", true },
                                   { 10, "Scan for new or updated VST plug-ins", true } };
    };
    EXPECT_EQ (menuItems (page->createOptionsMenu()), expected (false, false));

    // Rows (sorted by name): Alpha (file present), Beta (file missing), the excluded file.
    struct Case { int row; bool showFolder; };
    for (const auto& c : { Case { 0, true }, Case { 1, false }, Case { 2, false } })
    {
        // Any selected row can be removed, an excluded one included, but a folder is offered only
        // when the plug-in's file exists.
        page->getTable().selectRow (c.row);
        EXPECT_EQ (menuItems (page->createOptionsMenu()), expected (true, c.showFolder)) << c.row;
    }

    // Show folder: the recording opener gets the plug-in's folder, as one argument.
    TempFolder bin;
    const auto openerLog = bin["opened.log"];
    // Writes how many arguments it got and then the first one, so a path broken at a blank would
    // show as a count other than 1.
    ASSERT_TRUE (writeShellScript (bin["xdg-open"], "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + openerLog.getFullPathName() + "'\n"));
    {
        // The test's folder comes first in the search path, so this script is found before the
        // system's opener; the rest of the path stays usable.
        ScopedEnv path ("PATH", bin.getFile().getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
        page->getTable().selectRow (0);
        chooseOption (*page, "Show folder containing selected plug-in");
        // The shell creates the file before anything is written to it, so its existence alone
        // would be too early.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return openerLog.existsAsFile() && openerLog.loadFileAsString().contains ("\n"); }));
    }
    EXPECT_EQ (openerLog.loadFileAsString(), "1\n" + folder.getFile().getFullPathName() + "\n");

    // Remove missing: Beta goes, Alpha and the excluded file stay.
    chooseOption (*page, "Remove any plug-ins whose files no longer exist");
    ASSERT_EQ (list.getNumTypes(), 1);
    EXPECT_EQ (list.getTypes()[0].name, "Alpha");
    EXPECT_EQ (list.getBlacklistedFiles().size(), 1);

    // Remove selected walks both kinds of rows.
    page->getTable().selectRangeOfRows (0, 1);
    // Rows 0 and 1 are now Alpha and the excluded file, so one command has to remove from both the
    // plug-ins and the exclusions.
    chooseOption (*page, "Remove selected plug-in from list");
    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
}

// Runs four scans on one page with real child processes, one of them cancelled in the chooser. The
// count of child starts is carried through: 2, 3, 3 again, then 4.
TEST_F (VPluginListViewTest, RealScanListsThePluginsBlamesTheCrashingFixtureAndReportsTheFailedFile)
{
    const juce::String names[] = { "3BandEQ-vst.so", "PingPongPan-vst.so" };
    for (const auto& name : names)
    {
        const auto installed = findInstalledPlugin (name);
        KLANGORN_REQUIRE_PLUGIN (installed);
        ASSERT_TRUE (installed.copyFileTo (folder[name]));
    }
    const auto crashing = folder["Crash.so"];
    ASSERT_TRUE (fixturePlugin ("abort").copyFileTo (crashing));
    ASSERT_TRUE (folder["NotAPlugin.so"].replaceWithText ("no shared object at all"));

    // The scan child through a wrapper that counts its starts.
    const auto starts = folder["child-starts.log"];
    const auto wrapper = folder["counting-child.sh"];
    // Each start adds a line before the real child takes over the process through exec, so the
    // page sees the real child's crash and not a wrapper's exit.
    ASSERT_TRUE (writeShellScript (wrapper, "#!/bin/sh\necho start >> '" + starts.getFullPathName() + "'\nexec '"
                                                + scanChildExecutable().getFullPathName() + "' \"$@\"\n"));
    page->setScanExecutable (wrapper);
    // Reads the file anew on each call, so the count covers the whole test up to that moment.
    // Without a file it is 0.
    auto childStarts = [&] { juce::StringArray lines; starts.readLines (lines); lines.removeEmptyStrings(); return lines.size(); };
    PageWindow window (*page);
    auto* model = dynamic_cast<VPluginListView::TableModel*> (page->getTable().getModel());
    ASSERT_NE (model, nullptr);

    // The first child dies on the fixture, a second goes on: one "Scan message" naming exactly it
    // and the file that failed.
    scan (folder.getFile());
    auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan message");
    EXPECT_EQ (reported[0].text, "These files were excluded and will be skipped by every later scan:\n" + crashing.getFullPathName()
                                     + ": crashed\n\nTo try an excluded file again, select its red row and remove it from the list.\n\n"
                                       "Note that the following files appeared to be plugin files, but failed to load correctly:\n\nNotAPlugin.so");
    // One child lost to the crashing file and one that went on with the remaining files.
    EXPECT_EQ (childStarts(), 2);
    ASSERT_EQ (list.getBlacklistedFiles(), juce::StringArray (crashing.getFullPathName()));
    // Excluded files follow the plug-ins, so the first of them has the number of plug-ins as its
    // row.
    const int excludedRow = list.getNumTypes();
    EXPECT_EQ (model->getCellText (excludedRow, 1), "Crash.so");
    EXPECT_EQ (model->getCellText (excludedRow, 5), "Deactivated after failing to initialise correctly");
    EXPECT_EQ (model->getTextColour (excludedRow, false), juce::Colour (0xfffc2f41));

    // The next one skips it, lists both plug-ins sorted by name and names the failed file.
    scan (folder.getFile());
    reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan message");
    EXPECT_TRUE (reported[0].text.startsWith ("These files were skipped, as an earlier scan excluded them:\n" + crashing.getFullPathName()))
        << reported[0].text;
    EXPECT_TRUE (reported[0].text.endsWith ("failed to load correctly:\n\nNotAPlugin.so")) << reported[0].text;
    // The state after every complete scan: two plug-ins sorted by name, then the one excluded
    // file, three rows in all.
    auto expectBothListed = [&]
    {
        ASSERT_EQ (list.getNumTypes(), 2);
        EXPECT_EQ (model->getCellText (0, 1), "3 Band EQ");
        EXPECT_EQ (model->getCellText (1, 1), "Ping Pong Pan");
        EXPECT_EQ (model->getCellText (0, 2), "VST");
        EXPECT_EQ (model->getCellText (1, 2), "VST");
        EXPECT_EQ (page->getTable().getNumRows(), 3);
        EXPECT_EQ (list.getBlacklistedFiles(), juce::StringArray (crashing.getFullPathName()));
    };
    expectBothListed();
    EXPECT_EQ (childStarts(), 3);

    // A cancelled folder choice starts no child and shows nothing.
    scan (folder.getFile(), false);
    EXPECT_TRUE (takeBoxes().empty());
    // The chooser comes before the child is started, so cancelling there leaves the count where it
    // was.
    EXPECT_EQ (childStarts(), 3);
    expectBothListed();

    // "Clear list", then a scan brings the plug-ins back.
    chooseOption (*page, "Clear list");
    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_EQ (page->getTable().getNumRows(), 1);   // the excluded file stays
    scan (folder.getFile());
    EXPECT_EQ (childStarts(), 4);
    expectBothListed();
    reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    // The excluded file survived the clearing, so this scan skips it and reports it once more.
    EXPECT_EQ (reported[0].title, "Scan message");
}

// This child ends at once, unlike the silent one that is lost at the time-out. The exact
// comparison shows that the message names no file, above all not the older exclusion.
TEST_F (VPluginListViewTest, ChildThatExitsWithoutConnectingBlamesNoOlderExclusion)
{
    list.addToBlacklist ("/plugins/OldCrash.so");
    const auto quitter = folder["quitting-child.sh"];
    ASSERT_TRUE (writeShellScript (quitter, "#!/bin/sh\nexit 3\n"));
    page->setScanExecutable (quitter);
    scan (folder.getFile());
    const auto reported = takeBoxes();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].title, "Scan message");
    EXPECT_EQ (reported[0].text, "The scan process ended unexpectedly.");
}

TEST_F (VPluginListViewTest, PlaybackOnTheDeviceWithoutHardwareLosesNoBlockDuringAScan)
{
    for (const juce::String name : { "3BandEQ-vst.so", "PingPongPan-vst.so" })
    {
        const auto installed = findInstalledPlugin (name);
        KLANGORN_REQUIRE_PLUGIN (installed);
        ASSERT_TRUE (installed.copyFileTo (folder[name]));
    }

    constexpr double sampleRate = 44100.0;
    // Six seconds of sound. The scan of the two plug-ins must fit into this time, which is checked
    // after it.
    constexpr int numFrames = 6 * 44100;
    ScopedEnv deviceEnv (VTestAudioDeviceType::environmentVariable, "44100");
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.bufferSizes = { 512 };
    // Ten seconds, so that the six of the document fit together with the silent blocks before and
    // after them.
    options.captureCapacity = 10 * 44100;

    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    // Lets the device run by its own clock, since the test thread is busy with the scan and cannot
    // step the blocks itself.
    device->setClockPaused (false);
    TempFolder documents;
    auto* file = openTestDocument (documents, sampleRate, numFrames);
    ASSERT_NE (file, nullptr);

    // The device runs in real time while the page scans, with its windows up, in the child.
    device->clearCapturedOutput();
    // Started right after the capture was cleared, so what lies before the document in the
    // recording is silence from blocks that ran before playback began.
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    scan (folder.getFile());
    EXPECT_TRUE (engine->isPlaying()) << "the scan outlasted the playback, so it proves nothing";
    EXPECT_EQ (list.getNumTypes(), 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));
    // The device keeps a block only once the callback that played it has returned, and playback
    // ends inside that callback: one more block run means the last one is kept.
    const auto blocksAtEnd = device->getNumBlocksRun();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getNumBlocksRun() > blocksAtEnd; }));

    // Every frame of the document came out in order: no block was dropped or late.
    const auto captured = device->getCapturedOutput();
    // The document's start is found as the first non-zero sample of the first channel, which
    // requires that the document's first frame is not zero there.
    int start = 0;
    while (start < captured.getNumSamples() && captured.getSample (0, start) == 0.0f)
        ++start;
    // Keeps the comparison inside the recording; a capture that ended early fails here instead of
    // being read past its end.
    ASSERT_LE (start + numFrames, captured.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            ASSERT_EQ (captured.getSample (c, start + i), testSample (c, i)) << c << " " << i;
    // The engine outlives the test, so the document is closed before the temporary folder that
    // holds its file is removed.
    engine->closeAllFiles();
}
