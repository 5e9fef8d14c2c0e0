/*
 * Puts the three preference pages into tabs, hands each the part of the shared context it works
 * on, and leaves the panel and the pages themselves out of the Tab order. The constructor takes
 * the format manager and the known plug-in list from the context's processor factory, so the
 * plug-in page works on the factory's own list. The dialog factory builds the panel through the
 * function registered near the end.
 */
#include "ui/preferences/VPreferenceView.h"

#include "document/engine/VAudioEngine.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/preferences/VAudioDeviceSetupView.h"
#include "ui/preferences/VPluginListView.h"
#include "ui/preferences/VSettingsView.h"

namespace
{
/** The framework's keyboard traversal with some components left out as stops. */
class ControlsOnlyTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit ControlsOnlyTraverser (std::function<bool (const juce::Component*)> isContainer) : skips (std::move (isContainer)) {}

    // Asks the base again from each skipped component until one is kept or the base returns null.
    // With the order panel, page, slider, a step from the panel passes the page and lands on the
    // slider.
    juce::Component* getNextComponent (juce::Component* current) override
    {
        auto* next = juce::KeyboardFocusTraverser::getNextComponent (current);
        while (next != nullptr && skips (next))
            next = juce::KeyboardFocusTraverser::getNextComponent (next);
        return next;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        auto* previous = juce::KeyboardFocusTraverser::getPreviousComponent (current);
        while (previous != nullptr && skips (previous))
            previous = juce::KeyboardFocusTraverser::getPreviousComponent (previous);
        return previous;
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
        all.erase (std::remove_if (all.begin(), all.end(), [this] (const juce::Component* c) { return skips (c); }), all.end());
        return all;
    }

private:
    std::function<bool (const juce::Component*)> skips;
};
} // namespace

VPreferenceView::VPreferenceView (VDialogResultListener* listener, VUiContext& context)
    : VDialogView (listener), commandKeys (context.commands.commandManager)
{
    // The OK and Cancel buttons of the base are never laid out: they keep a zero size, and Tab
    // passes them by (Return still runs the OK handling).
    getOkButton().setWantsKeyboardFocus (false);
    getCancelButton().setWantsKeyboardFocus (false);
    tabs.setOutline (0);

    auto* factory = &context.processorFactory;
    knownPluginList = &factory->getKnownPlugins();
    auto* pluginSettings = VPluginListSettings::getInstance();
    const auto crashList = pluginSettings->getFile().getSiblingFile (VPluginScanProtocol::crashListFileName);

    const juce::Colour colour (tabColour);
    // The final true gives the page to the tabs, which then delete it.
    tabs.addTab (TRANS ("General"), colour, new VSettingsView (context.settings), true);
    tabs.addTab (TRANS ("Audio"), colour, new VAudioDeviceSetupView (context.engine), true);
    tabs.addTab (TRANS ("Plug-ins"), colour,
                 new VPluginListView (factory->getFormatManager(), *knownPluginList, crashList, pluginSettings), true);

    addAndMakeVisible (tabs);
    // Runs resized(), which sizes the tabs, so it comes after the pages are in.
    setSize (width, height);
    // Space, undo and redo reach the main window's commands while a page has the focus.
    addKeyListener (&commandKeys);
}

VPreferenceView::~VPreferenceView()
{
    // The listener is a member and is destroyed before the component base, which would otherwise
    // still hold its pointer. Clearing the tabs deletes the pages while the panel's other members
    // still exist.
    removeKeyListener (&commandKeys);
    tabs.clearTabs();
}

std::unique_ptr<juce::ComponentTraverser> VPreferenceView::createKeyboardFocusTraverser()
{
    // The function compares pointers only, so the controls inside a page remain stops, and it
    // covers the pages of all tabs, not just the visible one. It holds this panel's raw pointer,
    // so the traverser must not outlive the panel.
    return std::make_unique<ControlsOnlyTraverser> ([this] (const juce::Component* c)
    {
        if (c == this)
            return true;
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (c == tabs.getTabContentComponent (i))
                return true;
        return false;
    });
}

void VPreferenceView::registerWithDialogFactory()
{
    // Only stores the builder: a view is made when the factory calls it, with that call's context
    // and listener.
    VDialogFactory::registerPanel (VDialogIds::preferences, [] (VUiContext& context, VDialogResultListener* listener)
    {
        return std::unique_ptr<juce::Component> (std::make_unique<VPreferenceView> (listener, context));
    });
}

void VPreferenceView::resized()
{
    tabs.setBounds (getLocalBounds());
}
