// Shared pieces of the dialog tests: a listener that records what it receives, real mouse clicks
// and key presses through a window's peer, and a hook that answers file choices.
#pragma once

#include "UiTestSupport.h"

#include "ui/foundation/VDialogFactory.h"
#include "ui/foundation/VDialogView.h"
#include "ui/foundation/VDialogWindow.h"
#include "ui/foundation/VFileChoice.h"

#include <map>

namespace klangorn::test
{
/** Records each (identifier, copy of the map) it receives. */
struct RecordingResultListener : VDialogResultListener
{
    void dialogResultReturned (const juce::String& dialogId, VDialogResults& results) override
    {
        ids.add (dialogId);
        last.clear();
        for (VDialogResults::Iterator i (results); i.next();)
            last[i.getKey()] = i.getValue();
    }

    int calls() const { return ids.size(); }
    bool has (const char* key) const { return last.count (key) != 0; }
    juce::var operator[] (const char* key) const
    {
        const auto found = last.find (key);
        return found == last.end() ? juce::var() : found->second;
    }

    juce::StringArray ids;
    std::map<juce::String, juce::var> last;
};

/** Answers every file choice with the next file of the list (juce::File() = cancel) and keeps
    the requests. Removes itself when it goes. */
struct ScopedFileChoiceAnswers
{
    ScopedFileChoiceAnswers (std::initializer_list<juce::File> answersToGive) : answers (answersToGive)
    {
        VFileChoice::setHook ([this] (const VFileChoice::Request& request)
        {
            requests.add (request);
            return answers.isEmpty() ? juce::File() : answers.removeAndReturn (0);
        });
    }
    ~ScopedFileChoiceAnswers() { VFileChoice::setHook (nullptr); }

    juce::Array<juce::File> answers;
    juce::Array<VFileChoice::Request> requests;
};

inline void sendMouse (juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys mods)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

/** A left click at a point of a component, through the peer of its window. */
inline void clickAt (juce::Component& target, juce::Point<int> local)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = peer->getComponent().getLocalPoint (&target, local).toFloat();
    sendMouse (*peer, position, {});
    sendMouse (*peer, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    sendMouse (*peer, position, {});
    pumpMessages (20);
}

inline void click (juce::Component& target)
{
    clickAt (target, target.getLocalBounds().getCentre());
}

/** Clicks the component until it keeps the keyboard focus. Without a window manager the X server's
    answer to a new window's first focus request comes late (hundreds of milliseconds on a loaded
    machine), and JUCE then hands the focus to the window itself (ComponentPeer::handleFocusGain); so
    each click is followed by a pause long enough for that answer. */
inline bool focusByClick (juce::Component& target)
{
    // The X server's focus event for a new window comes late; clicking before it arrives lets it
    // re-select the field's text between typed keys.
    pumpMessagesUntil ([&target] { auto* peer = target.getPeer(); return peer != nullptr && peer->isFocused(); }, 3000);
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        click (target);
        pumpMessages (800);
        if (! target.hasKeyboardFocus (true))
            continue;
        pumpMessages (700);   // a late answer on a loaded machine
        if (target.hasKeyboardFocus (true))
            return true;
    }
    return false;
}

/** A drag with the left button from one point of a component to another, in steps. */
inline void dragFrom (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    auto toPeer = [&] (juce::Point<int> p) { return peer->getComponent().getLocalPoint (&target, p).toFloat(); };
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    sendMouse (*peer, toPeer (from), {});
    sendMouse (*peer, toPeer (from), down);
    for (int step = 1; step <= 10; ++step)
    {
        sendMouse (*peer, toPeer (from + (to - from) * step / 10), down);
        pumpMessages (5);
    }
    sendMouse (*peer, toPeer (to), {});
    pumpMessages (20);
}

/** A key press delivered by the window's peer to its focused component; true when it was used. */
inline bool pressKey (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    auto* peer = anyInWindow.getPeer();
    if (peer == nullptr)
        return false;
    const bool used = peer->handleKeyPress (key);
    pumpMessages (20);
    return used;
}

/** Types into target, which must hold the keyboard focus. A late focus event from the X server
    (seen under the 32-bit emulator) can take the focus away between keys: each key waits for it
    to come back, and takes it back if it does not, so that no key goes elsewhere. */
inline void typeText (juce::Component& target, const juce::String& text)
{
    for (auto c : text)
    {
        if (! pumpMessagesUntil ([&target] { return target.hasKeyboardFocus (true); }, 1000))
        {
            target.grabKeyboardFocus();
            pumpMessages (50);
        }
        pressKey (target, juce::KeyPress (c, juce::ModifierKeys(), c));
    }
}

/** Closes the dialogs a test left open, when it ends. */
struct ScopedDialogCleanup
{
    ~ScopedDialogCleanup()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
    }
};

/** Waits until a window built with "delete when dismissed" is gone. */
inline bool waitUntilDeleted (juce::Component::SafePointer<juce::Component> window)
{
    return pumpMessagesUntil ([&window] { return window == nullptr; }, 5000);
}

/** The children of a component of one type, in child order. */
template <typename Type>
juce::Array<Type*> childrenOfType (juce::Component& parent)
{
    juce::Array<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.add (typed);
    return found;
}

/** The dialog's panel, of the expected type. */
template <typename Panel>
Panel* panelOf (VDialogWindow* window)
{
    return window != nullptr ? dynamic_cast<Panel*> (window->getContentComponent()) : nullptr;
}
} // namespace klangorn::test
