#pragma once

#include "processors/core/VAudioProcessor.h"
#include "ui/commands/VUiContext.h"
#include "ui/controls/VCommandKeyListener.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VAudioProcessorView;
class VProcessorBatchJob;

/** The floating window of one processor: its content is the frame view (presets, the editor,
    "Close" and "Apply"). Return applies (in batch mode: stores the state in the job), Escape
    closes, and Space, Ctrl+Z and Ctrl+Shift+Z reach the main window's commands. Every way of
    closing ends in closeButtonPressed, which hides the window and calls onClose; whoever made the
    window (the main view's floating windows) owns it and deletes it later, never inside that call.
    Message thread. */
class VAudioProcessorWindow : public juce::DocumentWindow
{
public:
    /** owner: the window kept directly behind this one (the main window), which does not own it;
        may be null. Apply works on the context's engine; the keys reach its commands. */
    VAudioProcessorWindow (const juce::String& title, juce::Colour background, VAudioProcessor::Ptr processor,
                           juce::Component* owner, VProcessorBatchJob* batchJob, VUiContext& context);
    ~VAudioProcessorWindow() override;

    static constexpr juce::uint32 titleTextColour = VPalette::titleText;
    static constexpr int titleBarHeight = 24;

    /** Applies the processor to the current file and closes the window; nothing without a ready
        current file. */
    void applyProcessor();
    /** Closes the window when it is visible. */
    void closeWindow();

    /** Called when the window closes; whoever owns the window lets it go after the call has
        returned. */
    std::function<void()> onClose;

    VAudioProcessor* getProcessor() const noexcept { return processor.get(); }
    VAudioProcessorView* getProcessorView() const;

    /** The display's scale for a built-in editor; a plug-in's editor is drawn at its own size. */
    float getDesktopScaleFactor() const override;
    bool keyPressed (const juce::KeyPress&) override;
    void broughtToFront() override;
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;

private:
    /** Keeps the frame within the main display's user area: a larger built-in editor scrolls. */
    void fitToDisplay();

    VAudioProcessor::Ptr processor;
    VAudioEngine& engine;
    VCommandKeyListener keyListener;
    juce::Component::SafePointer<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioProcessorWindow)
};
