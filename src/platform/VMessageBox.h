#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Message boxes callable from any thread: the box is shown on the message thread. The program's
    boxes are counted here while they are up, so that its watchers (the main view's floating
    windows, which must not cover a box) hear when the first comes and the last goes; a window's own
    message shown above that window (the plug-in page's scan message, folder choice and scan
    progress) is left out. Tests install a hook that records (icon, title, text) instead of showing
    a window. */
namespace VMessageBox
{
enum IconKind : int
{
    noIcon = 0,
    questionIcon = 1,
    warningIcon = 2,
    infoIcon = 3
};

/** Modal box with one "OK" button, shown on the message thread; the call returns at once, without
    waiting for the answer. Boxes wait for each other: the next one shows when the one before it
    has been closed. It stays above the windows of the program until it is closed. */
void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message);

/** The same, calling onClosed on the message thread once the box has gone (after the hook, when
    one is installed). */
void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message,
                          std::function<void()> onClosed);

/** A question shown as the boxes above are (after the one up, if any), with a button of okText,
    which Return presses, and one of cancelText, which Escape presses; the call returns at once and
    answered hears true for okText on the message thread. A test's hook answers it as it answers
    showOkCancelBox. */
void showQuestionAsync (const juce::String& title, const juce::String& message, const juce::String& okText,
                        const juce::String& cancelText, std::function<void (bool)> answered);

/** Modal question on the message thread; true for OK. It stays above every window of the program
    until it is answered. */
bool showOkCancelBox (const juce::String& title, const juce::String& message);

/** Hears the program's boxes: called with true when the first box comes up and with false when
    the last one has gone. Message thread only. */
class Watcher
{
public:
    virtual ~Watcher() = default;
    virtual void boxesShownChanged (bool anyBoxUp) = 0;
};
void addWatcher (Watcher*);
void removeWatcher (Watcher*);
bool isAnyBoxUp();
/** Whether a box asked for has not come up yet: on its way to the message thread, or waiting for
    the one up. A box asked for before something the caller has seen happen (a document's failure,
    reported before the document announces it) counts. Message thread only. */
bool isAnyBoxComing();

/** A box of the program's own making (the save question, an alert panel) counts as up while this
    lives: it is the one way a box tells the watchers, which the functions above take for theirs.
    Message thread only. */
class ShownBox
{
public:
    ShownBox();
    ~ShownBox();

private:
    JUCE_DECLARE_NON_COPYABLE (ShownBox)
};

/** Test hook: receives every box instead of a window. For OK/Cancel questions its return value is
    the answer; for plain boxes it is ignored. Pass nullptr to show real windows again. */
using Hook = std::function<bool (int iconKind, const juce::String& title, const juce::String& message)>;
void setHook (Hook hook);
} // namespace VMessageBox
