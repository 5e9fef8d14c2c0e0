/*
 * Sets up the batch window's title bar and key handling, decides whether a close request goes
 * through, and puts the owner back behind it on each raise.
 */
#include "ui/batch/VBatchWindow.h"

#include "ui/batch/VBatchView.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

VBatchWindow::VBatchWindow (const juce::String& title, juce::Colour background, juce::Component* ownerComponent,
                            juce::ApplicationCommandManager& commandManager)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      keyListener (commandManager), owner (ownerComponent)
{
    setColour (juce::DocumentWindow::textColourId, juce::Colour (titleTextColour));
    setUsingNativeTitleBar (true);
    setTitleBarHeight (titleBarHeight);
    setResizable (false, false);
    setComponentID (componentId);
    addKeyListener (&keyListener);
}

VBatchWindow::~VBatchWindow()
{
    // The listener is a member, destroyed before the base class that still holds a pointer to it,
    // so it is detached here.
    removeKeyListener (&keyListener);
}

void VBatchWindow::closeButtonPressed()
{
    // Content of another type gives a null view and does not block closing.
    if (auto* view = dynamic_cast<VBatchView*> (getContentComponent()); view != nullptr && view->isBatchRunning())
        return;
    // Hidden first, so onClose finds the window already invisible.
    setVisible (false);
    if (onClose != nullptr)
        onClose();
}

void VBatchWindow::broughtToFront()
{
    keepOwnerBehind (*this, owner.getComponent());
}
