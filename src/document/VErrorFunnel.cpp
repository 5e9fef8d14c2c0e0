/*
 * Routes an error to the installed handler or, when there is none, to a warning box. Setting and
 * calling the handler take the same lock, so a replacement waits until a running handler has
 * returned.
 */
#include "document/VErrorFunnel.h"

#include "platform/VMessageBox.h"

void VErrorFunnel::setHandler (Handler newHandler)
{
    const juce::ScopedLock sl (lock);
    handler = std::move (newHandler);
}

bool VErrorFunnel::deliver (const juce::String& title, const juce::String& message) const
{
    const juce::ScopedLock sl (lock);
    if (! handler)
        return false;
    handler (title, message);
    return true;
}

void VErrorFunnel::report (const juce::String& title, const juce::String& message) const
{
    // The lock is already released when the fallback box is requested.
    if (! deliver (title, message))
        showWarningBox (title, message);
}

void VErrorFunnel::showWarningBox (const juce::String& title, const juce::String& message)
{
    VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, title, message);
}
