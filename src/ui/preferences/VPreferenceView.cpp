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

VPreferenceView::VPreferenceView (VDialogResultListener* listener, VUiContext& context)
    : VDialogView (listener), commandKeys (context.commands.commandManager)
{
    // The OK and Cancel buttons of the base are never laid out: they keep a zero size.
    tabs.setOutline (0);

    auto* factory = &context.processorFactory;
    knownPluginList = &factory->getKnownPlugins();
    auto* pluginSettings = VPluginListSettings::getInstance();
    const auto crashList = pluginSettings->getFile().getSiblingFile (VPluginScanProtocol::crashListFileName);

    const juce::Colour colour (tabColour);
    tabs.addTab (TRANS ("General"), colour, new VSettingsView (context.settings), true);
    tabs.addTab (TRANS ("Audio"), colour, new VAudioDeviceSetupView (context.engine), true);
    tabs.addTab (TRANS ("Plug-ins"), colour,
                 new VPluginListView (factory->getFormatManager(), *knownPluginList, crashList, pluginSettings), true);

    addAndMakeVisible (tabs);
    setSize (width, height);
    // Space, undo and redo reach the main window's commands while a page has the focus.
    addKeyListener (&commandKeys);
}

VPreferenceView::~VPreferenceView()
{
    removeKeyListener (&commandKeys);
    tabs.clearTabs();
}

void VPreferenceView::registerWithDialogFactory()
{
    VDialogFactory::registerPanel (VDialogIds::preferences, [] (VUiContext& context, VDialogResultListener* listener)
    {
        return std::unique_ptr<juce::Component> (std::make_unique<VPreferenceView> (listener, context));
    });
}

void VPreferenceView::resized()
{
    tabs.setBounds (getLocalBounds());
}
