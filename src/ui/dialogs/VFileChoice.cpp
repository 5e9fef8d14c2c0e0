#include "ui/dialogs/VFileChoice.h"

#include "platform/VMessageBox.h"
#include "platform/VModalWindowOrder.h"
#include "platform/VPlatform.h"
#include "ui/controls/VListFocusOutline.h"
#include "ui/lookandfeel/VLookAndFeel.h"

namespace
{
VFileChoice::Hook& hookStorage()
{
    static VFileChoice::Hook hook;
    return hook;
}

/** A modal chooser swallows the mouse-exit of whatever was under the pointer when it opened: a
    menu bar title stays highlighted until the pointer crosses the bar again. The bars look where
    the pointer is now (a command message 0 chooses nothing). */
void refreshMenuBars()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent()))
                bar->postCommandMessage (0);
}

/** Asks before the file a save writes replaces one (with the framework's own words); true when it
    may be written. */
bool mayWrite (const juce::File& target)
{
    return ! target.exists()
        || VMessageBox::showOkCancelBox (TRANS ("File already exists"),
                                         TRANS ("There's already a file called: FLNM").replace ("FLNM", target.getFullPathName()) + "\n\n"
                                             + TRANS ("Are you sure you want to overwrite it?"));
}

/** The file a save writes for the chosen one. */
juce::File writtenFor (const VFileChoice::Request& request, const juce::File& chosen)
{
    return request.fileToWrite != nullptr && chosen != juce::File() ? request.fileToWrite (chosen) : chosen;
}

/** A folder request answered with a typed path that is no folder (a file, or nothing at all) is
    refused with a word to the user: nothing is chosen. */
juce::File folderOrNothing (const VFileChoice::Request& request, const juce::File& chosen)
{
    if (request.mode != VFileChoice::Mode::chooseFolder || chosen == juce::File() || chosen.isDirectory())
        return chosen;
    VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, VPlatform::makerName, VFileChoice::describeNotAFolder (chosen));
    return {};
}

/** Whether the own chooser asks at its confirming button (a test leaves it to the question after
    the chooser has closed, as when the button is not found). */
bool asksAtConfirmButton()
{
    static const bool asks = juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_CHOOSER_UNHOOKED", {}).isEmpty();
    return asks;
}

/** The chooser's confirming button, the one named by the browser's action ("Save"). */
juce::TextButton* findConfirmButton (juce::FileBrowserComponent& browser)
{
    if (auto* content = browser.getParentComponent())
        for (auto* child : content->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == browser.getActionVerb())
                return button;
    return nullptr;
}

/** The chooser window keeps the modal windows in their order: the dialog it was opened from
    would cover it. */
using ChooserWindow = VModalWindowOrder::KeptInOrder<juce::FileChooserDialogBox>;

int browserFlags (VFileChoice::Mode mode)
{
    using Browser = juce::FileBrowserComponent;
    switch (mode)
    {
        case VFileChoice::Mode::saveFile:     return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
        case VFileChoice::Mode::chooseFolder: return Browser::openMode | Browser::canSelectDirectories;
        case VFileChoice::Mode::openExistingFile:
        default:                              return Browser::openMode | Browser::canSelectFiles;
    }
}

/** The framework's own chooser window (where the desktop has no chooser program), as the
    framework's FileChooser builds it, with three differences: the file name box has the keyboard
    focus from the start, Return on a typed full path takes that file at once (the framework only
    moves to the file's folder and waits for another Return), and the question before a file is
    replaced is about the file written and asked through the program's boxes. The chosen file, and
    in askedAbout the written file that needs no more question (none when nothing was asked). */
juce::File runOwnChooser (const VFileChoice::Request& request, juce::File& askedAbout)
{
    using Browser = juce::FileBrowserComponent;
    const auto flags = browserFlags (request.mode);
    const bool selectsFiles = (flags & Browser::canSelectFiles) != 0;
    const bool selectsFolders = (flags & Browser::canSelectDirectories) != 0;
    juce::WildcardFileFilter filter (selectsFiles ? request.pattern : juce::String(), selectsFolders ? "*" : juce::String(), {});
    Browser browser (flags, request.initialFileOrFolder, &filter, nullptr);
    ChooserWindow box (TRANS (request.title), {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr);
    // Asked at the confirming button, yes closes the chooser and no leaves it open, as the
    // framework's question does. Without that button the question comes after the chooser.
    auto* confirm = asksAtConfirmButton() ? findConfirmButton (browser) : nullptr;
    if (confirm != nullptr && (flags & Browser::warnAboutOverwriting) != 0)
        confirm->onClick = [&box, &browser, &request, &askedAbout]
        {
            const auto chosen = browser.getSelectedFile (0);
            if (chosen == juce::File() || chosen.isDirectory())
                return;
            if (const auto target = writtenFor (request, chosen); mayWrite (target))
            {
                askedAbout = target;
                box.exitModalState (1);
            }
        };

    // The browser's one text field: its path box is a combo box, which makes an editor only
    // while it is being edited.
    juce::Component::SafePointer<juce::TextEditor> nameBox;
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            nameBox = editor;
    if (nameBox != nullptr)
    {
        // The window itself wants the focus (a top-level window does), and takes it from the box
        // whenever the X server gives the window the focus: it leaves it to the box instead.
        box.setWantsKeyboardFocus (false);
        nameBox->setExplicitFocusOrder (1);
        // The box keeps Escape from the window's Cancel shortcut: it cancels here.
        nameBox->onEscapeKey = [&box] { box.exitModalState (0); };
        nameBox->onReturnKey = [nameBox, &browser, moveToTypedPath = nameBox->onReturnKey]
        {
            const bool typedPath = nameBox->getText().containsChar (juce::File::getSeparatorChar());
            if (moveToTypedPath)
                moveToTypedPath();
            // Now in the file's folder with its name in the box: the file is chosen as if
            // double-clicked (the dialog's OK, with its own checks; a folder stays opened).
            if (const auto typed = browser.getSelectedFile (0); typedPath && typed != juce::File() && ! typed.isDirectory())
                browser.fileDoubleClicked (typed);
        };
    }

    std::unique_ptr<VListFocusOutline> listOutline;
    if (auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent()))
        listOutline = std::make_unique<VListFocusOutline> (*list);

    juce::Component::SafePointer<juce::Component> focusBefore (juce::Component::getCurrentlyFocusedComponent());
    box.centreWithDefaultSize (nullptr);
    box.enterModalState (true);
    // Before the loop handles any event: keys typed as soon as the window shows reach the box
    // (the framework sends every key to the focused component, whichever window X gave it to).
    if (nameBox != nullptr)
        nameBox->grabKeyboardFocus();
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible (false);
    if (focusBefore != nullptr && focusBefore->isShowing() && ! focusBefore->isCurrentlyBlockedByAnotherModalComponent())
        focusBefore->grabKeyboardFocus();
    return chosen ? browser.getSelectedFile (0) : juce::File();
}
} // namespace

juce::File VFileChoice::chooseFile (const Request& request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& hook = hookStorage())
        return folderOrNothing (request, writtenFor (request, hook (request)));

    juce::File chosen, askedAbout;
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        chosen = runOwnChooser (request, askedAbout);
    }
    else
    {
        juce::FileChooser chooser (TRANS (request.title), request.initialFileOrFolder, request.pattern, true);
        const bool taken = request.mode == Mode::saveFile       ? chooser.browseForFileToSave (true)
                           : request.mode == Mode::chooseFolder ? chooser.browseForDirectory()
                                                                : chooser.browseForFileToOpen();
        chosen = taken ? chooser.getResult() : juce::File();
        // The desktop's chooser asked about the chosen file.
        askedAbout = chosen;
        // Its end brought the modal windows it was opened from to the front the wrong way round:
        // a dialog opened from a modal window would stay behind that window.
        VModalWindowOrder::restackSoon();
    }
    refreshMenuBars();
    if (chosen == juce::File())
        return {};
    // A file to be replaced that nobody asked about yet is asked about now: cancelled, nothing is
    // written.
    const auto target = writtenFor (request, chosen);
    if (request.mode == Mode::saveFile && target != askedAbout && ! mayWrite (target))
        return {};
    return folderOrNothing (request, target);
}

juce::String VFileChoice::describeNotAFolder (const juce::File& chosen)
{
    return TRANS ("PATH is not a folder. Please choose a folder.").replace ("PATH", chosen.getFullPathName().quoted());
}

void VFileChoice::setHook (Hook hook)
{
    hookStorage() = std::move (hook);
}
