#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A window of the X server that covers a component, for foreign code (a plug-in's editor) to
    open its own windows in. The window exists from construction on: unmapped below the root
    window until the component is in a top-level window, then inside that window's native window,
    placed over the component and shown while the component is showing. Whenever the component
    leaves its top-level window, is hidden, or the top-level window's native window is about to go
    (the framework replaces it, for one, to change its always-on-top state), the window goes back
    below the root first, so whatever the foreign code made in it lives on; deleting the component
    destroys the window and anything still inside it. The window takes no input itself: clicks and
    keys that no window inside takes go on to the top-level window. A window inside that takes the
    keyboard focus keeps it until the user clicks anywhere else in the top-level window, which
    gives the keyboard back to the top-level window. Message thread only. */
class VNativeChildWindow : public juce::Component
{
public:
    /** name: the window's name on the X server (its WM_NAME), which tools and tests see. */
    explicit VNativeChildWindow (const juce::String& name = {});
    ~VNativeChildWindow() override;

    /** The X window id (0 without an X display): the parent to hand to the foreign code. */
    unsigned long getWindowId() const noexcept { return window; }

    /** The size in device pixels of the first window inside this one, or empty without one. Asks
        the server, after every request of this program's connection has been handled. */
    juce::Rectangle<int> getChildWindowSize() const;

    /** Resizes the component so that the window covers that many device pixels. */
    void setSizeInPixels (int width, int height);
    /** Device pixels per unit of the component's coordinates (1 until it is in a window). */
    double getPixelScale() const;

private:
    class Follower;
    class Detacher;
    class FocusReturner;

    /** Puts the window into the top-level window while the component is showing there, over the
        component, and below the root otherwise. */
    void followComponent();
    /** Moves the window (unmapped) into the peer's native window, or below the root for none. */
    void reparent (juce::ComponentPeer* peer);
    /** Gives the keyboard focus to the top-level window when a window inside this one has it. */
    void takeKeyboardFocusBack();

    unsigned long window = 0;
    juce::ComponentPeer* currentPeer = nullptr;
    juce::Point<int> pixelSize;
    bool mapped = false;
    std::unique_ptr<Follower> follower;
    std::unique_ptr<FocusReturner> focusReturner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNativeChildWindow)
};
