#include "VMainWindow.h"

#include <algorithm>

#include "app/VMainMenu.h"
#include "app/VMainView.h"
#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/preferences/VPreferenceView.h"

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr int fallbackWidth = 1000;
constexpr int fallbackHeight = 800;
constexpr const char* iconFileName = "256.png";

/** The framework's keyboard traversal with the components that hold controls (the main view, a
    scrolled panel) left out as stops: Tab goes from control to control. The window still passes
    its focus to the framework's default, the main view, where keys reach the commands. */
class ControlsTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getNextComponent (juce::Component* current) override
    {
        auto* next = juce::KeyboardFocusTraverser::getNextComponent (current);
        while (next != nullptr && holdsControls (*next))
            next = juce::KeyboardFocusTraverser::getNextComponent (next);
        return next;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        auto* previous = juce::KeyboardFocusTraverser::getPreviousComponent (current);
        while (previous != nullptr && holdsControls (*previous))
            previous = juce::KeyboardFocusTraverser::getPreviousComponent (previous);
        return previous;
    }

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        const auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
        return all.empty() ? nullptr : all.front();
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
        all.erase (std::remove_if (all.begin(), all.end(), [] (const juce::Component* c) { return holdsControls (*c); }), all.end());
        return all;
    }

private:
    static bool holdsControls (const juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (child->isVisible() && child->isEnabled() && (child->getWantsKeyboardFocus() || holdsControls (*child)))
                return true;
        return false;
    }
};
} // namespace

VMainWindow::VMainWindow (const juce::String& title, VUiContext& contextToUse)
    : DocumentWindow (title, juce::Colour (backgroundColour),
                      DocumentWindow::minimiseButton | DocumentWindow::maximiseButton | DocumentWindow::closeButton, true),
      context (contextToUse), menu (std::make_unique<VMainMenu> (contextToUse))
{
    // The program draws its own title bar with its icon buttons, so the window has them on any
    // desktop (a bare X server gives native windows no title bar at all).
    setUsingNativeTitleBar (false);
    setTitleBarTextCentred (false);
    setTitleBarHeight (titleBarHeight);

    iconImage = juce::ImageFileFormat::loadFrom (VLookAndFeel::getResourceFile (iconFileName));
    if (iconImage.isValid())
        setIcon (iconImage);

    if (! restoreWindowStateFromString (context.settings.getValue (VSettingKeys::mainWindowState)))
        centreWithSize (fallbackWidth, fallbackHeight);

    // The dialogs of the folders above the dialog factory that the main view's commands open.
    VPreferenceView::registerWithDialogFactory();

    // The window follows its content's size: the main view's stored or default size.
    setContentOwned (new VMainView (context), true);

    setResizable (true, false);
    fitToUserArea();

    // The menu bar takes its height from the window, not from the main view's size.
    const auto viewSize = getContentComponent()->getBounds();
    menu->attachToWindow (this);
    setContentComponentSize (viewSize.getWidth(), viewSize.getHeight());
    fitToUserArea();

    // The window itself never holds the keyboard focus: shown, it passes the focus to the main view,
    // from which Tab walks the controls. Kept by the window, Tab went nowhere.
    setWantsKeyboardFocus (false);
    setVisible (true);
    setAlwaysOnTop (true);
    setAlwaysOnTop (false);
}

VMainWindow::~VMainWindow()
{
    if (juce::Desktop::getInstance().getKioskModeComponent() == this)
        juce::Desktop::getInstance().setKioskModeComponent (nullptr);
    context.settings.setValue (VSettingKeys::mainWindowState, getWindowStateAsString());
    // The main view stores its own size as it goes, so it goes before the menu bar does.
    clearContentComponent();
    menu->attachToWindow (nullptr);
}

void VMainWindow::fitToUserArea()
{
    // The main display's user area in the program's coordinates, which the display scale divides.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int>();
    if (area.isEmpty())
    {
        setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
        centreWithSize (getWidth(), getHeight());
        return;
    }
    // On a screen smaller than the usual minimum (a small one at a large scale) the minimum gives
    // way: a window larger than the screen has its title bar and menus out of reach.
    setResizeLimits (juce::jmin (minimumWidth, area.getWidth()), juce::jmin (minimumHeight, area.getHeight()),
                     maximumSize, maximumSize);
    // A restored position is never kept: the window opens centred.
    setBounds (area.withSizeKeepingCentre (juce::jmin (getWidth(), area.getWidth()), juce::jmin (getHeight(), area.getHeight())));
}

std::unique_ptr<juce::ComponentTraverser> VMainWindow::createKeyboardFocusTraverser()
{
    return std::make_unique<ControlsTraverser>();
}

VMainView* VMainWindow::getMainView() const
{
    return dynamic_cast<VMainView*> (getContentComponent());
}

bool VMainWindow::keyPressed (const juce::KeyPress& key)
{
    // With no control focused (a closed dialog without a window manager may leave none) the
    // framework's Tab has nothing to move from: it starts at the first control, Shift+Tab at the
    // last.
    const auto modifiers = key.getModifiers().withoutFlags (juce::ModifierKeys::shiftModifier);
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! modifiers.isAnyModifierKeyDown())
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && (focused == this || isParentOf (focused)))
            return false;
        const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);
        if (controls.empty())
            return false;
        (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
        return true;
    }

    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || key.getModifiers().isAnyModifierKeyDown())
        return false;

    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() != nullptr)
    {
        desktop.setKioskModeComponent (nullptr);
        menu->menuItemsChanged();
    }
    return true;
}

void VMainWindow::maximiseButtonPressed()
{
    // Full screen, never an ordinary maximised window; the menu's item does the same.
    menu->commandManager.invokeDirectly (VCommandIds::fullScreen, false);
}

void VMainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

juce::BorderSize<int> VMainWindow::getBorderThickness()
{
    if ((isUsingNativeTitleBar() && (isOnDesktop() || ! isShowing()))
        || juce::Desktop::getInstance().getKioskModeComponent() == this)
        return {};
    return juce::BorderSize<int> (isResizable() && ! isFullScreen() ? 3 : 1);
}
