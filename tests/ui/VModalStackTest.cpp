// The modal windows stack in their order above the program's other windows where no window manager
// runs: a window that covered them all (a floating window brought to the front while a dialog had
// its chooser up) ends below the lower modal window too, not only below the uppermost; a box, the
// file chooser and the plug-in scan's folder window over a dialog stay above it after a click has
// brought a window they block to the front, and after a box shown over them has been answered.
#include "UiTestSupport.h"
#include "XServerWindows.h"
#include "platform/VForegroundWindow.h"
#include "platform/VModalWindowOrder.h"
#include "platform/VXEventWaker.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/preferences/VPluginScanWindows.h"

#include <memory>

using namespace klangorn::test;

namespace
{
std::unique_ptr<juce::DocumentWindow> showWindow (const char* name, juce::Rectangle<int> area)
{
    auto window = std::make_unique<juce::DocumentWindow> (name, juce::Colours::darkgrey, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setBounds (area);
    window->setVisible (true);
    return window;
}

/** The last names of the X server's stacking order are these, from the lowest up. */
bool endsWith (const juce::StringArray& stacked, const juce::StringArray& top)
{
    if (stacked.size() < top.size())
        return false;
    for (int i = 0; i < top.size(); ++i)
        if (stacked[stacked.size() - top.size() + i] != top[i])
            return false;
    return true;
}
} // namespace

TEST (VModalWindowOrder, RestackPutsEveryModalWindowAboveAWindowThatCoveredThem)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty());
    // They overlap, as a dialog, its chooser and a floating window over the main view do.
    auto beneath = showWindow ("Beneath", { 40, 40, 400, 300 });
    auto dialog = showWindow ("Dialog", { 80, 80, 300, 260 });
    auto chooser = showWindow ("Chooser", { 120, 120, 240, 200 });
    dialog->enterModalState (false);
    chooser->enterModalState (false);
    const auto stacked = [&] { return listStackedWindowNames (display); };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Beneath", "Dialog", "Chooser" }); }))
        << stacked().joinIntoString (" | ");

    // The window covers both, as the framework's new native window for a changed on-top state does.
    VForegroundWindow::raise (beneath->getPeer()->getNativeHandle());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Dialog", "Chooser", "Beneath" }); }))
        << stacked().joinIntoString (" | ");

    // Both end above it. (Their own order the framework changes again on its focus events, which
    // these bare windows leave to it; the program's modal windows put it back themselves.)
    VModalWindowOrder::restack();
    const auto aboveBeneath = [&]
    {
        const auto names = stacked();
        return names.size() >= 3 && names[names.size() - 3] == "Beneath";
    };
    EXPECT_TRUE (pumpMessagesUntil (aboveBeneath)) << "bottom to top: " << stacked().joinIntoString (" | ");

    chooser->exitModalState (0);
    dialog->exitModalState (0);
}

namespace
{
/** Runs xdotool on the test's display: real input through the X server, as a user's mouse. */
bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

bool clickOnScreen (juce::Point<int> point)
{
    return xdotool ({ "mousemove", "--sync", juce::String (point.x), juce::String (point.y), "click", "1" });
}

/** Clicks the OK of the box on top through the X server, and waits until the box has gone. */
testing::AssertionResult answerBoxWithAClick()
{
    juce::Component* ok = nullptr;
    if (auto* box = juce::Component::getCurrentlyModalComponent())
        for (auto* child : box->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                ok = child;
    if (ok == nullptr)
        return testing::AssertionFailure() << "no box with a button on top";
    if (! clickOnScreen (ok->getScreenBounds().getCentre()) || ! pumpMessagesUntil ([] { return ! VMessageBox::isAnyBoxUp(); }))
        return testing::AssertionFailure() << "the box was not answered";
    return testing::AssertionSuccess();
}

/** The middle of the largest part of the window that none of the others covers (of the whole
    window when they cover all of it). */
juce::Point<int> uncoveredPoint (juce::Component& window, const juce::Array<juce::Component*>& others)
{
    juce::RectangleList<int> shown (window.getScreenBounds());
    for (auto* other : others)
        if (other != nullptr && other != &window && other->isShowing())
            shown.subtract (other->getScreenBounds());
    if (shown.isEmpty())
        return window.getScreenBounds().getCentre();
    juce::Rectangle<int> largest;
    for (auto& part : shown)
        if (part.getWidth() * part.getHeight() > largest.getWidth() * largest.getHeight())
            largest = part;
    return largest.getCentre();
}

/** A window that comes to the front when it is clicked, as a window manager brings a clicked
    window to the front; it counts how often. */
class ComesToFrontWhenClicked : public juce::DocumentWindow
{
public:
    explicit ComesToFrontWhenClicked (juce::Rectangle<int> area) : juce::DocumentWindow ("Beneath", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar (true);
        setBounds (area);
        setVisible (true);
    }

    void broughtToFront() override
    {
        juce::DocumentWindow::broughtToFront();
        ++timesBroughtToFront;
        if (auto* peer = getPeer())
            VForegroundWindow::raiseIfCoveredWithoutWindowManager (peer->getNativeHandle());
    }

    int timesBroughtToFront = 0;
};

/** Where the pointer last entered or moved over the components it listens to, on the screen. */
struct PointerMoves : juce::MouseListener
{
    void mouseEnter (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
    void mouseMove (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
    juce::Point<int> last { -1, -1 };
};

/** Moves the real pointer onto the modal window on top and waits until the framework has handled
    that move, then a message posted after it: the X events that came before it (the focus changes
    of a click) and the messages posted meanwhile have been handled by then. */
testing::AssertionResult settle (const juce::Array<juce::Component*>& others)
{
    static int round = 0;
    juce::Component::SafePointer<juce::Component> top (juce::Component::getCurrentlyModalComponent());
    if (top == nullptr)
        return testing::AssertionFailure() << "no modal window";
    PointerMoves moves;
    top->addMouseListener (&moves, true);
    const auto target = uncoveredPoint (*top, others) + juce::Point<int> (++round % 2, 0);
    const bool moved = xdotool ({ "mousemove", "--sync", juce::String (target.x), juce::String (target.y) });
    const bool seen = moved && pumpMessagesUntil ([&] { return moves.last == target; });
    if (top != nullptr)
        top->removeMouseListener (&moves);
    auto posted = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([posted] { *posted = true; });
    if (! seen || ! pumpMessagesUntil ([posted] { return *posted; }))
        return testing::AssertionFailure() << "the pointer's move to " << target.toString() << " was not handled (last " << moves.last.toString() << ", window " << (top != nullptr ? top->getScreenBounds().toString() : juce::String()) << " " << (top != nullptr ? top->getName() : juce::String()) << ")";
    return testing::AssertionSuccess();
}

enum class Upper { box, chooser, scanWindow };

void PrintTo (Upper upper, std::ostream* os)
{
    *os << (upper == Upper::box ? "Box" : upper == Upper::chooser ? "FileChooser" : "PluginScanFolderWindow");
}

class ModalOrder : public testing::TestWithParam<Upper> {};
} // namespace

// A dialog and a modal window over it (a box, the file chooser, the plug-in scan's folder window),
// and a third window they block brought to the front by a click: the two stay above it, the upper
// one on top. A box shown over the upper window and answered leaves them so too. The framework
// brings the modal windows to the front from the top down and puts each lower one above the one
// it was asked to go behind; a window that restacked them at once, from inside that, was undone
// by the framework's next lines, and the chooser ended under its dialog.
TEST_P (ModalOrder, TwoModalWindowsStayInTheirOrderAboveAThirdBroughtToTheFront)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty());
    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is needed";
    VMessageBox::setHook (nullptr);
    VXEventWaker waker;
    TempFolder folder;
    const auto upperKind = GetParam();
    const auto stacked = [&] { return listStackedWindowNames (display); };

    ComesToFrontWhenClicked third ({ 700, 420, 540, 340 });
    auto dialog = showWindow ("Dialog", { 40, 40, 460, 360 });
    dialog->enterModalState (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Beneath", "Dialog" }); })) << stacked().joinIntoString (" | ");
    VPluginScanWindows scanWindows;

    const auto steps = [&]
    {
        juce::Component::SafePointer<juce::Component> upper (juce::Component::getCurrentlyModalComponent());
        ASSERT_TRUE (upper != nullptr && upper != dialog.get());
        const auto upperName = upper->getName();
        const juce::Array<juce::Component*> windows { &third, dialog.get(), upper.getComponent() };
        // Where the dialog leaves some of it uncovered (the framework centres it over the dialog).
        upper->setTopLeftPosition (520, 30);
        const auto placed = [&]
        {
            const auto found = findServerWindows (display, upperName);
            return found.size() == 1 && found.front().bounds.getPosition() == juce::Point<int> (520, 30);
        };
        ASSERT_TRUE (pumpMessagesUntil ([&] { return placed() && endsWith (stacked(), { "Dialog", upperName }); }))
            << stacked().joinIntoString (" | ");

        const auto keptInOrder = [&] (const char* after)
        {
            ASSERT_TRUE (settle (windows)) << after;
            EXPECT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Beneath", "Dialog", upperName }); }))
                << "after " << after << ", bottom to top: " << stacked().joinIntoString (" | ");
        };

        // A click on the third window, which comes to the front.
        const int timesBefore = third.timesBroughtToFront;
        ASSERT_TRUE (clickOnScreen (uncoveredPoint (third, windows)));
        keptInOrder ("a click on the third window");
        EXPECT_GT (third.timesBroughtToFront, timesBefore);

        // The third window raised and given the keyboard focus from outside, as a window manager's
        // switcher does.
        const auto thirdId = juce::String ((juce::pointer_sized_uint) third.getPeer()->getNativeHandle());
        ASSERT_TRUE (xdotool ({ "windowraise", thirdId, "windowfocus", "--sync", thirdId }));
        keptInOrder ("the focus given to the third window");

        // A box over them, answered with a click on its OK (boxes show one at a time).
        if (upperKind != Upper::box)
        {
            VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, "Message", "A box over the modal windows.");
            ASSERT_TRUE (pumpMessagesUntil ([&] { return VMessageBox::isAnyBoxUp() && endsWith (stacked(), { "Dialog", upperName, "Message" }); }))
                << stacked().joinIntoString (" | ");
            ASSERT_TRUE (answerBoxWithAClick());
            keptInOrder ("the box over them was answered");
        }
    };
    // Whatever the steps found, the upper window ends, so that a chooser's loop returns.
    const auto stepsThenEnd = [&]
    {
        steps();
        if (auto* upper = juce::Component::getCurrentlyModalComponent(); upper != nullptr && upper != dialog.get())
            upper->exitModalState (0);
    };

    switch (upperKind)
    {
        case Upper::box:
            VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, "Upper", "A box over the dialog.");
            ASSERT_TRUE (pumpMessagesUntil ([] { return VMessageBox::isAnyBoxUp(); }));
            stepsThenEnd();
            break;
        case Upper::scanWindow:
            scanWindows.chooseFolders ({}, [] (bool, const juce::FileSearchPath&) {});
            stepsThenEnd();
            scanWindows.closeWindows();
            break;
        case Upper::chooser:
            juce::MessageManager::callAsync (stepsThenEnd);
            VFileChoice::chooseFile ({ "Upper", folder.getFile(), "*", VFileChoice::Mode::openExistingFile, nullptr });
            break;
    }
    dialog->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

INSTANTIATE_TEST_SUITE_P (BoxChooserScanWindow, ModalOrder, testing::Values (Upper::box, Upper::chooser, Upper::scanWindow));

// A box answered puts the modal windows it leaves back in their order, whatever windows they are:
// the framework brings them to the front the wrong way round when the box's modal state ends, and
// two dialogs that do not restack themselves stayed so. (Answered with a key once it has the
// keyboard: a click on the button would restack first, when it brings the box to the front.)
TEST (ModalOrder, AnAnsweredBoxLeavesTheModalWindowsBelowItInTheirOrder)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty());
    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool is needed";
    VMessageBox::setHook (nullptr);
    VXEventWaker waker;
    const auto stacked = [&] { return listStackedWindowNames (display); };
    auto dialog = showWindow ("Dialog", { 40, 40, 460, 360 });
    auto second = showWindow ("Second", { 560, 40, 460, 360 });
    dialog->enterModalState (true);
    second->enterModalState (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Dialog", "Second" }); })) << stacked().joinIntoString (" | ");

    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, "Message", "A box over the modal windows.");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return VMessageBox::isAnyBoxUp() && endsWith (stacked(), { "Dialog", "Second", "Message" }); }))
        << stacked().joinIntoString (" | ");
    // A click on the box's text gives it the keyboard, and restacks once handled; Return answers.
    auto* box = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (clickOnScreen (box->getScreenBounds().getTopLeft() + juce::Point<int> (box->getWidth() / 2, 12)));
    ASSERT_TRUE (settle ({ dialog.get(), second.get() }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! VMessageBox::isAnyBoxUp(); }));
    ASSERT_TRUE (settle ({ dialog.get(), second.get() }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return endsWith (stacked(), { "Dialog", "Second" }); }))
        << "bottom to top: " << stacked().joinIntoString (" | ");

    second->exitModalState (0);
    dialog->exitModalState (0);
}
