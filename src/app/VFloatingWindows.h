#pragma once

#include "platform/VMessageBox.h"
#include "processors/core/VAudioProcessor.h"
#include "ui/commands/VUiContext.h"
#include "ui/commands/VDialogResultListener.h"
#include "ui/commands/VProcessorOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VBatchEngine;
class VProcessorBatchJob;

/** The main view's floating windows: the processor editors, the dialogs and the batch window,
    which float above the main window while this program is in front. It opens them (one per
    component ID), places them over the main view and keeps a list of them with their kind; it owns
    the processor and batch windows (a processor window with the processor it keeps in the playback
    chain) and only follows the dialogs, which the modal stack owns. Its timer keeps the windows on
    top while no other program is in front; while a message box is up (every box VMessageBox counts:
    all but a window's own message, such as the Preferences window's scan message, which it shows
    above that window) they step aside. It is the host of the context's processor opener while it
    lives. The main view owns it. Message thread only. */
class VFloatingWindows : public VProcessorOpener::Host,
                         private juce::ComponentListener,
                         private juce::Timer,
                         private VMessageBox::Watcher
{
public:
    /** Places its windows over mainView; the processor and batch windows keep the main view's
        top-level window directly behind them. */
    VFloatingWindows (VUiContext& context, juce::Component& mainView);
    /** Deletes every window still open, a dialog the modal stack owns as well. */
    ~VFloatingWindows() override;

    static constexpr int floatingWindowTimerMs = 600;

    /** What a floating window is: an effect's window closes when another effect opens, an
        analyser's stays beside it. */
    enum class WindowKind
    {
        effect,
        analyser,
        dialog,
        batch
    };

    bool isWindowShowing (const juce::String& identifier) const;
    /** Opens a dialog unless one with the identifier is showing; the window, or null. */
    juce::Component* openDialog (const juce::String& identifier, VDialogResultListener* listener);
    /** Opens the batch window, or brings it to the front when it is showing; the window it opened,
        or null. */
    juce::Component* openBatchWindow();
    /** The batch window's engine while that window is open; null otherwise. */
    VBatchEngine* getBatchEngine() const;
    /** Opens the editor window of a processor on the current file (one effect at a time; analysers
        beside it), or brings its window to the front when it is showing. A processor passed in is
        released when nothing opens. */
    void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* batchJob) override;
    /** Closes the processor windows (analysers only when asked) and takes their processors out of
        the playback chain. */
    void closeProcessorWindows (bool includeAnalysers);
    /** Follows a dialog, which the modal stack owns, until it goes. */
    void registerFloatingWindow (juce::Component* window, WindowKind kind);
    int getNumFloatingWindows() const;
    juce::Component* getFloatingWindow (int index) const;

    /** The placement of a new floating window over the main view, in the window's own units,
        wholly on the screen. */
    juce::Point<int> getFloatingWindowPosition (const juce::Component& window) const;

private:
    struct FloatingWindow;

    juce::Component* findShowingWindow (const juce::String& identifier) const;
    /** Brings the window of that identifier to the front, with the keyboard focus; false when none
        is showing. */
    bool bringShowingWindowToFront (const juce::String& identifier);

    void componentBeingDeleted (juce::Component&) override;
    /** A processor or batch window brought to the front keeps the others that are showing directly
        behind it, and the main window behind them all; the modal windows that block it stay above
        it. */
    void componentBroughtToFront (juce::Component&) override;
    void timerCallback() override;
    /** The windows step aside while a box is up and come back when the last one has gone. */
    void boxesShownChanged (bool anyBoxUp) override;
    /** The windows stop covering a box about to show and stay down until resumeOnTop. */
    void stepAside();
    /** The timer puts the windows back on top, when there are any. */
    void resumeOnTop();
    void startKeepingOnTop();

    void setFloatingWindowsOnTop (bool onTop);
    /** Floating windows stay on top unless another program's window is in front. */
    static bool floatingWindowsBelongOnTop();
    void showFloatingWindow (juce::Component& window);
    /** Owns the window (and keeps the processor, of a processor window, in the playback chain)
        until releaseFloatingWindow lets it go. */
    void ownFloatingWindow (std::unique_ptr<juce::Component> window, WindowKind kind, VAudioProcessor::Ptr processor = nullptr);
    /** The window's close hook: the window goes on a later message, never inside its own call. */
    std::function<void()> releaseLater (juce::Component& window);
    /** Deletes an owned window and takes its processor out of the chain. */
    void releaseFloatingWindow (juce::Component* window);
    void releaseEntry (FloatingWindow& entry);

    VUiContext& context;
    juce::Component& mainView;

    /** Processor and batch windows are owned here; dialogs belong to the modal stack, and their
        entries only follow them and are forgotten when they go. */
    struct FloatingWindow
    {
        std::unique_ptr<juce::Component> owned;
        juce::Component::SafePointer<juce::Component> window;
        WindowKind kind;
        VAudioProcessor::Ptr processor;
    };
    std::vector<FloatingWindow> floatingWindows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VFloatingWindows)
    JUCE_DECLARE_NON_COPYABLE (VFloatingWindows)
};
