#include "VMessageBox.h"

#include "VMessageBoxWindow.h"
#include "VModalWindowOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace VMessageBox
{
namespace
{
juce::CriticalSection hookLock;
Hook currentHook;

bool callHook (int iconKind, const juce::String& title, const juce::String& message, bool& answer)
{
    const juce::ScopedLock sl (hookLock);
    if (! currentHook)
        return false;
    answer = currentHook (iconKind, title, message);
    return true;
}

struct WaitingBox
{
    int iconKind;
    juce::String title, message;
    std::function<void()> onClosed;
    // A question's buttons and what hears its answer; none: one OK button.
    std::vector<VMessageBoxWindow::Answer> answers;
    std::function<void (bool)> answered;
};

// Message thread only.
std::deque<WaitingBox>& waitingBoxes()
{
    static std::deque<WaitingBox> boxes;
    return boxes;
}
bool boxShown = false;
// Boxes asked for (from any thread) that have not reached waitingBoxes yet.
std::atomic<int> boxesOnTheWay { 0 };

// Message thread only.
int boxesUp = 0;
std::vector<Watcher*>& watchers()
{
    static std::vector<Watcher*> list;
    return list;
}

void tellWatchers (bool anyBoxUp)
{
    // A watcher may remove itself while it hears.
    const auto listening = watchers();
    for (auto* watcher : listening)
        if (std::find (watchers().begin(), watchers().end(), watcher) != watchers().end())
            watcher->boxesShownChanged (anyBoxUp);
}

juce::MessageBoxIconType toJuceIcon (int iconKind);

/** A box keeps the modal windows in their order: the framework's order puts the dialog a box was
    shown from above the box. */
using BoxWindow = VModalWindowOrder::KeptInOrder<VMessageBoxWindow>;

/** Shows the oldest waiting box unless one is up. One box at a time: with two modal boxes up,
    JUCE 7.0.5 restacks them the wrong way round whenever the lower one is clicked or focused
    (XWindowSystem::toBehind puts the window above the other one), so the box that takes the
    clicks stays hidden under the one that refuses them. */
void showNextBox()
{
    if (boxShown || waitingBoxes().empty())
        return;
    auto box = std::move (waitingBoxes().front());
    waitingBoxes().pop_front();
    boxShown = true;
    auto shown = std::make_shared<ShownBox>();
    // As the framework's own box: one OK button, which Escape and Return press too.
    if (box.answers.empty())
        box.answers = { { TRANS ("OK"), 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey) } };
    auto* window = new BoxWindow (box.title, box.message, toJuceIcon (box.iconKind), box.answers);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([shown, onClosed = std::move (box.onClosed),
                                                                        answered = std::move (box.answered)] (int result) mutable
                                                                       {
                                                                           boxShown = false;
                                                                           shown.reset();
                                                                           if (onClosed)
                                                                               onClosed();
                                                                           if (answered)
                                                                               answered (result != 0);
                                                                           showNextBox();
                                                                       }),
                             true);
}

/** The key of the text's first character when it is an ASCII letter or digit, else none. */
juce::KeyPress firstLetterKey (const juce::String& text)
{
    const auto c = text[0];
    return c < 128 && juce::CharacterFunctions::isLetterOrDigit (c) ? juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (c), 0, 0)
                                                                    : juce::KeyPress();
}

/** As the framework's question: Return answers OK and Escape Cancel, and so do the first letters
    of the buttons' texts where a key types them. A Chinese character has no key: the framework
    looks up key code 0 for it, which it can take for held down, and the button then swallows
    every key (Escape and Return were lost that way). */
std::vector<VMessageBoxWindow::Answer> questionAnswers (const juce::String& ok = TRANS ("OK"), const juce::String& cancel = TRANS ("Cancel"))
{
    const auto okLetter = firstLetterKey (ok), cancelLetter = firstLetterKey (cancel);
    return { { ok, 1, juce::KeyPress (juce::KeyPress::returnKey), okLetter },
             { cancel, 0, juce::KeyPress (juce::KeyPress::escapeKey), cancelLetter == okLetter ? juce::KeyPress() : cancelLetter } };
}

/** The OK/Cancel question's window. */
class QuestionWindow : public BoxWindow
{
public:
    QuestionWindow (const juce::String& title, const juce::String& message)
        : BoxWindow (title, message, juce::MessageBoxIconType::QuestionIcon, questionAnswers())
    {
    }
};

juce::MessageBoxIconType toJuceIcon (int iconKind)
{
    switch (iconKind)
    {
        case questionIcon: return juce::MessageBoxIconType::QuestionIcon;
        case warningIcon:  return juce::MessageBoxIconType::WarningIcon;
        case infoIcon:     return juce::MessageBoxIconType::InfoIcon;
        default:           return juce::MessageBoxIconType::NoIcon;
    }
}
} // namespace

void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message)
{
    showMessageBoxAsync (iconKind, title, message, nullptr);
}

void showMessageBoxAsync (int iconKind, const juce::String& title, const juce::String& message,
                          std::function<void()> onClosed)
{
    bool ignored = false;
    if (callHook (iconKind, title, message, ignored))
    {
        if (onClosed)
            juce::MessageManager::callAsync (std::move (onClosed));
        return;
    }

    ++boxesOnTheWay;
    juce::MessageManager::callAsync ([iconKind, title, message, onClosed = std::move (onClosed)]() mutable
    {
        waitingBoxes().push_back ({ iconKind, title, message, std::move (onClosed), {}, nullptr });
        --boxesOnTheWay;
        showNextBox();
    });
}

void showQuestionAsync (const juce::String& title, const juce::String& message, const juce::String& okText,
                        const juce::String& cancelText, std::function<void (bool)> answered)
{
    bool answer = false;
    if (callHook (questionIcon, title, message, answer))
    {
        if (answered)
            juce::MessageManager::callAsync ([answered = std::move (answered), answer] { answered (answer); });
        return;
    }

    ++boxesOnTheWay;
    juce::MessageManager::callAsync ([title, message, answers = questionAnswers (okText, cancelText), answered = std::move (answered)]() mutable
    {
        waitingBoxes().push_back ({ questionIcon, title, message, nullptr, std::move (answers), std::move (answered) });
        --boxesOnTheWay;
        showNextBox();
    });
}

bool showOkCancelBox (const juce::String& title, const juce::String& message)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    // Counted while the question is up, also while a test's hook answers it.
    const ShownBox shown;
    bool answer = false;
    if (callHook (questionIcon, title, message, answer))
        return answer;

#if JUCE_MODAL_LOOPS_PERMITTED
    QuestionWindow question (title, message);
    question.enterModalState (true);
    const bool ok = question.runModalLoop() != 0;
    question.setVisible (false);
    return ok;
#else
    return false;
#endif
}

void addWatcher (Watcher* watcher)
{
    if (watcher != nullptr && std::find (watchers().begin(), watchers().end(), watcher) == watchers().end())
        watchers().push_back (watcher);
}

void removeWatcher (Watcher* watcher)
{
    watchers().erase (std::remove (watchers().begin(), watchers().end(), watcher), watchers().end());
}

bool isAnyBoxUp()
{
    return boxesUp > 0;
}

bool isAnyBoxComing()
{
    return boxesOnTheWay.load() > 0 || ! waitingBoxes().empty();
}

ShownBox::ShownBox()
{
    if (boxesUp++ == 0)
        tellWatchers (true);
}

ShownBox::~ShownBox()
{
    if (--boxesUp == 0)
        tellWatchers (false);
}

void setHook (Hook hook)
{
    const juce::ScopedLock sl (hookLock);
    currentHook = std::move (hook);
}
} // namespace VMessageBox
