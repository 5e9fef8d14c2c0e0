#pragma once

#include "ui/controls/VCommandKeyListener.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The floating "Batch" window. Space, Ctrl+Z and Ctrl+Shift+Z reach the main window's commands
    while it has the focus; it keeps the owner window it is given (the main window) directly behind
    itself and refuses to close while its batch runs. Closing hides it and calls onClose; whoever
    made it (the main view's floating windows) owns it and deletes it (its view, the batch engine
    and the jobs) later, never inside that call. */
class VBatchWindow : public juce::DocumentWindow
{
public:
    /** The keys invoke their commands through commandManager. */
    VBatchWindow (const juce::String& title, juce::Colour background, juce::Component* owner,
                  juce::ApplicationCommandManager& commandManager);
    ~VBatchWindow() override;

    void closeButtonPressed() override;
    void broughtToFront() override;

    /** Called when the window closes; whoever owns the window lets it go after the call has
        returned. */
    std::function<void()> onClose;

    /** The main view's identifier of this window among its floating windows. */
    static constexpr const char* componentId = "com.quellmooraudio.dialog.batch";
    static constexpr juce::uint32 backgroundColour = VPalette::windowBackground;
    static constexpr juce::uint32 titleTextColour = VPalette::titleText;
    static constexpr int titleBarHeight = 24;

private:
    VCommandKeyListener keyListener;
    juce::Component::SafePointer<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBatchWindow)
};
