#include "VFloatingWindows.h"

#include "ui/batch/VBatchView.h"
#include "ui/batch/VBatchWindow.h"

#include "app/VMainMenu.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "document/settings/VLogger.h"
#include "platform/VForegroundWindow.h"
#include "platform/VMessageBox.h"
#include "platform/VModalWindowOrder.h"
#include "platform/VPlatform.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VWindowPlacement.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VAudioProcessorWindow.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 floatingBackground = VPalette::windowBackground;

constexpr const char* analyserPrefix = "com.quellmooraudio.processor.analyzer.";

/** Analysers keep their windows open beside an effect's. */
bool isAnalyser (const juce::String& processorId) { return processorId.startsWith (analyserPrefix); }

bool isWindowShowingNow (const juce::Component& window)
{
    if (! window.isVisible())
        return false;
    if (auto* parent = window.getParentComponent())
        return parent->isShowing();
    auto* peer = window.getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

} // namespace

VFloatingWindows::VFloatingWindows (VUiContext& contextToUse, juce::Component& mainViewToUse)
    : context (contextToUse), mainView (mainViewToUse)
{
    VMessageBox::addWatcher (this);
    context.processorOpener.setHost (this);
}

VFloatingWindows::~VFloatingWindows()
{
    VMessageBox::removeWatcher (this);
    if (context.processorOpener.getHost() == this)
        context.processorOpener.setHost (nullptr);
    stopTimer();
    // Whatever is still open goes with the view; a dialog the modal stack owns as well.
    auto windows = std::exchange (floatingWindows, {});
    for (auto& entry : windows)
    {
        if (entry.owned == nullptr)
            if (auto* dialog = entry.window.getComponent())
            {
                dialog->removeComponentListener (this);
                std::unique_ptr<juce::Component> (dialog).reset();
            }
        releaseEntry (entry);
    }
}

void VFloatingWindows::registerFloatingWindow (juce::Component* window, WindowKind kind)
{
    if (window == nullptr)
        return;
    window->addComponentListener (this);
    floatingWindows.push_back ({ nullptr, window, kind, nullptr });
    startKeepingOnTop();
}

void VFloatingWindows::ownFloatingWindow (std::unique_ptr<juce::Component> window, WindowKind kind, VAudioProcessor::Ptr processor)
{
    juce::Component::SafePointer<juce::Component> followed (window.get());
    window->addComponentListener (this);
    floatingWindows.push_back ({ std::move (window), followed, kind, std::move (processor) });
    startKeepingOnTop();
}

std::function<void()> VFloatingWindows::releaseLater (juce::Component& window)
{
    return [view = juce::WeakReference<VFloatingWindows> (this), target = juce::Component::SafePointer<juce::Component> (&window)]
    {
        juce::MessageManager::callAsync ([view, target]
                                         {
                                             if (view != nullptr && target != nullptr)
                                                 view->releaseFloatingWindow (target.getComponent());
                                         });
    };
}

void VFloatingWindows::releaseFloatingWindow (juce::Component* window)
{
    const auto it = std::find_if (floatingWindows.begin(), floatingWindows.end(),
                                  [window] (const FloatingWindow& entry) { return entry.owned != nullptr && entry.owned.get() == window; });
    if (it == floatingWindows.end())
        return;
    auto entry = std::move (*it);
    floatingWindows.erase (it);
    releaseEntry (entry);
    if (floatingWindows.empty())
        stopTimer();
}

void VFloatingWindows::releaseEntry (FloatingWindow& entry)
{
    // The window goes first: its frame view saves "Last used" while the processor is in the chain.
    entry.owned.reset();
    if (entry.processor != nullptr)
        context.engine.getMainTrack()->removeProcessor (entry.processor.get());
    entry.processor = nullptr;
}

bool VFloatingWindows::isWindowShowing (const juce::String& identifier) const
{
    return findShowingWindow (identifier) != nullptr;
}

juce::Component* VFloatingWindows::findShowingWindow (const juce::String& identifier) const
{
    for (auto& entry : floatingWindows)
        if (entry.window != nullptr && entry.window->getComponentID() == identifier && isWindowShowingNow (*entry.window))
            return entry.window.getComponent();
    return nullptr;
}

bool VFloatingWindows::bringShowingWindowToFront (const juce::String& identifier)
{
    auto* window = findShowingWindow (identifier);
    if (window == nullptr)
        return false;
    // Asked for again, whether by the menu, a quick button or the Files panel's Batch button: it
    // comes out from under the windows opened since.
    VForegroundWindow::bringToFront (*window);
    return true;
}

int VFloatingWindows::getNumFloatingWindows() const
{
    return (int) floatingWindows.size();
}

juce::Component* VFloatingWindows::getFloatingWindow (int index) const
{
    return juce::isPositiveAndBelow (index, (int) floatingWindows.size()) ? floatingWindows[(size_t) index].window.getComponent()
                                                                          : nullptr;
}

juce::Component* VFloatingWindows::openDialog (const juce::String& identifier, VDialogResultListener* listener)
{
    if (isWindowShowing (identifier))
        return nullptr;
    auto* window = VDialogFactory::getInstance()->createDialogWindow (context, identifier, listener);
    registerFloatingWindow (window, WindowKind::dialog);
    return window;
}

namespace
{
/** The batch view's way to the main view's dialogs and to the menu model's processor items. */
struct BatchViewHost : VBatchView::Host
{
    BatchViewHost (VFloatingWindows& w, VMenuCommands& c) : windows (&w), commands (c) {}

    juce::Component* openDialog (const juce::String& dialogId, VDialogResultListener* listener) override
    {
        return windows != nullptr ? windows->openDialog (dialogId, listener) : nullptr;
    }
    void addProcessorItems (juce::PopupMenu& menu) override
    {
        if (auto* bar = getMenuBar())
            bar->addProcessorItems (menu, true);
    }
    juce::String getProcessorForMenuId (int menuId, std::unique_ptr<juce::PluginDescription>& description) override
    {
        auto* bar = getMenuBar();
        return bar != nullptr ? bar->getProcessorForMenuId (menuId, description) : juce::String();
    }
    /** The main window's menu bar, which knows the processors and plug-ins. */
    VMainMenu* getMenuBar() const
    {
        return dynamic_cast<VMainMenu*> (commands.getMenuBar());
    }

    juce::WeakReference<VFloatingWindows> windows;
    VMenuCommands& commands;
};
} // namespace

juce::Component* VFloatingWindows::openBatchWindow()
{
    if (bringShowingWindowToFront (VBatchWindow::componentId))
        return nullptr;
    auto window = std::make_unique<VBatchWindow> (TRANS ("Batch"), juce::Colour (VBatchWindow::backgroundColour), mainView.getTopLevelComponent(),
                                                  context.commands.commandManager);
    window->setContentOwned (new VBatchView (std::make_unique<BatchViewHost> (*this, context.commands), context.engine, context.processorFactory,
                                              context.processorOpener), true);
    window->onClose = releaseLater (*window);
    const auto position = getFloatingWindowPosition (*window);
    window->setTopLeftPosition (position);
    showFloatingWindow (*window);
    auto* shown = window.get();
    ownFloatingWindow (std::move (window), WindowKind::batch);
    return shown;
}

VBatchEngine* VFloatingWindows::getBatchEngine() const
{
    for (auto& entry : floatingWindows)
        if (auto* window = dynamic_cast<VBatchWindow*> (entry.window.getComponent()))
            if (auto* view = dynamic_cast<VBatchView*> (window->getContentComponent()))
                return &view->getEngine();
    return nullptr;
}

juce::Point<int> VFloatingWindows::getFloatingWindowPosition (const juce::Component& window) const
{
    auto placed = window.getBounds().withPosition (0, 0);
    placed.setCentre (juce::Rectangle<int> (0, 0, mainView.getWidth(), mainView.getHeight()).getCentre());
    const auto s = getDisplayScale (mainView);
    if (placed.getY() < 32.0 * s)
        placed.setY ((int) (2.0 * s + 32.0 * s));
    // That place is in the desktop's units; a window drawn at a scale of its own (a plug-in's at
    // 1.0) counts its position in its own.
    const auto ratio = VWindowPlacement::ownUnitsPerDesktopUnit (window);
    return VWindowPlacement::keepOnScreen (window, (placed.getPosition().toFloat() * ratio).roundToInt());
}

void VFloatingWindows::openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* batchJob)
{
    // A processor handed in is only referenced here; the last reference releases it.
    if (bringShowingWindowToFront (identifier))
        return;

    auto* file = context.engine.getCurrentFile();
    // A batch job is set on one of the files it runs on: with none current, the first open one
    // that is ready (else the first) becomes current for the window.
    if (file == nullptr && batchJob != nullptr)
    {
        for (int i = 0; i < context.engine.getNumFiles() && (file == nullptr || file->getStatus() != statusReady); ++i)
            if (auto* open = context.engine.getFile (i); open != nullptr && (file == nullptr || open->getStatus() == statusReady))
                file = open;
        if (file != nullptr && file->getStatus() == statusReady)
            context.engine.setCurrentFile (file);
    }
    if (file == nullptr)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, TRANS ("Please load a file first."));
        return;
    }
    if (file->getStatus() != statusReady)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, TRANS ("Please wait for the file to be fully loaded."));
        return;
    }

    closeProcessorWindows (! isAnalyser (identifier));

    if (processor == nullptr)
        processor = context.processorFactory.createProcessor (identifier);
    if (processor == nullptr || processor->getProcessor() == nullptr)
    {
        VLogger::log ("Create processor failed: " + identifier);
        return;
    }

    context.engine.getMainTrack()->addProcessor (processor);

    auto window = std::make_unique<VAudioProcessorWindow> (TRANS (processor->getName()), juce::Colour (floatingBackground), processor,
                                                           mainView.getTopLevelComponent(), batchJob, context);
    window->setComponentID (identifier);
    window->onClose = releaseLater (*window);
    window->setTopLeftPosition (getFloatingWindowPosition (*window));
    showFloatingWindow (*window);
    ownFloatingWindow (std::move (window), isAnalyser (identifier) ? WindowKind::analyser : WindowKind::effect, processor);
}

void VFloatingWindows::closeProcessorWindows (bool includeAnalysers)
{
    std::vector<FloatingWindow> closing;
    for (auto it = floatingWindows.begin(); it != floatingWindows.end();)
    {
        const bool closes = it->kind == WindowKind::effect || (it->kind == WindowKind::analyser && includeAnalysers);
        if (closes)
        {
            closing.push_back (std::move (*it));
            it = floatingWindows.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& entry : closing)
        releaseEntry (entry);
    if (floatingWindows.empty())
        stopTimer();
}

void VFloatingWindows::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    // Only a dialog's entry goes here (an owned window's left the list before it was deleted); the
    // dialog's own part is gone by now, so the entry is found by the window's address.
    for (auto it = floatingWindows.begin(); it != floatingWindows.end();)
    {
        if (it->owned == nullptr && (it->window.getComponent() == &window || it->window == nullptr))
            it = floatingWindows.erase (it);
        else
            ++it;
    }
    if (floatingWindows.empty())
        stopTimer();
}

void VFloatingWindows::componentBroughtToFront (juce::Component& window)
{
    const auto isOwned = [&window] (const FloatingWindow& entry) { return entry.owned != nullptr && entry.owned.get() == &window; };
    auto* mainWindow = mainView.getTopLevelComponent();
    if (mainWindow == nullptr || std::none_of (floatingWindows.begin(), floatingWindows.end(), isOwned))
        return;
    // The window puts the main window directly behind itself; a second analyser did so above the
    // first, which was left out of sight behind the main window. The others that show follow it
    // down, the newest first, and the main window goes behind them all.
    auto* upper = &window;
    for (auto it = floatingWindows.rbegin(); it != floatingWindows.rend(); ++it)
        if (auto* other = it->owned.get(); other != nullptr && other != &window && isWindowShowingNow (*other))
        {
            keepOwnerBehind (*upper, other);
            upper = other;
        }
    keepOwnerBehind (*upper, mainWindow);
    // A modal window (a dialog, its chooser, a box shown from them) stays above them all: brought
    // to the front by the timer or stepping aside for a box, the window had covered the dialog
    // and taken the main window above it too, and nothing raises a covered dialog again where no
    // window manager runs, so its clicks went nowhere.
    if (window.isCurrentlyBlockedByAnotherModalComponent())
        VModalWindowOrder::restackSoon();
}

void VFloatingWindows::setFloatingWindowsOnTop (bool onTop)
{
    auto* mainWindow = mainView.getTopLevelComponent();
    for (auto& entry : floatingWindows)
    {
        auto* window = entry.window.getComponent();
        if (window == nullptr || ! isWindowShowingNow (*window))
            continue;
        // A dialog in its modal state stays as it is while it has a chooser or a box above it, or a
        // box is up: its new native window would cover them, and raising it brings the modal
        // windows to the front the wrong way round. A box is put above it, on top as it is.
        if (window->isCurrentlyModal (false) && (window->isCurrentlyBlockedByAnotherModalComponent() || VMessageBox::isAnyBoxUp()))
            continue;
        if (onTop && ! window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (true);
        }
        else if (! onTop && window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (false);
            if (mainWindow != nullptr && mainWindow != window)
                window->toBehind (mainWindow);
            window->toFront (false);
        }
    }
}

bool VFloatingWindows::floatingWindowsBelongOnTop()
{
    return VForegroundWindow::getOwner() != VForegroundWindow::Owner::otherProcess;
}

void VFloatingWindows::showFloatingWindow (juce::Component& window)
{
    // Changing the on-top state of a window on the desktop replaces its native window, which
    // loses the focus and any click on its way: a new window starts in the state the timer keeps.
    window.setAlwaysOnTop (floatingWindowsBelongOnTop() && ! VMessageBox::isAnyBoxUp());
    window.setVisible (true);
}

void VFloatingWindows::timerCallback()
{
    setFloatingWindowsOnTop (floatingWindowsBelongOnTop());
}

void VFloatingWindows::boxesShownChanged (bool anyBoxUp)
{
    if (anyBoxUp)
        stepAside();
    else
        resumeOnTop();
}

void VFloatingWindows::startKeepingOnTop()
{
    // A window opened while a box is up waits below it with the others.
    if (! VMessageBox::isAnyBoxUp())
        startTimer (floatingWindowTimerMs);
}

void VFloatingWindows::stepAside()
{
    if (isTimerRunning())
    {
        stopTimer();
        setFloatingWindowsOnTop (false);
    }
}

void VFloatingWindows::resumeOnTop()
{
    if (getNumFloatingWindows() > 0)
        startKeepingOnTop();
}
