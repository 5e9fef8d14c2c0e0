#include "VMessageBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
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
};

// Message thread only.
std::deque<WaitingBox>& waitingBoxes()
{
    static std::deque<WaitingBox> boxes;
    return boxes;
}
bool boxShown = false;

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

// JUCE's alert window lays its text out up to 70 % of the screen's width, then limits the window,
// with its icon column and edge gaps, to those 70 %: on a narrow screen (display scale 2 on 1600
// pixels) the end of every long line was cut off. Its layout breaks lines at blanks only, so a
// long run of Chinese was cut off on any screen. The message of such a box is broken into lines
// here; a message the window shows whole stays as it is.
constexpr int alertIconAndGaps = 80 + 4 * 10;

bool isIdeograph (juce::juce_wchar c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef);
}

/** The paragraph in pieces that stay together: a word with the blanks after it, or one
    ideograph; punctuation that may not begin a line stays with the piece before it, and an
    opening bracket or quote with the piece after it. */
juce::StringArray breakablePieces (const juce::String& paragraph)
{
    static const juce::String closing (juce::CharPointer_UTF8 ("\xef\xbc\x8c\xe3\x80\x82\xe3\x80\x81\xef\xbc\x9a\xef\xbc\x9b"
                                                               "\xef\xbc\x81\xef\xbc\x9f\xef\xbc\x89\xe2\x80\x9d\xe3\x80\x8d"));
    static const juce::String opening (juce::CharPointer_UTF8 ("\xef\xbc\x88\xe2\x80\x9c\xe3\x80\x8c"));
    juce::StringArray pieces;
    juce::String piece;
    juce::juce_wchar previous = 0;
    for (auto t = paragraph.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        const bool wordStarts = c != ' ' && previous == ' ';
        const bool ideographBreak = c != ' ' && (isIdeograph (c) || isIdeograph (previous));
        if (piece.isNotEmpty() && (wordStarts || ideographBreak) && ! closing.containsChar (c) && ! opening.containsChar (previous))
        {
            pieces.add (piece);
            piece.clear();
        }
        piece += c;
        previous = c;
    }
    if (piece.isNotEmpty() || pieces.isEmpty())
        pieces.add (piece);
    return pieces;
}

juce::String fitToAlertWindow (const juce::String& title, const juce::String& message)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return message;
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    const auto widthOf = [&font] (const juce::String& text) { return font.getStringWidthFloat (text); };

    // The width the window lays the text out in first (AlertWindow::updateLayout), and the width
    // it can show.
    const int screen = (int) ((float) display->userArea.getWidth() * 0.7f);
    const auto wide = juce::jmax (font.getStringWidth (message), font.getStringWidth (title));
    const int layoutWidth = juce::jmin (300 + 2 * (int) std::sqrt (font.getHeight() * (float) wide), screen);
    const auto room = (float) (screen - alertIconAndGaps);

    std::vector<juce::StringArray> paragraphs;
    bool fits = (float) layoutWidth <= room;
    for (const auto& paragraph : juce::StringArray::fromLines (message))
    {
        paragraphs.push_back (breakablePieces (paragraph));
        for (const auto& run : juce::StringArray::fromTokens (paragraph, " ", {}))
            fits = fits && widthOf (run) <= room;
    }
    if (fits)
        return message;

    // The window then tries narrower layouts down to half its first width for lines of even
    // length, and breaks the lines again wherever they are longer: lines no longer than that half
    // are kept as they are.
    const auto lineWidth = juce::jmax ((float) layoutWidth / 2.0f - 12.0f, juce::jmin (room, 160.0f));
    juce::StringArray lines;
    for (const auto& pieces : paragraphs)
    {
        juce::String line;
        for (const auto& piece : pieces)
        {
            if (line.isNotEmpty() && widthOf (line + piece.trimEnd()) > lineWidth)
            {
                lines.add (line.trimEnd());
                line.clear();
            }
            line += piece;
        }
        lines.add (line.trimEnd());
    }
    return lines.joinIntoString ("\n");
}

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
    juce::AlertWindow::showMessageBoxAsync (toJuceIcon (box.iconKind), box.title, fitToAlertWindow (box.title, box.message), {}, nullptr,
                                            juce::ModalCallbackFunction::create ([shown, onClosed = std::move (box.onClosed)] (int) mutable
                                            {
                                                boxShown = false;
                                                shown.reset();
                                                if (onClosed)
                                                    onClosed();
                                                showNextBox();
                                            }));
}

/** The key of the text's first character when it is an ASCII letter or digit, else none. */
juce::KeyPress firstLetterKey (const juce::String& text)
{
    const auto c = text[0];
    return c < 128 && juce::CharacterFunctions::isLetterOrDigit (c) ? juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (c), 0, 0)
                                                                    : juce::KeyPress();
}

/** A question window that keeps the modal windows in their order after a click on a window under
    it has brought them to the front. */
class QuestionWindow : public juce::AlertWindow
{
public:
    QuestionWindow (const juce::String& title, const juce::String& message)
        : juce::AlertWindow (title, fitToAlertWindow (title, message), juce::MessageBoxIconType::QuestionIcon)
    {
        // As the framework's question: Return answers OK and Escape Cancel, and so do the first
        // letters of the buttons' texts where a key types them. A Chinese character has no key:
        // the framework looks up key code 0 for it, which it can take for held down, and the
        // button then swallows every key (Escape and Return were lost that way).
        const auto ok = TRANS ("OK"), cancel = TRANS ("Cancel");
        const auto okLetter = firstLetterKey (ok), cancelLetter = firstLetterKey (cancel);
        addButton (ok, 1, juce::KeyPress (juce::KeyPress::returnKey), okLetter);
        addButton (cancel, 0, juce::KeyPress (juce::KeyPress::escapeKey), cancelLetter == okLetter ? juce::KeyPress() : cancelLetter);
    }

    void inputAttemptWhenModal() override
    {
        juce::AlertWindow::inputAttemptWhenModal();
        stackModalWindows();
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

    juce::MessageManager::callAsync ([iconKind, title, message, onClosed = std::move (onClosed)]() mutable
    {
        waitingBoxes().push_back ({ iconKind, title, message, std::move (onClosed) });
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
    stackModalWindows();
    const bool ok = question.runModalLoop() != 0;
    question.setVisible (false);
    // Its end brought the windows it was shown from to the front, the other way round.
    stackModalWindows();
    return ok;
#else
    return false;
#endif
}

void stackModalWindows()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    juce::ComponentPeer* above = nullptr;
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
    {
        auto* component = modal.getModalComponent (i);
        auto* peer = component != nullptr ? component->getPeer() : nullptr;
        if (peer == nullptr || peer == above)
            continue;
        if (above != nullptr)
        {
           #if JUCE_LINUX || JUCE_BSD
            // Asked from the upper window's side, the lower one ends directly behind it.
            above->toBehind (peer);
           #else
            peer->toBehind (above);
           #endif
        }
        above = peer;
    }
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
