#include "ui/preferences/VPluginScanWindows.h"

#include "platform/VModalWindowOrder.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
/** An alert window that keeps the modal windows in their order: the Preferences window it
    belongs to would cover it, and a chooser opened from it. */
using FrontAlertWindow = VModalWindowOrder::KeptInOrder<juce::AlertWindow>;

/** The window's own text buttons in the look of the page's buttons. */
void styleButtons (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            VTimeDisplayLookAndFeel::styleOutlinedButton (*button);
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
    chooserWindow = std::make_unique<FrontAlertWindow> (TRANS ("Select VST folders..."), juce::String(),
                                                         juce::MessageBoxIconType::NoIcon);
    pathList.setPath (folders);
    chooserWindow->addCustomComponent (&pathList);
    chooserWindow->addButton (TRANS ("Scan"), scanResult, juce::KeyPress (juce::KeyPress::returnKey));
    chooserWindow->addButton (TRANS ("Cancel"), cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    styleButtons (*chooserWindow);
    chooserWindow->setAlwaysOnTop (true);

    // The callback also comes (with 0) when the window is deleted while modal: only a living
    // object answers.
    juce::WeakReference<VPluginScanWindows> self (this);
    chooserWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self, done] (int result)
    {
        if (auto* windows = self.get())
        {
            const auto chosen = windows->pathList.getPath();
            done (result != cancelResult, chosen);
        }
    }), false);
}

void VPluginScanWindows::showProgress (const juce::String& title, const juce::String& text, double& progress)
{
    if (chooserWindow != nullptr)
        chooserWindow->setVisible (false);

    progressWindow = std::make_unique<FrontAlertWindow> (title, text, juce::MessageBoxIconType::NoIcon);
    progressWindow->addButton (TRANS ("Cancel"), cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    progressWindow->addProgressBarComponent (progress);
    styleButtons (*progressWindow);
    // The Preferences window it belongs to stays on top of other windows; so must this one.
    progressWindow->setAlwaysOnTop (true);
    progressWindow->enterModalState();
}

void VPluginScanWindows::setProgressText (const juce::String& text)
{
    if (progressWindow != nullptr)
        progressWindow->setMessage (text);
}

bool VPluginScanWindows::isProgressShowing() const
{
    return progressWindow != nullptr && progressWindow->isCurrentlyModal (false);
}

void VPluginScanWindows::closeWindows()
{
    releaseButtons (chooserWindow.get());
    releaseButtons (progressWindow.get());
    chooserWindow.reset();
    progressWindow.reset();
}
