#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VMainMenu;
class VMainView;
struct VUiContext;

/** The program's top-level window: the application name as title, the icon, the menu bar with the
    command keys, and the main view as content. It reopens at the main view's stored size, centred
    on the main display, switches between a normal window and full screen (kiosk mode: the
    maximise button, the menu's item, Escape to leave), and turns its close button into the
    application's quit request. Message thread only. */
class VMainWindow : public juce::DocumentWindow
{
public:
    VMainWindow (const juce::String& title, VUiContext& context);
    ~VMainWindow() override;

    static constexpr int minimumWidth = 960;
    static constexpr int minimumHeight = 680;
    static constexpr int maximumSize = 9999;
    static constexpr int titleBarHeight = 28;

    VMainView* getMainView() const;

    bool keyPressed (const juce::KeyPress&) override;
    /** Tab walks the controls of the window, never stopping at a component that holds others. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;
    void maximiseButtonPressed() override;

private:
    /** Resize limits, size and position within the main display's user area at the current
        display scale, centred there. */
    void fitToUserArea();

    VUiContext& context;
    std::unique_ptr<VMainMenu> menu;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    juce::Image iconImage;

    JUCE_DECLARE_NON_COPYABLE (VMainWindow)
};
