/*
 * Runs the two modal windows of a plug-in scan: a folder chooser that answers through a callback,
 * and a progress window with a Cancel button. Both are entered without blocking, so the caller
 * goes on and polls isProgressShowing() to learn of a cancel. The objects here own the windows
 * until closeWindows() releases them, and the folder list is a member shared by successive
 * choosers.
 */
#include "ui/foundation/VPluginScanWindows.h"

#include "ui/foundation/VTimeDisplayLookAndFeel.h"

namespace
{
const juce::Colour buttonTextColour (0xff9a9ca1);
const juce::Colour buttonColour (0xff3a3c43);

/** The window's own text buttons in the look of the page's buttons. */
void styleButtons (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // A button keeps a plain pointer to this shared look, which is why releaseButtons()
            // takes it back before closeWindows() deletes the window.
            button->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
            button->setColour (juce::TextButton::textColourOffId, buttonTextColour);
            button->setColour (juce::TextButton::buttonColourId, buttonColour);
        }
}

void releaseButtons (juce::AlertWindow* window)
{
    if (window != nullptr)
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->setLookAndFeel (nullptr);
}
} // namespace

VPluginScanWindows::VPluginScanWindows()
{
    pathList.setSize (pathListWidth, pathListHeight);
}

VPluginScanWindows::~VPluginScanWindows()
{
    closeWindows();
}

void VPluginScanWindows::chooseFolders (const juce::FileSearchPath& folders,
                                        std::function<void (bool, const juce::FileSearchPath&)> done)
{
    chooserWindow = std::make_unique<juce::AlertWindow> (TRANS ("Select VST folders..."), juce::String(),
                                                         juce::MessageBoxIconType::NoIcon);
    pathList.setPath (folders);
    // The alert window shows the list without owning it, so it stays usable after the window is
    // gone.
    chooserWindow->addCustomComponent (&pathList);
    chooserWindow->addButton (TRANS ("Scan"), scanResult, juce::KeyPress (juce::KeyPress::returnKey));
    chooserWindow->addButton (TRANS ("Cancel"), cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    styleButtons (*chooserWindow);

    // The callback also comes (with 0) when the window is deleted while modal: only a living
    // object answers.
    juce::WeakReference<VPluginScanWindows> self (this);
    chooserWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self, done] (int result)
    {
        if (auto* windows = self.get())
        {
            // This is a copy, so done may change the list without altering the folders it was
            // handed.
            const auto chosen = windows->pathList.getPath();
            done (result != cancelResult, chosen);
        }
    }), false);
}

void VPluginScanWindows::showProgress (const juce::String& title, const juce::String& text, double& progress)
{
    // The chooser is hidden, not deleted; it lives on until closeWindows() or the next
    // chooseFolders().
    if (chooserWindow != nullptr)
        chooserWindow->setVisible (false);

    progressWindow = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::NoIcon);
    progressWindow->addButton (TRANS ("Cancel"), cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    // The progress bar reads the caller's variable by reference, so that variable must outlive the
    // window.
    progressWindow->addProgressBarComponent (progress);
    styleButtons (*progressWindow);
    progressWindow->enterModalState();
}

void VPluginScanWindows::setProgressText (const juce::String& text)
{
    if (progressWindow != nullptr)
        progressWindow->setMessage (text);
}

bool VPluginScanWindows::isProgressShowing() const
{
    // Cancel ends the modal state but leaves the window object in place, so a null check alone
    // would miss it. Passing false counts the window as showing even when another modal component
    // is above it.
    return progressWindow != nullptr && progressWindow->isCurrentlyModal (false);
}

void VPluginScanWindows::closeWindows()
{
    releaseButtons (chooserWindow.get());
    releaseButtons (progressWindow.get());
    chooserWindow.reset();
    progressWindow.reset();
}
