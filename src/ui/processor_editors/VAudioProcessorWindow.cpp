#include "VAudioProcessorWindow.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/processor_editors/VAudioProcessorView.h"

VAudioProcessorWindow::VAudioProcessorWindow (const juce::String& title, juce::Colour background,
                                              VAudioProcessor::Ptr p, juce::Component* ownerComponent,
                                              VProcessorBatchJob* batchJob, VUiContext& context)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      processor (std::move (p)), engine (context.engine), keyListener (context.commands.commandManager), owner (ownerComponent)
{
    setColour (juce::DocumentWindow::textColourId, juce::Colour (titleTextColour));
    setUsingNativeTitleBar (true);
    setTitleBarHeight (titleBarHeight);
    setResizable (false, false);
    setContentOwned (new VAudioProcessorView (processor, batchJob, engine), true);
    fitToDisplay();
    setOpaque (true);
    addKeyListener (&keyListener);
    setWantsKeyboardFocus (true);
}

VAudioProcessorWindow::~VAudioProcessorWindow()
{
    removeKeyListener (&keyListener);
    // The frame view saves "Last used" as it goes, while the processor is still in the chain.
    clearContentComponent();
}

VAudioProcessorView* VAudioProcessorWindow::getProcessorView() const
{
    return dynamic_cast<VAudioProcessorView*> (getContentComponent());
}

void VAudioProcessorWindow::applyProcessor()
{
    // Without a ready current file there is nothing to apply to: the window stays as it is.
    if (! VAudioProcessorView::hasReadyCurrentFile (engine))
        return;
    if (auto* track = engine.getMainTrack())
        track->applyProcessor (processor.get());
    if (isVisible())
        closeButtonPressed();
}

void VAudioProcessorWindow::closeWindow()
{
    if (isVisible())
        closeButtonPressed();
}

float VAudioProcessorWindow::getDesktopScaleFactor() const
{
    // A plug-in's editor is drawn at its own size, never rescaled by the program.
    if (processor == nullptr || processor->getInternalProcessor() == nullptr)
        return 1.0f;
    // A built-in editor larger than the screen scrolls in its frame instead (fitToDisplay).
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

void VAudioProcessorWindow::fitToDisplay()
{
    auto* view = getProcessorView();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (view == nullptr || display == nullptr)
        return;
    // The user area is in the desktop's units, which a built-in window shares; the title bar a
    // window manager adds lies outside the window.
    view->setMaximumSize (display->userArea.getWidth(), display->userArea.getHeight() - titleBarHeight);
}

bool VAudioProcessorWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const bool plain = ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());
    if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // In batch mode the window is about the job: Return stores the state there, as its button
        // does, and leaves the user's current file alone.
        auto* view = getProcessorView();
        if (view != nullptr && view->isBatchMode())
        {
            view->storeStateInBatchJob();
            closeWindow();
        }
        else
        {
            applyProcessor();
        }
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (isVisible())
            closeButtonPressed();
        return true;
    }
    return false;
}

void VAudioProcessorWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();
    keepOwnerBehind (*this, owner.getComponent());
}

juce::BorderSize<int> VAudioProcessorWindow::getBorderThickness()
{
    if (isUsingNativeTitleBar() || isKioskMode())
        return {};
    return juce::BorderSize<int> (1);
}

void VAudioProcessorWindow::closeButtonPressed()
{
    // Hidden at once, so that no key or button of it acts twice before the owner lets it go.
    setVisible (false);
    if (onClose != nullptr)
        onClose();
}
