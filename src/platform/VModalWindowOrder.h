#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the native windows of the modal components in the order they were shown, the one shown
    last on top, above every other window of the program. JUCE 7.0.5 stacks them the wrong way
    round on X11 whenever it brings them to the front (ModalComponentManager::
    bringModalComponentsToFront: when one ends, when a window they block is clicked, or when such a
    window gets the keyboard focus): it brings the top one to the front and then asks each lower
    one to go behind the one above, and XWindowSystem::toBehind puts the window passed in under the
    one asked, so each ends above the one it was shown from. The top one hears broughtToFront
    before those lower ones are moved: a restack from there is undone by the framework's next
    lines, so it is posted. Message thread only. */
namespace VModalWindowOrder
{
/** Stacks the modal windows in their order now. Where no window manager raises it, the uppermost
    is raised first and the others follow it down. */
void restack();

/** Stacks them on a later message, after whatever the framework does in the call that asked;
    requests made before that message are answered by it. */
void restackSoon();

/** A modal window (a box, a file chooser, a window of its own over a dialog) that puts the modal
    windows back in order each time the framework has brought them to the front the wrong way
    round, and when it goes (hidden or deleted), for the modal windows it leaves. */
template <typename Window>
class KeptInOrder : public Window
{
public:
    using Window::Window;

    ~KeptInOrder() override { restackSoon(); }

    void inputAttemptWhenModal() override
    {
        Window::inputAttemptWhenModal();
        restackSoon();
    }

    void broughtToFront() override
    {
        Window::broughtToFront();
        restackSoon();
    }

    void visibilityChanged() override
    {
        Window::visibilityChanged();
        if (! this->isVisible())
            restackSoon();
    }
};
} // namespace VModalWindowOrder
