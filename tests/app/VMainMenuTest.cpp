// The menu model's item builders and non-command identifiers, walked headless with the
// framework's item iterator, and the Files panel's two drop operations.
#include "TestProcessorFactory.h"
#include "../plugins/PluginTestSupport.h"
#include "EditTestHelpers.h"
#include "KlangornTestSupport.h"
#include "ShellTestSupport.h"

#include "app/VMainMenu.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"
#include "document/settings/VSettings.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

#include <functional>
#include <memory>

using namespace klangorn::test;

namespace
{
// Builds the program's menus without showing them, checks the ids, texts and enabled states of
// their items, then hands chosen ids back to the menu model to see what they resolve to or open.
// The helpers flatten a juce::PopupMenu into plain values that tests compare with ids written out
// by hand or worked out from a plug-in's position in the factory's known list. That list, the
// audio engine, the settings and the processor opener are reached through program-wide accessors,
// so a test sets them up before it builds a menu and takes its own window host away again before
// that host dies.
struct Item
{
    int id = 0;
    juce::String text;
    bool enabled = false, ticked = false, separator = false;
    // Points into the menu that was walked, which owns it. An Item may be copied freely but must
    // not be followed once that menu is gone; null for an entry that opens no sub-menu.
    juce::PopupMenu* subMenu = nullptr;
};

/** The top level of a menu, separators included. */
juce::Array<Item> itemsOf (const juce::PopupMenu& menu)
{
    juce::Array<Item> items;
    // The iterator is made without its recursive flag, so it steps over the entries of sub-menus;
    // callers descend themselves through subMenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& i = it.getItem();
        items.add ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSeparator, i.subMenu.get() });
    }
    return items;
}

/** The ids of the items with the separators as -1. */
juce::Array<int> layoutOf (const juce::Array<Item>& items)
{
    juce::Array<int> ids;
    // An entry that only opens a sub-menu keeps its own id, 0 for "VST", so it stays distinct from
    // the -1 of a separator.
    for (auto& i : items)
        ids.add (i.separator ? -1 : i.id);
    return ids;
}

/** A plug-in entry whose file is present (the menu offers only plug-ins whose file is there; it
    never loads one to build itself). */
juce::PluginDescription pluginDescription (const juce::String& name, const juce::String& maker,
                                           const juce::String& format, bool instrument, int uid)
{
    // Static, so one folder serves every call and the files still exist when a menu is built after
    // this function has returned.
    static TempFolder files;
    // The uid in the file name keeps twins apart: the two "Echo" entries with uids 2 and 3 become
    // Echo2.so and Echo3.so. The known list drops an entry that has the same file and uid as
    // another.
    const auto file = files["plugins/" + name + juce::String (uid) + ".so"];
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE (file.getParentDirectory().createDirectory() && file.create());
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = format;
    d.isInstrument = instrument;
    d.fileOrIdentifier = file.getFullPathName();
    d.uniqueId = uid;
    return d;
}

/** The ids of the items of every sub-menu of the "VST" sub-menu of a processor menu. */
juce::Array<int> pluginItemIds (VMainMenu& mainMenu)
{
    juce::PopupMenu m;
    mainMenu.addProcessorItems (m, true);
    juce::Array<int> ids;
    // A std::function, because a lambda cannot call itself by name; it captures itself by
    // reference and is used only while this call runs.
    std::function<void (const juce::PopupMenu&)> collect = [&] (const juce::PopupMenu& menu)
    {
        for (const auto& item : itemsOf (menu))
            if (item.subMenu != nullptr)
                collect (*item.subMenu);
            else if (! item.separator)
                ids.add (item.id);
    };
    // "VST" is the last item of a processor menu. The array of items is a temporary, but the
    // pointer leads into m, which lives until the function returns.
    if (auto* vst = itemsOf (m).getLast().subMenu)
        collect (*vst);
    return ids;
}

/** Replaces the known plug-ins for the lifetime of the object. */
struct ScopedKnownPlugins
{
    // The list puts each added type first, so it ends up in the reverse of the order given: the
    // last type passed gets index 0 and with it the lowest plug-in id.
    explicit ScopedKnownPlugins (const juce::Array<juce::PluginDescription>& types)
    {
        auto& list = processorFactory().getKnownPlugins();
        saved = list.getTypes();
        list.clear();
        for (auto& t : types)
            list.addType (t);
    }
    ~ScopedKnownPlugins()
    {
        auto& list = processorFactory().getKnownPlugins();
        list.clear();
        for (auto& t : saved)
            list.addType (t);
    }
    juce::Array<juce::PluginDescription> saved;
};

/** A short silent mono WAV, its folders created. */
bool writeSilence (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // 80 samples at 8000 Hz, 10 ms of sound: enough for a readable file. The folders are made
    // first because the tests also ask for nested paths such as sub/deeper/x.WAV.
    return writeWav (file, 1, 8000.0, 16, 80, [] (int, int) { return 0.0f; });
}

struct RecordingHost : VProcessorOpener::Host
{
    void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob*) override
    {
        // The suffix records whether the opener handed over a ready processor or only the
        // identifier, so a comparison with the bare identifier also proves that the processor was
        // null.
        opened.add (identifier + (processor != nullptr ? "+processor" : ""));
    }
    juce::StringArray opened;
};
} // namespace

TEST (VMainMenu, ProcessorItemsInSixGroupsDisabledWithoutAFileUnlessAlwaysEnabled)
{
    ClosesDocuments closes;
    ScopedKnownPlugins none ({});
    // With no current file, the flag passed to addProcessorItems alone decides whether the
    // built-in items are enabled.
    VAudioEngine::getInstance()->setCurrentFile (nullptr);
    VMainMenu mainMenu (programUiContext());
    auto* menu = &mainMenu;

    juce::Array<int> expected;
    for (int id = 1000; id <= 1022; ++id)
    {
        // A separator goes before the first id of each group after the first. The 23 ids fall into
        // groups of 5, 2, 6, 2, 4 and 4, such as 1000 to 1004 and then 1005 to 1006.
        if (id == 1005 || id == 1007 || id == 1013 || id == 1015 || id == 1019)
            expected.add (-1);
        expected.add (id);
    }
    expected.add (-1);
    expected.add (0); // the "VST" sub-menu

    for (bool always : { false, true })
    {
        juce::PopupMenu m;
        menu->addProcessorItems (m, always);
        const auto items = itemsOf (m);
        EXPECT_EQ (layoutOf (items), expected);
        // The sub-menu is left out here because its state follows the plug-in list: with the list
        // empty it stays disabled even when always is true.
        for (auto& i : items)
            if (! i.separator && i.subMenu == nullptr)
                EXPECT_EQ (i.enabled, always) << i.text;
        EXPECT_EQ (items[0].text, "Amplification");
        EXPECT_EQ (items.getLast().text, "VST");
        EXPECT_NE (items.getLast().subMenu, nullptr);
        EXPECT_FALSE (items.getLast().enabled) << "no VST plug-in known";
    }
}

TEST (VMainMenu, VstSubMenuGroupsByManufacturerAndNamesTwinsByFormat)
{
    // Made before the plug-ins are listed: the items come from the list as it is when
    // addProcessorItems runs, not when the menu model is constructed.
    VMainMenu mainMenu (programUiContext());
    ClosesDocuments closes;
    VAudioEngine::getInstance()->setCurrentFile (nullptr);
    ScopedKnownPlugins known ({
        pluginDescription ("Zeta", "Acme", "VST", false, 1),
        pluginDescription ("Echo", "Acme", "VST", false, 2),
        pluginDescription ("Echo", "Acme", "VST", false, 3),
        pluginDescription ("Synth", "Acme", "VST", true, 4),       // instrument: left out
        pluginDescription ("Echo", "Borealis", "VST", false, 5),   // same name elsewhere: plain
        pluginDescription ("Only3", "Cirrus", "VST3", false, 6),   // another format: folder left out
        pluginDescription ("Blank", "", "VST", false, 7),
    });
    const auto types = processorFactory().getKnownPlugins().getTypes();
    // A plug-in's id is its index in the whole known list, counting the entries the menu leaves
    // out. With seven types added and each put first, uid 7 is at index 0 and uid 1 at index 6, so
    // Zeta's id is pluginFirst + 6.
    const auto idOf = [&types] (int uid)
    {
        for (int i = 0; i < types.size(); ++i)
            if (types[i].uniqueId == uid)
                return VMainMenu::pluginFirst + i;
        return -1;
    };

    juce::PopupMenu m;
    mainMenu.addProcessorItems (m, true);
    const auto vst = itemsOf (m).getLast();
    ASSERT_NE (vst.subMenu, nullptr);
    EXPECT_TRUE (vst.enabled);

    const auto folders = itemsOf (*vst.subMenu);
    juce::StringArray folderNames;
    for (auto& f : folders)
        folderNames.add (f.text);
    // Cirrus has only a VST3 plug-in, so no folder is made for it, and the instrument "Synth" adds
    // nothing to Acme.
    EXPECT_EQ (folderNames, juce::StringArray ({ "Other", "Acme", "Borealis" })) << folderNames.joinIntoString ("|");

    // ASSERT, because the lines below index the folders and follow their sub-menu pointers.
    ASSERT_EQ (folders.size(), 3);
    // A blank manufacturer sorts first, as the folder "Other".
    const auto acme = itemsOf (*folders[1].subMenu);
    ASSERT_EQ (acme.size(), 3);
    EXPECT_EQ (acme[0].text, "Echo (VST)");
    EXPECT_EQ (acme[1].text, "Echo (VST)");
    EXPECT_EQ (acme[2].text, "Zeta");
    EXPECT_EQ (acme[2].id, idOf (1));
    // The twins have equal texts, so their order is left open; what matters is that each of the
    // two ids appears once.
    EXPECT_TRUE ((acme[0].id == idOf (2) && acme[1].id == idOf (3)) || (acme[0].id == idOf (3) && acme[1].id == idOf (2)));
    const auto borealis = itemsOf (*folders[2].subMenu);
    ASSERT_EQ (borealis.size(), 1);
    // Twins are looked for within one folder only: the two Acme entries do not make this "Echo"
    // take the format suffix.
    EXPECT_EQ (borealis[0].text, "Echo");
    EXPECT_EQ (borealis[0].id, idOf (5));

    // Without a current file the bar's copy disables them.
    juce::PopupMenu bar;
    mainMenu.addProcessorItems (bar, false);
    // Follows "VST", then the second folder, Acme. Each step goes through a temporary array, but
    // the pointers lead into bar, which is still alive.
    const auto barAcme = itemsOf (*itemsOf (*itemsOf (bar).getLast().subMenu)[1].subMenu);
    EXPECT_FALSE (barAcme[2].enabled);

    // Look-ups of plug-in and processor identifiers.
    std::unique_ptr<juce::PluginDescription> description;
    EXPECT_EQ (mainMenu.getProcessorForMenuId (idOf (1), description),
               "com.quellmooraudio.processor.external.Zeta");
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->uniqueId, 1);
    // The first id past the end of the list. The description still holds Zeta from the look-up
    // above, so the null checked next shows that a failed plug-in look-up clears it.
    EXPECT_EQ (mainMenu.getProcessorForMenuId (VMainMenu::pluginFirst + types.size(), description), "");
    EXPECT_EQ (description, nullptr);
}

TEST (VMainMenu, ScannedDebianPluginsAreListedUnderTheirManufacturer)
{
    VMainMenu mainMenu (programUiContext());
    const auto eq = findInstalledPlugin ("3BandEQ-vst.so");
    const auto splitter = findInstalledPlugin ("3BandSplitter-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eq);
    KLANGORN_REQUIRE_PLUGIN (splitter);

    ClosesDocuments closes;
    VAudioEngine::getInstance()->setCurrentFile (nullptr);
    // A plug-in of another maker in the list too (the list puts each new type first).
    ScopedKnownPlugins known (juce::Array<juce::PluginDescription> { pluginDescription ("Alpha", "Acme", "VST", false, 1) });
    const auto eqType = listPlugin (eq);
    const auto splitterType = listPlugin (splitter);
    // Both must share one manufacturer, or the single folder opened below could not hold the two
    // items expected.
    ASSERT_EQ (eqType.manufacturerName, splitterType.manufacturerName);
    ASSERT_TRUE (eqType.manufacturerName.isNotEmpty());
    const auto types = processorFactory().getKnownPlugins().getTypes();
    ASSERT_EQ (types.size(), 3);
    const auto indexOf = [&types] (const juce::File& file)
    {
        for (int i = 0; i < types.size(); ++i)
            if (types[i].fileOrIdentifier == file.getFullPathName())
                return i;
        return -1;
    };

    juce::PopupMenu m;
    mainMenu.addProcessorItems (m, true);
    const auto vst = itemsOf (m).getLast();
    ASSERT_EQ (vst.text, "VST");
    ASSERT_NE (vst.subMenu, nullptr);
    Item makerFolder;
    for (auto& folder : itemsOf (*vst.subMenu))
        if (folder.text == eqType.manufacturerName)
            makerFolder = folder;
    // A default Item has no sub-menu, so this also fails when no folder carried the manufacturer's
    // name.
    ASSERT_NE (makerFolder.subMenu, nullptr) << eqType.manufacturerName;

    // Sorted by name within the folder; each id is the first plug-in id plus the index in getTypes().
    const auto items = itemsOf (*makerFolder.subMenu);
    ASSERT_EQ (items.size(), 2);
    EXPECT_EQ (items[0].text, eqType.name);
    // The number is written out instead of taken from VMainMenu::pluginFirst, so a change of that
    // constant is noticed here.
    EXPECT_EQ (items[0].id, 843383796 + indexOf (eq));
    EXPECT_EQ (items[1].text, splitterType.name);
    EXPECT_EQ (items[1].id, 843383796 + indexOf (splitter));
    EXPECT_NE (items[0].id, items[1].id);
    EXPECT_TRUE (items[0].enabled && items[1].enabled);

    std::unique_ptr<juce::PluginDescription> description;
    EXPECT_EQ (mainMenu.getProcessorForMenuId (items[1].id, description),
               "com.quellmooraudio.processor.external." + splitterType.name);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->fileOrIdentifier, splitter.getFullPathName());
}

TEST (VMainMenu, ProcessorLookUpsAndOpeningThroughTheProcessorOpener)
{
    VMainMenu mainMenu (programUiContext());
    auto* menu = &mainMenu;
    std::unique_ptr<juce::PluginDescription> description;
    // Ids map to the offered identifiers as id minus 1000: 1013 is index 13. 1023 resolves to the
    // noise generator although the processor items end at 1022; 1024 is the first past the 24
    // offered, and 999 lies just below the range.
    const struct { int id; const char* identifier; } cases[] = {
        { 1000, "com.quellmooraudio.processor.Amplification" },
        { 1013, "com.quellmooraudio.processor.PhaseVocoder" },
        { 1022, "com.quellmooraudio.processor.analyzer.LoudnessMeter" },
        { 1023, "com.quellmooraudio.processor.NoiseGenerator" },
        { 1024, "" },
        { 999, "" },
        { 2000, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (menu->getProcessorForMenuId (c.id, description), c.identifier) << c.id;
    EXPECT_EQ (description, nullptr) << "built-in identifiers leave the description alone";

    // The 23 texts name the factory's identifiers at the same index.
    const auto& offered = processorFactory().getOfferedIdentifiers();
    ASSERT_EQ (offered.size(), 24);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ (VAudioProcessorFactory::getLongNameFor (offered[i]).isNotEmpty(), true) << offered[i];

    RecordingHost host;
    auto& opener = programUiContext().processorOpener;
    opener.setHost (&host);
    // Of these ids only 1007 names a processor; the other three must leave the host's list
    // untouched.
    for (int id : { 1007, 1500, 2000, 3050 })
        menu->menuItemSelected (id, 0);
    // The opener outlives this test, so it must let go of the local host before that is destroyed.
    opener.setHost (nullptr);
    menu->menuItemSelected (1008, 0); // no window host: nothing to open with
    // One entry without "+processor": the opener passed the identifier and a null processor, and
    // 1008 added nothing.
    EXPECT_EQ (host.opened, juce::StringArray ({ "com.quellmooraudio.processor.Chorus" }));
}

// A plug-in whose file was removed after the scan, or that a later scan excluded, leaves the menu;
// its item picked from a menu built before: one box names the plug-in and its file, and nothing is
// loaded or opened.
TEST (VMainMenu, PluginItemWhoseFileIsGoneNamesItAndOpensNothing)
{
    TempFolder folder;
    const auto copy = folder["plugins/Pass.so"];
    const auto named = "Fixture Pass (" + copy.getFullPathName() + ")";
    const struct
    {
        const char* name;
        // Returns whatever keeps the plug-in away, for the caller to hold. Deleting the file needs
        // nothing kept, so that case returns null; the exclusion lasts as long as the object
        // returned.
        std::function<std::shared_ptr<void>()> takeAway;
        juce::String message;
    } cases[] = {
        { "file removed", [&] { EXPECT_TRUE (copy.deleteFile()); return nullptr; },
          named + " is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences." },
        { "excluded by a later scan", [&] { return std::make_shared<ScopedExcludedFile> (copy); },
          named + " was excluded by a plug-in scan. To try it again, select its red row in the plug-in list in "
                  "Preferences and remove it from the list." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Copied afresh in each round, because the first case deletes the file.
        ASSERT_TRUE (copy.getParentDirectory().createDirectory() && fixturePlugin ("pass").copyFileTo (copy));
        // Starting from an empty list puts the one plug-in at index 0, so its id is exactly
        // pluginFirst.
        ScopedKnownPlugins listed ({});
        listPlugin (copy);
        VMainMenu mainMenu (programUiContext());
        ASSERT_EQ (pluginItemIds (mainMenu), juce::Array<int> ({ VMainMenu::pluginFirst }));

        // Must stay a named variable: dropping the result at once would end the exclusion before
        // the menu is built again.
        const auto gone = c.takeAway();
        EXPECT_EQ (pluginItemIds (mainMenu), juce::Array<int>());
        RecordingHost host;
        programUiContext().processorOpener.setHost (&host);
        MessageRecorder messages;
        // Picks the id the first menu offered, as if that menu were still open when the plug-in
        // went.
        mainMenu.menuItemSelected (VMainMenu::pluginFirst, 0);
        // The box arrives through the message loop, so it is waited for. EXPECT lets the test run
        // on to unset the host; an ASSERT would return and leave the opener pointing at a
        // destroyed one.
        EXPECT_TRUE (pumpMessagesUntil ([&messages] { return messages.count() > 0; }));
        programUiContext().processorOpener.setHost (nullptr);
        EXPECT_EQ (messages.texts, juce::StringArray (c.message)) << messages.texts.joinIntoString ("\n");
        EXPECT_TRUE (host.opened.isEmpty());
    }
}

TEST (VMainMenu, EveryProcessorTheFactoryMakesOpensTheEditorRegisteredForItsIdentifier)
{
    // Registered before any processor is asked for its editor, since the checks below rely on
    // these registrations.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    auto* factory = &processorFactory();
    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        VAudioProcessor::Ptr element (factory->createProcessor (identifier));
        // The identifier list may name processors the factory does not make; those are skipped,
        // not counted as failures.
        if (element == nullptr)
            continue;
        auto* internal = element->getInternalProcessor();
        ASSERT_NE (internal, nullptr) << identifier;
        EXPECT_EQ (internal->getIdentifier(), identifier);
        EXPECT_TRUE (internal->hasEditor()) << identifier;
        // Declared after element, so it is destroyed first: a JUCE editor must be deleted before
        // the processor it belongs to.
        std::unique_ptr<juce::AudioProcessorEditor> editor (internal->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr) << identifier;
    }
}

TEST (VMainMenu, OpenRecentDropsMissingFilesAndRewritesTheList)
{
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    juce::StringArray paths;
    // Added oldest first. The newest goes to the top, so the list reads a, b, c until b.wav is
    // deleted.
    for (auto name : { "c.wav", "b.wav", "a.wav" })
    {
        ASSERT_TRUE (writeSilence (folder[name]));
        engine->addRecentFile (folder[name].getFullPathName());
    }
    ASSERT_TRUE (folder["b.wav"].deleteFile());

    VMainMenu mainMenu (programUiContext());
    auto* menu = &mainMenu;
    // Building the File menu is what checks the recent files and writes the shortened list back to
    // the settings. The menu is kept in a variable because recent.subMenu points into it.
    const auto fileMenu = menu->getMenuForIndex (0, "File");
    const auto file = itemsOf (fileMenu);
    Item recent;
    for (auto& i : file)
        if (i.text == "Open Recent")
            recent = i;
    ASSERT_NE (recent.subMenu, nullptr);
    const auto items = itemsOf (*recent.subMenu);
    // The ids are numbered over the files that are left, without a gap for the missing one.
    EXPECT_EQ (layoutOf (items), juce::Array<int> ({ 3000, 3001 }));
    EXPECT_EQ (items[0].text, "a.wav");
    EXPECT_EQ (items[1].text, "c.wav");
    // The setting holds one path per line, newest first.
    EXPECT_EQ (VSettings::getInstance()->getValue ("recentFiles").upToFirstOccurrenceOf ("\n", false, false),
               folder["a.wav"].getFullPathName());
    EXPECT_FALSE (VSettings::getInstance()->getValue ("recentFiles").contains ("b.wav"));

    // 3001 is index 1 of the shortened list, c.wav; in the list before it was b.wav, so an id
    // looked up there would open the wrong path.
    menu->menuItemSelected (3001, 0);
    ASSERT_EQ (engine->getNumFiles(), 1);
    EXPECT_EQ (engine->getFile (0)->getFileName(), "c.wav");
    waitForActions (*engine->getFile (0));
}

TEST (VPathOpener, CanOpenAcceptsReadableAudioAndFoldersHoldingIt)
{
    TempFolder folder;
    // Two folders down and with an upper-case extension, so the cases below cover both the search
    // through sub-folders and the case of the extension.
    ASSERT_TRUE (writeSilence (folder["sub/deeper/x.WAV"]));
    folder["notes.txt"].replaceWithText ("x");
    folder["empty"].createDirectory();
    const auto path = [&folder] (const char* name) { return folder[name].getFullPathName(); };

    // A folder counts only if audio lies somewhere below it, and in a mixed drop one usable path
    // is enough: notes.txt is refused alone but accepted together with sub. Relative and empty
    // paths are refused.
    const struct { juce::StringArray paths; bool accepted; } cases[] = {
        { { path ("sub/deeper/x.WAV") }, true },
        { { path ("sub") }, true },
        { { path ("notes.txt") }, false },
        { { path ("empty") }, false },
        { { path ("missing.wav") }, false },
        { { "relative.wav", "" }, false },
        { { path ("notes.txt"), path ("sub") }, true },
    };
    for (auto& c : cases)
        EXPECT_EQ (VPathOpener::canOpen (*VAudioEngine::getInstance(), c.paths), c.accepted) << c.paths.joinIntoString (",");
}
