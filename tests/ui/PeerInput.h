// Real input for the interface tests: mouse, wheel and key events through a window's peer, which
// take JUCE's whole input path (hit testing, focus, double-click detection, mouse listeners), and
// the waits that keep them reliable on a bare X server. Every interface test uses these.
#pragma once

#include "UiTestSupport.h"

#include <functional>

namespace klangorn::test
{
/** Time stamps of injected events: one clock for every window of the process, never behind the
    real time and never going back. The mouse source remembers earlier clicks, and a click stamped
    before them, or within the double-click time of one elsewhere in the same place, would count as
    a double click. */
inline juce::int64& eventClock()
{
    static juce::int64 clock = 0;
    return clock;
}

inline juce::int64 nextEventTime (juce::int64 step = 5)
{
    auto& clock = eventClock();
    clock = juce::jmax (clock + step, juce::Time::currentTimeMillis());
    return clock;
}

/** The gap put before each press, so that no two presses make a double click by accident. */
inline constexpr juce::int64 pressGapMs = 2000;

/** A point of a component in its window's peer coordinates, which are scaled by the display scale. */
inline juce::Point<float> peerPosition (juce::Component& target, juce::Point<int> local)
{
    auto& top = *target.getTopLevelComponent();
    return top.getLocalPoint (&target, local).toFloat() * top.getDesktopScaleFactor();
}

/** Keeps the platform's button state in step with the injected events, as JUCE's X11 button
    handlers do for real ones. JUCE passes that state with the real pointer's own events (a late
    Enter after a window was mapped under the pointer, a Motion after a warp) and drops crossing
    events while a button is down; without it such an event arriving mid-gesture ended an
    injected drag with a release at the real pointer, and the next injected move began a new
    press there. */
inline void setInjectedButtons (juce::ModifierKeys mods)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (
        mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
}

/** One mouse event at a point of a component through the peer of its window; time 0 takes the
    next tick of the shared clock, a given time moves the clock on to it. */
inline void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods, juce::int64 time = 0)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;
    if (time == 0)
        time = nextEventTime();
    eventClock() = juce::jmax (eventClock(), time);
    setInjectedButtons (mods);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition (target, local), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

/** A wheel movement over a point of a component. */
inline void sendWheel (juce::Component& target, juce::Point<int> local, float deltaX, float deltaY)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peerPosition (target, local),
                            nextEventTime(), details);
}

/** A button going down, a press gap after the last event. Keyboard modifiers (Shift, Ctrl) are
    taken by the mouse source from the platform's key state, so they are set there meanwhile. */
inline void pressAt (juce::Component& target, juce::Point<int> local,
                     juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier, int extraModifiers = 0,
                     juce::int64 gap = pressGapMs)
{
    const auto keys = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = keys.withFlags (extraModifiers);
    sendMouse (target, local, juce::ModifierKeys (button | extraModifiers), nextEventTime (gap));
    juce::ModifierKeys::currentModifiers = keys;
    setInjectedButtons (juce::ModifierKeys (button));
}

/** Pointer moved over the component, pressed and released in one place. */
inline void clickAt (juce::Component& target, juce::Point<int> local,
                     juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
{
    sendMouse (target, local, {});
    pressAt (target, local, button);
    sendMouse (target, local, {});
    pumpMessages (20);
}

inline void click (juce::Component& target)
{
    clickAt (target, target.getLocalBounds().getCentre());
}

/** Two clicks within the double-click time. */
inline void doubleClickAt (juce::Component& target, juce::Point<int> local)
{
    sendMouse (target, local, {});
    pressAt (target, local);
    sendMouse (target, local, {});
    pressAt (target, local, juce::ModifierKeys::leftButtonModifier, 0, 10);
    sendMouse (target, local, {});
    pumpMessages (20);
}

/** Press, move with the button held to each point, release at the last one. */
inline void dragThrough (juce::Component& target, juce::Point<int> from, std::initializer_list<juce::Point<int>> points)
{
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    sendMouse (target, from, {});
    pressAt (target, from);
    auto last = from;
    for (auto p : points)
    {
        sendMouse (target, p, down);
        last = p;
    }
    sendMouse (target, last, {});
    pumpMessages (20);
}

/** A drag with the left button from one point to another in ten steps, delivering messages
    between them. */
inline void dragFrom (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
    sendMouse (target, from, {});
    pressAt (target, from);
    for (int step = 1; step <= 10; ++step)
    {
        sendMouse (target, from + (to - from) * step / 10, down);
        pumpMessages (5);
    }
    sendMouse (target, to, {});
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

/** Keys one after the other without delivering messages in between, then a short pump. */
inline void typeKeys (juce::Component& anyInWindow, const juce::String& text)
{
    auto* peer = anyInWindow.getPeer();
    if (peer == nullptr)
        return;
    for (auto ch : text)
        peer->handleKeyPress (juce::KeyPress ((int) ch, juce::ModifierKeys(), ch));
    pumpMessages (10);
}

/** Does something that should leave a condition holding, again while a late X focus event undid
    it, until the condition still holds a moment later. */
inline bool settle (const std::function<void()>& action, const std::function<bool()>& holds)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        action();
        pumpMessagesUntil (holds, 2000);
        pumpMessages (300);
        if (holds())
            return true;
    }
    return false;
}

/** Gives the component the keyboard focus and waits until it holds it. On a bare X server a late
    focus-out and focus-in of the window (answers to earlier focus requests) can take the focus
    back to the window for a moment, so the grab is repeated until it holds. */
inline bool waitForFocus (juce::Component& c)
{
    return settle ([&c] { c.grabKeyboardFocus(); }, [&c] { return c.hasKeyboardFocus (true); });
}

/** Clicks the component until it keeps the keyboard focus. Without a window manager the X server's
    answer to a new window's first focus request comes late (hundreds of milliseconds on a loaded
    machine), and JUCE then hands the focus to the window itself (ComponentPeer::handleFocusGain),
    which would re-select a field's text between typed keys; so the window's focus is awaited
    first and each click is followed by a pause long enough for that answer. */
inline bool focusByClick (juce::Component& target)
{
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

/** A top-level window on the desktop holding one content component, and the events a user makes
    in it. Points are in the coordinates of the component they name. */
class PeerInput
{
public:
    explicit PeerInput (juce::Component& content, juce::Rectangle<int> bounds = { 30, 30, 400, 300 })
    {
        // The window itself takes the focus it gets on the desktop, so no child starts focused.
        window.setWantsKeyboardFocus (true);
        window.setBounds (bounds);
        content.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (content);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        pumpMessagesUntil ([this] { return window.getPeer() != nullptr && window.isShowing(); }, 3000);
        // The X pointer inside the window: where focus reverts to the pointer's window it stays ours.
        juce::Desktop::setMousePosition (window.getScreenBounds().getCentre());
        // Without a window manager the X focus can only go to a window once it is mapped, so ask
        // again until it arrives, slowly enough that the server's focus events of one request
        // are all delivered before the next; late ones would move the focus mid-test.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            auto* p = window.getPeer();
            if (p != nullptr && p->isFocused())
                break;
            if (p != nullptr)
                p->grabFocus();
            pumpMessages (300);
        }
        pumpMessages (200);
    }

    ~PeerInput()
    {
        // A drag image still fading out (a drop a moment ago) has a window of its own; the
        // framework's shut-down closes the X connection before it deletes the desktop and so that
        // window. End it while the connection is open.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }
    juce::Component& getWindow() { return window; }

    void move (juce::Component& c, juce::Point<int> p) { sendMouse (c, p, {}); }
    void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
                int extraModifiers = 0)
    {
        pressAt (c, p, button, extraModifiers);
    }
    void drag (juce::Component& c, juce::Point<int> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        sendMouse (c, p, juce::ModifierKeys (button));
    }
    void release (juce::Component& c, juce::Point<int> p, int modifiers = 0) { sendMouse (c, p, juce::ModifierKeys (modifiers)); }

    void click (juce::Component& c, juce::Point<int> p) { clickAt (c, p); }
    void rightClick (juce::Component& c, juce::Point<int> p) { clickAt (c, p, juce::ModifierKeys::rightButtonModifier); }
    void doubleClick (juce::Component& c, juce::Point<int> p) { doubleClickAt (c, p); }
    void dragThrough (juce::Component& c, juce::Point<int> from, std::initializer_list<juce::Point<int>> points)
    {
        klangorn::test::dragThrough (c, from, points);
    }

    void key (const juce::KeyPress& k)
    {
        peer().handleKeyPress (k);
        pumpMessages (10);
    }
    void type (const juce::String& text) { typeKeys (window, text); }

    bool waitForFocus (juce::Component& c) { return klangorn::test::waitForFocus (c); }
    static bool settle (const std::function<void()>& action, const std::function<bool()>& holds)
    {
        return klangorn::test::settle (action, holds);
    }

    /** The time of the last event sent (and a step past it). */
    juce::int64 now() const { return nextEventTime (0); }

private:
    juce::Component window;
};
} // namespace klangorn::test
