/*
 * Routes the dialog keys: plain Return to the panel's OK path, plain Escape to the base window's
 * escape handling, the rest back to the caller as unused.
 */
#include "ui/dialogs/VDialogWindow.h"

#include "ui/dialogs/VDialogView.h"

namespace
{
bool hasConfirmBlockingModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}
} // namespace

bool VDialogWindow::keyPressed (const juce::KeyPress& key)
{
    // Tested first, so Escape with a modifier is not taken either.
    if (hasConfirmBlockingModifier (key))
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (auto* panel = dynamic_cast<VDialogView*> (getContentComponent()))
            panel->buttonClicked (&panel->getOkButton());
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return escapeKeyPressed();

    return false;
}

void VDialogWindow::closeButtonPressed()
{
    setVisible (false);
}
