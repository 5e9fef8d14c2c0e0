// The dialog framework: the OK/Cancel strip, the keys of the dialog window, what reaches the result
// listener, the factory's windows and the raw-data file choice.
#include "DialogTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/dialogs/VAlertView.h"
#include "ui/dialogs/VImportRawDataView.h"

using namespace klangorn::test;

namespace
{
/** The smallest panel: counts its fillResults calls and writes one key. */
struct CountingPanel : VDialogView
{
    // The parent gets only the listener pointer and the panel sets its own size, so a test can
    // build it with or without a window around it.
    explicit CountingPanel (VDialogResultListener* l) : VDialogView (l) { setSize (301, 150); }
    void fillResults() override
    {
        // Counting separately from the listener's calls shows whether OK collected any values at
        // all, even where the listener was not called.
        ++fills;
        // This key is also set by an opener in one test, which shows whose value wins when both
        // write it.
        results.set ("Written", "by the panel");
    }
    int fills = 0;
};

// Shows a new panel in a modal window and hands both back. The panel is moved into the dialog, so
// the pointer given out through the reference is for looking and clicking only and must not be
// used once the window has gone. The listener has to live until then too.
VDialogWindow* showCountingPanel (RecordingResultListener& listener, CountingPanel*& panel)
{
    auto owned = std::make_unique<CountingPanel> (&listener);
    // Has to be taken before the move below, which leaves the unique_ptr empty.
    panel = owned.get();
    auto* window = VDialogFactory::showDialogWindow (VDialogIds::normalize, "Test", std::move (owned));
    // Lets the message loop run so that the window is up before a test sends keys or clicks.
    pumpMessages (50);
    return window;
}
} // namespace

TEST (VDialogView, CancelTakesTheLeftHalfAndOkTheRightHalfOfTheBottomStrip)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    struct Case { int w, h; juce::Rectangle<int> cancel, ok; };
    // The strip is 34 pixels high, so its top is the height minus 34: 150 - 34 = 116 and 204 - 34
    // = 170. The odd width shows the rounding: 301 / 2 gives 150 for both buttons, and the last
    // pixel column belongs to neither. 322 divides evenly into 161 and 161.
    for (auto c : { Case { 301, 150, { 0, 116, 150, 34 }, { 150, 116, 150, 34 } },
                    Case { 322, 204, { 0, 170, 161, 34 }, { 161, 170, 161, 34 } } })
    {
        CountingPanel panel (&listener);
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getCancelButton().getBounds(), c.cancel) << c.w;
        EXPECT_EQ (panel.getOkButton().getBounds(), c.ok) << c.w;
    }
}

TEST (VDialogWindow, ReturnConfirmsOnlyWithoutShiftCtrlOrAlt)
{
    ScopedDialogCleanup cleanup;
    struct Case { juce::ModifierKeys mods; bool confirms; };
    for (auto c : { Case { {}, true }, Case { juce::ModifierKeys::shiftModifier, false },
                    Case { juce::ModifierKeys::ctrlModifier, false }, Case { juce::ModifierKeys::altModifier, false } })
    {
        // A fresh listener for each case starts the call count at zero again.
        RecordingResultListener listener;
        CountingPanel* panel = nullptr;
        // The safe pointer turns null when the window is deleted, which is how its closing is
        // noticed without touching freed memory.
        juce::Component::SafePointer<juce::Component> window (showCountingPanel (listener, panel));
        ASSERT_NE (window, nullptr);

        pressKey (*window, juce::KeyPress (juce::KeyPress::returnKey, c.mods, 0));
        // The call is expected as soon as the key press has returned; only the deletion of the
        // window is waited for below.
        EXPECT_EQ (listener.calls(), c.confirms ? 1 : 0) << c.mods.getRawFlags();
        if (c.confirms)
        {
            EXPECT_EQ (listener.ids[0], VDialogIds::normalize) << "the window's component ID";
            EXPECT_TRUE (waitUntilDeleted (window)) << "OK ends the modal state and the window goes";
        }
        else
        {
            // With a modifier the dialog must stay open, not just leave the listener alone. It is
            // then deleted by hand, so that it does not remain modal over the window of the next
            // case.
            EXPECT_TRUE (window->isCurrentlyModal (false));
            delete window.getComponent();
        }
    }
}

TEST (VDialogWindow, ReturnOnContentThatIsNoSettingsPanelIsSwallowed)
{
    ScopedDialogCleanup cleanup;
    auto alert = std::make_unique<VAlertView>();
    auto* alertView = alert.get();
    juce::Component::SafePointer<juce::Component> window (
        VDialogFactory::showDialogWindow ("com.quellmooraudio.dialog.Alert", "Scan message", std::move (alert)));
    pumpMessages (50);

    // The key is given to the content, not the window. True means that it was consumed, although
    // nothing visible comes of it.
    EXPECT_TRUE (pressKey (*alertView, juce::KeyPress (juce::KeyPress::returnKey)));
    // A window that closes may go only in a later message, so the loop runs before the check that
    // it is still there.
    pumpMessages (50);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isCurrentlyModal (false)) << "Return neither presses OK nor closes";
    delete window.getComponent();
}

TEST (VDialogWindow, EscapeCancelAndTheCloseButtonNeverCallTheListener)
{
    ScopedDialogCleanup cleanup;
    // Three routes out of the dialog: the key, the button, and the call a native window makes on
    // its peer when the user closes it. The shared signature lets one loop check them all.
    const std::function<void (VDialogWindow&, CountingPanel&)> ways[] = {
        [] (VDialogWindow& w, CountingPanel&) { pressKey (w, juce::KeyPress (juce::KeyPress::escapeKey)); },
        [] (VDialogWindow&, CountingPanel& p) { click (p.getCancelButton()); },
        [] (VDialogWindow& w, CountingPanel&) { w.getPeer()->handleUserClosingWindow(); },
    };
    for (auto& close : ways)
    {
        RecordingResultListener listener;
        CountingPanel* panel = nullptr;
        auto* window = showCountingPanel (listener, panel);
        // Taken before the window is closed, since the plain pointer may dangle afterwards.
        juce::Component::SafePointer<juce::Component> safeWindow (window);
        close (*window, *panel);
        EXPECT_TRUE (waitUntilDeleted (safeWindow));
        // Checked after the window has gone, so a call made during the closing would be counted as
        // well.
        EXPECT_EQ (listener.calls(), 0);
    }
}

TEST (VDialogView, OkOutsideADialogWindowDoesNothing)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    CountingPanel panel (&listener);
    // Puts the panel on the desktop by itself, visible and clickable but with no VDialogWindow as
    // its parent.
    panel.addToDesktop (0);
    panel.setVisible (true);
    pumpMessages (50);

    click (panel.getOkButton());
    // Zero fills means that OK stops before it collects the values, not merely before it calls the
    // listener.
    EXPECT_EQ (panel.fills, 0);
    EXPECT_EQ (listener.calls(), 0);
    panel.removeFromDesktop();
}

TEST (VDialogView, OkClickFillsTheMapAndKeepsTheOpenersOwnEntries)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    CountingPanel* panel = nullptr;
    juce::Component::SafePointer<juce::Component> window (showCountingPanel (listener, panel));
    // Both entries are set before OK. The click runs fillResults on the same map without clearing
    // it: "Written" is replaced by the panel's value, while "JobIndex", which the panel never
    // writes, comes through as 7.
    panel->getResults().set ("Written", "by the opener");
    panel->getResults().set ("JobIndex", 7);

    click (panel->getOkButton());
    ASSERT_EQ (listener.calls(), 1);
    EXPECT_EQ (listener.ids[0], VDialogIds::normalize);
    EXPECT_EQ (listener["Written"].toString(), "by the panel");
    EXPECT_EQ ((int) listener["JobIndex"], 7);
    EXPECT_TRUE (waitUntilDeleted (window));
}

TEST (VDialogFactory, UnknownIdentifierGivesAnEmptyUntitledModalWindow)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    // An unknown identifier still yields a window, not null, and the identifier becomes its
    // component ID.
    auto* window = VDialogFactory::getInstance()->createDialogWindow (programUiContext(), "com.quellmooraudio.dialog.Unknown", &listener);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "");
    EXPECT_EQ (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getComponentID(), "com.quellmooraudio.dialog.Unknown");
    EXPECT_TRUE (window->isCurrentlyModal (false));
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    delete window;
}

TEST (VDialogFactory, KnownIdentifiersGetTheirTitleAndPanelSize)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    struct Case { const char* id; const char* title; int w, h; };
    for (auto c : { Case { VDialogIds::newFile, "New Audio File", 322, 204 },
                    Case { VDialogIds::normalize, "Normalize", 270, 200 } })
    {
        auto* window = VDialogFactory::getInstance()->createDialogWindow (programUiContext(), c.id, &listener);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        ASSERT_NE (window->getContentComponent(), nullptr);
        // The sizes are those of the content; the window itself may be larger by its frame and
        // title bar.
        EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), c.w);
        EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), c.h);
        EXPECT_EQ (window->getComponentID(), c.id);
        // Ends this dialog before the next is created, so two modal windows never stand at once.
        delete window;
    }
}

TEST (VDialogFactory, RawImportChoiceCancelledShowsNothingAndKeepsTheFolderSetting)
{
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    auto* settings = VSettings::getInstance();
    // A known value is stored first, for it serves twice below: as the setting that must stay
    // unchanged and as the folder where the file choice must start.
    settings->setValue (VSettingKeys::importRawDataFilePath, folder.getFile().getFullPathName());
    // Comparing the number of desktop components also catches a window that was created but not
    // returned.
    const auto before = juce::Desktop::getInstance().getNumComponents();

    // An empty juce::File stands for a cancelled choice.
    ScopedFileChoiceAnswers answers ({ juce::File() });
    RecordingResultListener listener;
    EXPECT_EQ (VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::importRawData, &listener), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ (settings->getValue (VSettingKeys::importRawDataFilePath), folder.getFile().getFullPathName());
    ASSERT_EQ (answers.requests.size(), 1);
    EXPECT_EQ (answers.requests[0].title, "Import Raw Data File Path");
    EXPECT_EQ (answers.requests[0].pattern, "*.pcm");
    EXPECT_EQ (answers.requests[0].initialFileOrFolder, folder.getFile());
}

TEST (VDialogFactory, RawImportChoiceStoresTheFolderAndBuildsThePanelForTheFile)
{
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    // A subfolder, so that the stored setting can come only from the chosen file's parent.
    const auto sub = folder["takes"];
    ASSERT_TRUE (sub.createDirectory());
    const auto raw = sub.getChildFile ("take one.pcm");
    ASSERT_TRUE (raw.replaceWithText ("0123"));

    ScopedFileChoiceAnswers answers ({ raw });
    RecordingResultListener listener;
    auto* window = VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::importRawData, &listener);
    ASSERT_NE (panelOf<VImportRawDataView> (window), nullptr);
    EXPECT_EQ (window->getName(), "Import Raw Data");
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::importRawDataFilePath), sub.getFullPathName())
        << "the folder, not the file";

    juce::Component::SafePointer<juce::Component> safeWindow (window);
    click (panelOf<VImportRawDataView> (window)->getOkButton());
    // The panel passes on the complete path of the file, while the setting keeps only its folder.
    EXPECT_EQ (listener["FilePath"].toString(), raw.getFullPathName());
    EXPECT_TRUE (waitUntilDeleted (safeWindow));
}
