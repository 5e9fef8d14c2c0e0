#pragma once

#include "processors/core/VAudioProcessor.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioProcessorFactory;
class VFileOpener;
class VProcessorOpener;

/** The model behind the main window's menu bar. It builds the six bar menus afresh each time one
    opens, with the command items of the command manager it watches, and acts on the items that are
    not commands: processors and plug-ins and recent files. The command manager and the items the
    views' context menus share with the bar (edit, units, the spectrogram's resolution) are the
    context's VMenuCommands' (which the application owns). The main window owns it. Message thread
    only. */
class VMainMenu : public VMenuItemIds,
                  public juce::MenuBarModel
{
public:
    /** Becomes the menu bar of the context's commands and watches their command manager. */
    explicit VMainMenu (VUiContext& context);
    ~VMainMenu() override;

    //==============================================================================
    /** The built-in processors the factory offers as items, in its groups, then the "VST"
        sub-menu of the usable plug-ins (VAudioProcessorFactory::findAvailablePlugin); enabled
        when enableAlways is set or the engine has a current file. */
    void addProcessorItems (juce::PopupMenu&, bool enableAlways);

    /** The processor identifier of a processor or plug-in item, or empty. For a plug-in item
        description receives its entry (null when the entry is gone); other ids leave it alone. */
    juce::String getProcessorForMenuId (int menuItemID, std::unique_ptr<juce::PluginDescription>& description) const;
    /** Opens the processor of a processor or plug-in item through the processor opener; nothing
        for other identifiers or entries that do not exist. A batch job's window opens from the job
        itself (VBatchView), never from the position it was picked at. */
    void openProcessorForMenuId (int menuItemID);

    //==============================================================================
    /** Remembers the main window, becomes its menu bar and adds the command keys to it. Null
        detaches (the main window does so when it goes). */
    void attachToWindow (juce::DocumentWindow* mainWindow);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    /** Opens a processor, a plug-in or a recent file; other identifiers are ignored (commands are
        invoked by the menu itself). */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    VAudioEngine& engine;
    VMenuCommands& commands;
    juce::ApplicationCommandManager& commandManager;
    VAudioProcessorFactory& processorFactory;
    VFileOpener& fileOpener;
    VProcessorOpener& processorOpener;

private:

    void addRecentFileItems (juce::PopupMenu&);
    /** The commands of a category (VCommandIds::Category), where a menu's order is the table's;
        File, Edit and View mix categories or hold other items between the commands, so they are
        listed by hand. */
    void addCommandsOfCategory (juce::PopupMenu&, const char* category);
    void addPluginFolder (juce::PopupMenu&, const juce::KnownPluginList::PluginTree&,
                          const juce::Array<juce::PluginDescription>& types, bool enabled);

    juce::Component::SafePointer<juce::DocumentWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (VMainMenu)
};
