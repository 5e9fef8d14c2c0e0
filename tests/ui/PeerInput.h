// Real input for the interface tests: mouse and key events through a window's peer, which take
// JUCE's whole input path (hit testing, focus, double-click detection, mouse listeners).
#pragma once

#include "UiTestSupport.h"

namespace klangorn::test
{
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
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }
    juce::Component& getWindow() { return window; }

    void move (juce::Component& c, juce::Point<int> p) { send (c, p, {}); }
    void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
                int extraModifiers = 0)
    {
        // Clicks are a second apart unless the test asks for a double click, so none is taken
        // for a double click by accident.
        clock += pressGapMs;
        send (c, p, juce::ModifierKeys (button | extraModifiers));
    }
    void drag (juce::Component& c, juce::Point<int> p, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        send (c, p, juce::ModifierKeys (button));
    }
    void release (juce::Component& c, juce::Point<int> p, int modifiers = 0) { send (c, p, juce::ModifierKeys (modifiers)); }

    void click (juce::Component& c, juce::Point<int> p)
    {
        move (c, p);
        press (c, p);
        release (c, p);
        pumpMessages (20);
    }

    void rightClick (juce::Component& c, juce::Point<int> p)
    {
        move (c, p);
        press (c, p, juce::ModifierKeys::rightButtonModifier);
        release (c, p);
        pumpMessages (20);
    }

    /** Two clicks within the double-click time. */
    void doubleClick (juce::Component& c, juce::Point<int> p)
    {
        move (c, p);
        press (c, p);
        release (c, p);
        clock += 10 - pressGapMs;
        press (c, p);
        release (c, p);
        pumpMessages (20);
    }

    /** Press, move in steps to each point, release at the last one. */
    void dragThrough (juce::Component& c, juce::Point<int> from, std::initializer_list<juce::Point<int>> points)
    {
        move (c, from);
        press (c, from);
        auto last = from;
        for (auto p : points)
        {
            drag (c, p);
            last = p;
        }
        release (c, last);
        pumpMessages (20);
    }

    void key (const juce::KeyPress& k)
    {
        peer().handleKeyPress (k);
        pumpMessages (10);
    }

    void type (const juce::String& text)
    {
        // Keys go in one after the other, without delivering messages in between.
        for (auto ch : text)
            peer().handleKeyPress (juce::KeyPress ((int) ch, juce::ModifierKeys(), ch));
        pumpMessages (10);
    }

    /** Gives the component the keyboard focus and waits until it holds it. On a bare X server a
        late focus-out and focus-in of the window (answers to earlier focus requests) can take the
        focus back to the window for a moment, so the grab is repeated until it holds. */
    bool waitForFocus (juce::Component& c)
    {
        return settle ([&c] { c.grabKeyboardFocus(); }, [&c] { return c.hasKeyboardFocus (true); });
    }

    /** Does something that should leave a condition holding, again while a late X focus event
        undid it, until the condition still holds a moment later. */
    static bool settle (const std::function<void()>& action, const std::function<bool()>& holds)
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

    juce::int64 now() const { return clock; }

private:
    void send (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods)
    {
        clock += 5;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                 window.getLocalPoint (&c, p).toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 clock);
    }

    static constexpr juce::int64 pressGapMs = 2000;
    juce::Component window;
    // One clock for every window of the process: the mouse source remembers earlier clicks, and a
    // click stamped before them would count as a double click.
    static inline juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace klangorn::test
