#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "VNativeChildWindow.h"

#include <cmath>

namespace
{
/** The framework's connection; created when asked for, as the window is made (never again
    while the framework shuts down). */
::Display* getDisplay (bool openIfNeeded = false)
{
    auto* windowSystem = openIfNeeded ? juce::XWindowSystem::getInstance() : juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Window getRootWindow (::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    return x->xRootWindow (display, x->xDefaultScreen (display));
}
} // namespace

//==============================================================================
/** Follows the component's place in its top-level window, its showing and its top-level window. */
class VNativeChildWindow::Follower : public juce::ComponentMovementWatcher
{
public:
    explicit Follower (VNativeChildWindow& ownerToUse) : juce::ComponentMovementWatcher (&ownerToUse), owner (ownerToUse) {}

    void componentMovedOrResized (bool, bool) override { owner.followComponent(); }
    void componentPeerChanged() override { owner.followComponent(); }
    void componentVisibilityChanged() override { owner.followComponent(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    VNativeChildWindow& owner;
};

//==============================================================================
/** The framework tells a component's cached image to let go of its resources before it deletes
    the native window of the component's top-level window (and when the component or one of its
    parents is hidden or taken out of its parent): the only notice that comes before that native
    window, and with it every window inside, is destroyed. The X window covers the component, so
    the image itself draws only the window's own background. */
class VNativeChildWindow::Detacher : public juce::CachedComponentImage
{
public:
    explicit Detacher (VNativeChildWindow& ownerToUse) : owner (ownerToUse) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override { owner.reparent (nullptr); }

private:
    VNativeChildWindow& owner;
};

//==============================================================================
/** The framework gives the keyboard focus to its window on a click only when the X focus is not
    already in it, and a window inside ours counts as in it: a click on any other component of
    the top-level window takes the focus back here. */
class VNativeChildWindow::FocusReturner : public juce::MouseListener
{
public:
    explicit FocusReturner (VNativeChildWindow& ownerToUse) : owner (ownerToUse)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }
    ~FocusReturner() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (owner.currentPeer != nullptr && e.eventComponent != nullptr && e.eventComponent->getPeer() == owner.currentPeer)
            owner.takeKeyboardFocusBack();
    }

private:
    VNativeChildWindow& owner;
};

//==============================================================================
VNativeChildWindow::VNativeChildWindow (const juce::String& name)
{
    setOpaque (true);
    // Owned by the component from here on.
    setCachedComponentImage (new Detacher (*this));
    if (auto* display = getDisplay (true))
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x = juce::X11Symbols::getInstance();

        // Below the root and unmapped until the component is in a window; no events of its own,
        // so input that no window inside takes reaches the top-level window.
        XSetWindowAttributes attributes {};
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        attributes.override_redirect = True;
        attributes.event_mask = NoEventMask;
        window = x->xCreateWindow (display, getRootWindow (display), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask,
                                   &attributes);
        if (window != 0 && name.isNotEmpty())
        {
            const auto utf8 = name.toStdString();
            x->xChangeProperty (display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*> (utf8.data()), (int) utf8.size());
        }
        x->xFlush (display);
    }
    follower = std::make_unique<Follower> (*this);
    focusReturner = std::make_unique<FocusReturner> (*this);
}

VNativeChildWindow::~VNativeChildWindow()
{
    focusReturner.reset();
    follower.reset();
    setCachedComponentImage (nullptr);
    if (window == 0)
        return;

    if (auto* display = getDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x = juce::X11Symbols::getInstance();
        x->xDestroyWindow (display, window);
        x->xSync (display, False);
    }
}

juce::Rectangle<int> VNativeChildWindow::getChildWindowSize() const
{
    auto* display = getDisplay();
    if (window == 0 || display == nullptr)
        return {};

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSync (display, False);

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    juce::Rectangle<int> size;
    if (x->xQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
    {
        XWindowAttributes attributes {};
        if (x->xGetWindowAttributes (display, children[0], &attributes) != 0)
            size = { attributes.width, attributes.height };
    }
    if (children != nullptr)
        x->xFree (children);
    return size;
}

double VNativeChildWindow::getPixelScale() const
{
    if (auto* peer = getPeer())
        return peer->getPlatformScaleFactor() * (double) peer->getComponent().getDesktopScaleFactor();
    return 1.0;
}

void VNativeChildWindow::setSizeInPixels (int width, int height)
{
    pixelSize = { juce::jmax (1, width), juce::jmax (1, height) };
    const auto scale = getPixelScale();
    setSize ((int) std::ceil (pixelSize.x / scale), (int) std::ceil (pixelSize.y / scale));
}

void VNativeChildWindow::reparent (juce::ComponentPeer* peer)
{
    auto* display = getDisplay();
    if (window == 0 || display == nullptr || peer == currentPeer)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    if (mapped)
    {
        x->xUnmapWindow (display, window);
        mapped = false;
    }
    const auto parent = peer != nullptr ? (::Window) peer->getNativeHandle() : getRootWindow (display);
    x->xReparentWindow (display, window, parent, 0, 0);
    x->xFlush (display);
    currentPeer = peer;
}

void VNativeChildWindow::followComponent()
{
    auto* display = getDisplay();
    if (window == 0 || display == nullptr)
        return;

    auto* peer = isShowing() ? getPeer() : nullptr;
    if (peer != currentPeer)
    {
        reparent (peer);
        // The pixel size is kept: in a window of another scale the component's size changes.
        if (peer != nullptr && pixelSize.x > 0 && getPixelScale() != 1.0)
            setSizeInPixels (pixelSize.x, pixelSize.y);
    }
    if (peer == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    const auto area = peer->getComponent().getLocalArea (this, getLocalBounds()).toDouble() * getPixelScale();
    const auto pixels = area.getSmallestIntegerContainer();
    x->xMoveResizeWindow (display, window, pixels.getX(), pixels.getY(), (unsigned int) juce::jmax (1, pixels.getWidth()),
                          (unsigned int) juce::jmax (1, pixels.getHeight()));
    if (! mapped)
    {
        x->xMapWindow (display, window);
        mapped = true;
    }
    x->xFlush (display);
}

void VNativeChildWindow::takeKeyboardFocusBack()
{
    auto* display = getDisplay();
    if (window == 0 || display == nullptr || currentPeer == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    ::Window focus = 0;
    int revertTo = 0;
    x->xGetInputFocus (display, &focus, &revertTo);

    // Up from the focused window: is it this window or inside it?
    const auto root = getRootWindow (display);
    for (auto current = focus; current != 0 && current != PointerRoot && current != root;)
    {
        if (current == window)
        {
            x->xSetInputFocus (display, (::Window) currentPeer->getNativeHandle(), RevertToParent, CurrentTime);
            x->xFlush (display);
            return;
        }
        ::Window rootOfTree = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, current, &rootOfTree, &parent, &children, &count) == 0)
            return;
        if (children != nullptr)
            x->xFree (children);
        current = parent;
    }
}
