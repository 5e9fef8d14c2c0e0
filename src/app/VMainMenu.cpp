/*
 * Turns list positions into item numbers and back. Building a menu numbers a processor, plug-in or
 * recent file by its index in the factory's or engine's list plus the first number of its range; a
 * selection subtracts that number and reads the list again. The numbering therefore holds as long
 * as the list keeps its order between opening and picking, and skipped entries must still use up
 * their index. Command items take another path: the watched command manager supplies and invokes
 * them. A window gets the bar and the command keys together in attachToWindow.
 */
#include "VMainMenu.h"

#include <algorithm>
#include <vector>

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "plugins/VVstPluginFormat.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VProcessorOpener.h"

namespace
{
constexpr const char* pluginFormatName = "VST";

// Finds the entry by identifier string, since the plug-in tree holds copies and an address would
// match nothing; -1 when it is not in the list. With duplicates the first position counts.
int indexOfPlugin (const juce::Array<juce::PluginDescription>& types, const juce::PluginDescription& plugin)
{
    const auto key = plugin.createIdentifierString();
    for (int i = 0; i < types.size(); ++i)
        if (types.getReference (i).createIdentifierString() == key)
            return i;
    return -1;
}
} // namespace

VMainMenu::VMainMenu (VUiContext& context)
    : engine (context.engine), commands (context.commands), commandManager (commands.commandManager),
      processorFactory (context.processorFactory), fileOpener (context.fileOpener), processorOpener (context.processorOpener)
{
    setApplicationCommandManagerToWatch (&commandManager);
    commands.setMenuBar (this);
}

VMainMenu::~VMainMenu()
{
    // Another menu may have taken over as the menu bar since, and its registration must stay.
    if (commands.getMenuBar() == this)
        commands.setMenuBar (nullptr);
    setApplicationCommandManagerToWatch (nullptr);
}

void VMainMenu::addProcessorItems (juce::PopupMenu& menu, bool enableAlways)
{
    const bool enabled = enableAlways || engine.getCurrentFile() != nullptr;
    const auto& identifiers = processorFactory.getOfferedIdentifiers();
    for (int i = 0; i < identifiers.size(); ++i)
    {
        using Place = VAudioProcessorFactory::MenuPlace;
        // Skipped identifiers still advance i, which is the item's offset: if index 3 is not an
        // item, index 4 still becomes processorFirst + 4 and getProcessorForMenuId finds it by
        // subtracting.
        const auto place = VAudioProcessorFactory::getMenuPlace (identifiers[i]);
        if (place != Place::item && place != Place::itemStartingGroup)
            continue;
        if (place == Place::itemStartingGroup)
            menu.addSeparator();
        menu.addItem (processorFirst + i, TRANS (VAudioProcessorFactory::getLongNameFor (identifiers[i])), enabled, false);
    }
    menu.addSeparator();

    // Items are numbered by their place in the whole list; only usable plug-ins are offered.
    const auto types = processorFactory.getKnownPlugins().getTypes();
    // The tree is built from the usable entries, while types stays complete, because
    // addPluginFolder needs positions in the complete list.
    juce::Array<juce::PluginDescription> offered;
    for (const auto& type : types)
        if (processorFactory.findAvailablePlugin (type) != nullptr)
            offered.add (type);
    juce::PopupMenu plugins;
    if (auto tree = juce::KnownPluginList::createTree (offered, juce::KnownPluginList::sortByManufacturer))
        addPluginFolder (plugins, *tree, types, enabled);
    // An empty sub-menu is shown disabled.
    menu.addSubMenu (TRANS ("VST"), plugins, plugins.getNumItems() > 0);
}

void VMainMenu::addPluginFolder (juce::PopupMenu& menu, const juce::KnownPluginList::PluginTree& folder,
                                 const juce::Array<juce::PluginDescription>& types, bool enabled)
{
    for (auto* sub : folder.subFolders)
    {
        juce::PopupMenu subMenu;
        addPluginFolder (subMenu, *sub, types, enabled);
        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (sub->folder, subMenu);
    }

    // Whole names, where a plug-in cut its own (VVstPluginFormat::getDisplayName), in their order.
    std::vector<std::pair<juce::String, const juce::PluginDescription*>> entries;
    for (const auto& plugin : folder.plugins)
        entries.emplace_back (VVstPluginFormat::getDisplayName (plugin), &plugin);
    // Natural order puts "Comp 2" before "Comp 10"; equal names keep the tree's order.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const auto& a, const auto& b) { return a.first.compareNatural (b.first) < 0; });

    for (const auto& [name, plugin] : entries)
    {
        if (plugin->pluginFormatName != pluginFormatName || plugin->isInstrument)
            continue;
        // The number comes from types, not from the sorted order: the entry at position 7 becomes
        // pluginFirst + 7 wherever it is shown.
        const auto index = indexOfPlugin (types, *plugin);
        if (index < 0)
            continue;

        // Compares with name, not the growing text, and looks at the folder's other entries even
        // if they were skipped above; the suffix is added once however many share the name.
        auto text = name;
        for (const auto& [otherName, other] : entries)
            if (other != plugin && otherName == name)
            {
                text << " (" << plugin->pluginFormatName << ")";
                break;
            }
        menu.addItem (pluginFirst + index, text, enabled, false);
    }
}

//==============================================================================
juce::String VMainMenu::getProcessorForMenuId (int menuItemID, std::unique_ptr<juce::PluginDescription>& description) const
{
    if (menuItemID >= processorFirst && menuItemID <= processorLast)
        return processorFactory.getOfferedIdentifiers()[menuItemID - processorFirst];

    // The plug-in range has no upper end, so the other ranges must lie below pluginFirst.
    if (menuItemID >= pluginFirst)
    {
        const auto types = processorFactory.getKnownPlugins().getTypes();
        const auto index = menuItemID - pluginFirst;
        // The list may have become shorter since the menu was built: with 5 entries, offsets 0 to
        // 4 pass, and 5 gives a null description and an empty identifier.
        if (! juce::isPositiveAndBelow (index, types.size()))
        {
            description.reset();
            return {};
        }
        description = std::make_unique<juce::PluginDescription> (types.getReference (index));
        return VAudioProcessorFactory::getExternalIdentifier (description->name);
    }
    return {};
}

void VMainMenu::openProcessorForMenuId (int menuItemID)
{
    std::unique_ptr<juce::PluginDescription> description;
    const auto identifier = getProcessorForMenuId (menuItemID, description);
    if (identifier.isEmpty())
        return;
    if (menuItemID < pluginFirst)
        processorOpener.open (identifier);
    else if (description != nullptr)
        processorOpener.open (*description);
}

//==============================================================================
void VMainMenu::attachToWindow (juce::DocumentWindow* window)
{
    // Leaves the former window first, also when window is null. The pointer becomes null by itself
    // when the window is deleted, so a deleted window is not touched.
    if (mainWindow != nullptr && mainWindow != window)
    {
        mainWindow->setMenuBar (nullptr);
        mainWindow->removeKeyListener (commandManager.getKeyMappings());
    }

    // The same window again changes nothing, so neither the bar nor the key listener is set twice;
    // for null the detaching was done above.
    if (window == nullptr || window == mainWindow.getComponent())
    {
        mainWindow = window;
        return;
    }

    mainWindow = window;
    window->setMenuBar (this, menuBarHeight);
    window->addKeyListener (commandManager.getKeyMappings());
}

juce::StringArray VMainMenu::getMenuBarNames()
{
    return { TRANS ("File"), TRANS ("Edit"), TRANS ("View"), TRANS ("Transport"), TRANS ("Processor"), TRANS ("Help") };
}

void VMainMenu::addRecentFileItems (juce::PopupMenu& menu)
{
    // Must come before the list is read: removing entries shifts the positions that
    // menuItemSelected will look up.
    engine.removeMissingRecentFiles();
    const auto recent = engine.getRecentFiles();
    // A file that vanished in between gets no item but keeps its position, so the next one's
    // number still fits the list; entries past recentFileLast are left out.
    for (int i = 0; i < recent.size() && recentFileFirst + i <= recentFileLast; ++i)
    {
        const juce::File file (recent[i]);
        if (file.existsAsFile())
            menu.addItem (recentFileFirst + i, file.getFileName());
    }
}

juce::PopupMenu VMainMenu::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    auto* cm = &commandManager;

    // Menus are recognised by the translated name, so each literal here must match the one in
    // getMenuBarNames; an unknown name gets no items.
    if (menuName == TRANS ("File"))
    {
        juce::PopupMenu recent;
        addRecentFileItems (recent);
        menu.addCommandItem (cm, VCommandIds::newFile);
        menu.addCommandItem (cm, VCommandIds::open);
        menu.addSubMenu (TRANS ("Open Recent"), recent, recent.getNumItems() > 0);
        menu.addCommandItem (cm, VCommandIds::importRawData);
        menu.addCommandItem (cm, VCommandIds::save);
        menu.addCommandItem (cm, VCommandIds::exportFile);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::batch);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::preferences);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::exitProgram);
    }
    else if (menuName == TRANS ("Edit"))
    {
        commands.addEditItems (menu);
    }
    else if (menuName == TRANS ("View"))
    {
        menu.addCommandItem (cm, VCommandIds::zoomIn);
        menu.addCommandItem (cm, VCommandIds::zoomOut);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::followTurnPage);
        menu.addCommandItem (cm, VCommandIds::followScroll);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::toggleSpectrogram);
        commands.addSpectralResolutionItems (menu);
        menu.addSeparator();
        juce::PopupMenu timeUnits, amplitudeUnits;
        commands.addTimeUnitItems (timeUnits);
        commands.addAmplitudeUnitItems (amplitudeUnits);
        menu.addSubMenu (TRANS ("Time Unit"), timeUnits);
        menu.addSubMenu (TRANS ("Amplitude Unit"), amplitudeUnits);
        menu.addSeparator();
        menu.addCommandItem (cm, VCommandIds::fullScreen);
    }
    else if (menuName == TRANS ("Transport"))
    {
        addCommandsOfCategory (menu, VCommandIds::Category::transport);
    }
    else if (menuName == TRANS ("Processor"))
    {
        addCommandsOfCategory (menu, VCommandIds::Category::process);
        menu.addSeparator();
        addProcessorItems (menu, false);
    }
    else if (menuName == TRANS ("Help"))
    {
        addCommandsOfCategory (menu, VCommandIds::Category::help);
    }
    VMenuCommands::describeShortcuts (menu);
    return menu;
}

// The manager knows a category by the translated name VMainCommands::getCommandInfo gave it, so
// the key must be translated here too.
void VMainMenu::addCommandsOfCategory (juce::PopupMenu& menu, const char* category)
{
    // In the command table's order, which is the order the commands were registered in.
    for (auto id : commandManager.getCommandsInCategory (TRANS (category)))
        menu.addCommandItem (&commandManager, id);
}

void VMainMenu::menuItemSelected (int menuItemID, int)
{
    if ((menuItemID >= processorFirst && menuItemID <= processorLast) || menuItemID >= pluginFirst)
    {
        openProcessorForMenuId (menuItemID);
    }
    else if (menuItemID >= recentFileFirst && menuItemID <= recentFileLast)
    {
        // Reads the list as addRecentFileItems left it, without removing missing files again,
        // which would shift the positions.
        const auto path = engine.getRecentFiles()[menuItemID - recentFileFirst];
        if (path.isNotEmpty())
            fileOpener.open (VOpenPaths::picked (path), VOpenRule::currentUnchanged);
    }
}
