// The main view headless and in a window: the commands reaching the editor, the floating windows
// and the menus through it; the layout's pixel edges and stored proportions; the export dialog of
// a save without a path, bound to the document that asked; the save question answered while the
// message loop runs on, and a long file name broken inside it. The commands themselves are tested
// without a window (VProgramCommandsTest).
#include "TestProcessorFactory.h"
#include "DialogTestSupport.h"
#include "GlyphsPainted.h"
#include "ShellTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "processor_editors/ProcessorWindowTestSupport.h"
#include "../plugins/PluginTestSupport.h"

#include "app/VEditorAndMeterComposite.h"
#include "app/VFileQuestions.h"
#include "app/VFloatingWindows.h"
#include "app/VMainMenu.h"
#include "app/VMainView.h"
#include "app/VMainWindow.h"
#include "batch/VBatchJob.h"
#include "batch/VProcessorBatchJob.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/batch/VBatchView.h"
#include "ui/batch/VBatchWindow.h"
#include "ui/commands/VCommandIds.h"
#include "ui/dialogs/VDialogView.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VTransportView.h"
#include "ui/panels/VMetadataView.h"
#include "ui/processor_editors/VAudioProcessorView.h"
#include "ui/processor_editors/VAudioProcessorWindow.h"

#include <map>
#include <optional>

using namespace klangorn::test;

// The editor and transport commands reach the waveform editor and the bar the main view holds.
TEST (VMainViewCommands, EditorCommandsReachTheWaveformEditor)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    VMainView view (programUiContext());
    view.setSize (1000, 700);
    EXPECT_NE (dynamic_cast<VTransportView*> (view.getTransportArea()), nullptr);
    auto& editor = view.getEditorAndMeter().getEditor();
    EXPECT_TRUE (editor.showsEmptyState());

    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! editor.showsEmptyState(); }));
    EXPECT_FALSE (view.getEditorAndMeter().getWaveformBounds().isEmpty());

    const auto wholeLength = file->getLength();
    juce::ApplicationCommandTarget::InvocationInfo invocation (zoomIn);
    ASSERT_TRUE (view.perform (invocation));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return file->getViewRange().getLength() < wholeLength; }));
    const auto zoomed = file->getViewRange();
    EXPECT_GT (zoomed.getLength(), 0);

    invocation.commandID = moveRight;
    ASSERT_TRUE (view.perform (invocation));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return file->getViewRange().getStart() > zoomed.getStart(); }));

    const bool spectrogramShown = editor.isSpectralViewVisible();
    invocation.commandID = toggleSpectrogram;
    ASSERT_TRUE (view.perform (invocation));
    pumpMessages (20);
    EXPECT_NE (editor.isSpectralViewVisible(), spectrogramShown);
    ASSERT_TRUE (view.perform (invocation));
    pumpMessages (20);
    EXPECT_EQ (editor.isSpectralViewVisible(), spectrogramShown);
}

// The menus show each command's keys as the keys themselves, never the framework's
// "shortcut: '='" for a key of one character.
TEST (VMainViewCommands, MenusShowKeysAsTheKeysThemselves)
{
    VMainView view (programUiContext());
    std::map<juce::String, juce::String> shown;
    VMainMenu mainMenu (programUiContext());
    auto* menuModel = &mainMenu;
    const auto names = menuModel->getMenuBarNames();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto menu = menuModel->getMenuForIndex (i, names[i]);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            shown[it.getItem().text] = it.getItem().shortcutKeyDescription;
    }

    struct Case { const char* item; const char* keys; };
    for (const auto& c : { Case { "Zoom In", "=" }, Case { "Zoom Out", "-" }, Case { "Play", "spacebar" },
                           Case { "Loop", "ctrl + L" } })
        EXPECT_EQ (shown[c.item], c.keys) << c.item;
    for (const auto& [item, keys] : shown)
        EXPECT_FALSE (keys.contains ("shortcut")) << item << ": " << keys;
}

// The bar's Transport, Processor and Help menus list the commands of their category in the table's
// order, as the main view registered them.
TEST (VMainViewCommands, MenusListTheCommandsOfTheirCategory)
{
    using namespace VCommandIds;
    VMainView view (programUiContext());
    VMainMenu menu (programUiContext());
    const auto topLevelIds = [&menu] (int index, const char* name, int count)
    {
        juce::Array<int> ids;
        const auto popup = menu.getMenuForIndex (index, name);
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next() && ids.size() < count;)
            ids.add (it.getItem().isSeparator ? -1 : it.getItem().itemID);
        return ids;
    };
    EXPECT_EQ (topLevelIds (3, "Transport", 10), juce::Array<int> ({ playPause, loop }));
    EXPECT_EQ (topLevelIds (4, "Processor", 4), juce::Array<int> ({ sampleTypeConversion, normalize, generateNoise, -1 }));
    EXPECT_EQ (topLevelIds (5, "Help", 10), juce::Array<int> ({ about, documentation }));
}

// The View menu: the unit sub-menus tick the stored unit each time the menu is built; the
// resolution steps and full screen are command items like the others.
TEST (VMainViewCommands, ViewMenuHoldsTheUnitResolutionAndFullScreenCommands)
{
    using namespace VCommandIds;
    VMainView view (programUiContext());
    VMainMenu menu (programUiContext());
    auto& manager = programUiContext().commands.commandManager;
    manager.setFirstCommandTarget (&view);
    auto* settings = VSettings::getInstance();

    for (int stored : { 0, 1 })
    {
        settings->setValue (VSettingKeys::timeUnit, stored);
        settings->setValue (VSettingKeys::amplitudeUnit, 1 - stored);
        const auto popup = menu.getMenuForIndex (2, "View");
        juce::Array<int> ids;
        std::map<juce::String, juce::Array<int>> subMenus;
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            ids.add (item.isSeparator ? -1 : item.itemID);
            if (item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    subMenus[item.text].add (sub.getItem().itemID * (sub.getItem().isTicked ? -1 : 1));
        }
        EXPECT_EQ (ids, juce::Array<int> ({ zoomIn, zoomOut, -1, followTurnPage, followScroll, -1, toggleSpectrogram,
                                            spectralResolutionUp, spectralResolutionDown, -1, 0, 0, -1, fullScreen }));
        // Ticked items negated.
        EXPECT_EQ (subMenus["Time Unit"], stored == 0 ? juce::Array<int> ({ -timeUnitTime, timeUnitSamples })
                                                      : juce::Array<int> ({ timeUnitTime, -timeUnitSamples }));
        EXPECT_EQ (subMenus["Amplitude Unit"], stored == 1 ? juce::Array<int> ({ -amplitudeNormalized, amplitudeDecibels })
                                                           : juce::Array<int> ({ amplitudeNormalized, -amplitudeDecibels }));
    }
    manager.setFirstCommandTarget (nullptr);
    settings->setValue (VSettingKeys::timeUnit, 0);
    settings->setValue (VSettingKeys::amplitudeUnit, 0);
}

// A unit chosen through the commands reaches at once every view that shows one: the transport's
// play position, Selection and View Scope fields, the time ruler and the amplitude ruler.
TEST (VMainViewCommands, ChosenUnitsReachEveryViewThatShowsOne)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    auto* settings = VSettings::getInstance();
    settings->setValue (VSettingKeys::timeUnit, 0);
    settings->setValue (VSettingKeys::amplitudeUnit, 0);
    VMainView view (programUiContext());
    view.setSize (1000, 700);
    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    file->setSelection ({ 1000, 3000 }, true);

    auto& transport = dynamic_cast<VTransportView&> (*view.getTransportArea());
    auto& editor = view.getEditorAndMeter().getEditor();
    const auto fields = [&transport]
    {
        juce::StringArray texts { transport.getTimeDisplay().getText() };
        for (auto* row : { &transport.getSelectionInfo(), &transport.getViewScopeInfo() })
            for (int i = 0; i < 3; ++i)
                texts.add (row->getValueLabel (i).getText());
        return texts.joinIntoString ("|");
    };
    const auto rulerLabels = [&editor] { return editor.getTimeRuler().getTickLabels().joinIntoString ("|"); };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fields() == "0:00.000|0:00.023|0:00.068|0:00.045|0:00.000|0:00.100|0:00.100"; }))
        << fields();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rulerLabels().contains ("0.0"); })) << rulerLabels();

    juce::ApplicationCommandTarget::InvocationInfo invocation (timeUnitSamples);
    ASSERT_TRUE (view.perform (invocation));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fields() == "0|1000|3000|2000|0|4410|4410"; })) << fields();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return rulerLabels().contains ("4000") && ! rulerLabels().contains ("."); }))
        << rulerLabels();

    invocation.commandID = amplitudeDecibels;
    ASSERT_TRUE (view.perform (invocation));
    auto& amplitudeRuler = editor.getAmplitudeRuler();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return amplitudeRuler.getTickLabels().contains ("-inf."); }))
        << amplitudeRuler.getTickLabels().joinIntoString ("|");

    invocation.commandID = timeUnitTime;
    ASSERT_TRUE (view.perform (invocation));
    invocation.commandID = amplitudeNormalized;
    ASSERT_TRUE (view.perform (invocation));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fields().startsWith ("0:00.000|0:00.023") && ! amplitudeRuler.getTickLabels().contains ("-inf."); }))
        << fields();
}

TEST (VMainViewLayout, PixelEdgesGapAboveOneAndStoredProportions)
{
    auto* settings = VSettings::getInstance();
    for (auto key : { "VMainView left 0", "VMainView left 1", "VMainView right 0", "VMainView right 1",
                      "VMainView left stack prop", "VMainView right stack prop" })
        settings->removeValue (key);

    {
        VMainView view (programUiContext());
        view.setSize (1000, 700);
        EXPECT_EQ (view.getFileTabs()->getBounds(), juce::Rectangle<int> (0, 0, 260, 290));
        EXPECT_EQ (view.getPanelTabs()->getBounds(), juce::Rectangle<int> (0, 290, 260, 410));
        EXPECT_EQ (view.getEditorAndMeter().getBounds(), juce::Rectangle<int> (260, 0, 740, 560));
        EXPECT_EQ (view.getTransportArea()->getBounds(), juce::Rectangle<int> (260, 560, 740, 140));

        // Above scale 1 the lower parts start one whole pixel per scale step lower.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
        view.resized();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        EXPECT_EQ (view.getPanelTabs()->getBounds(), juce::Rectangle<int> (0, 291, 260, 409));
        EXPECT_EQ (view.getTransportArea()->getBounds(), juce::Rectangle<int> (260, 561, 740, 139));
    }
    EXPECT_NEAR (settings->getDoubleValue ("VMainView left 0", -1.0), 0.415, 1e-6) << "written back when the view goes";

    // Stored values replace the defaults; a negative one does not.
    settings->setValue ("VMainView left 0", -0.25);
    settings->setValue ("VMainView right 0", 0.5);
    settings->setValue ("VMainView left stack prop", 0.3);
    VMainView view (programUiContext());
    EXPECT_FLOAT_EQ (view.getLayout().left[0], 0.415f);
    EXPECT_FLOAT_EQ (view.getLayout().right[0], 0.5f);
    EXPECT_FLOAT_EQ (view.getLayout().leftColumn, 0.3f);
    view.setSize (1000, 700);
    EXPECT_EQ (view.getEditorAndMeter().getBounds(), juce::Rectangle<int> (300, 0, 700, 350));
}

TEST (VMainViewSaveAs, UntitledNonCurrentDocumentIsSavedByItsOwnDialog)
{
    TempFolder folder;
    ClosesDocuments closes;
    ScopedDialogCleanup cleanup;
    auto* engine = VAudioEngine::getInstance();
    VMainView view (programUiContext());
    auto& windows = view.getFloatingWindows();

    auto* current = openCurrentDocument (folder["current.wav"]);
    ASSERT_NE (current, nullptr);
    const auto currentBytes = folder["current.wav"].loadFileAsString();
    auto* untitled = engine->newFile ("Untitled", 22050.0, 1);
    ASSERT_NE (untitled, nullptr);
    ASSERT_EQ (engine->getCurrentFile(), current);

    VAudioFile* finished = nullptr;
    bool savedFlag = false;
    view.getFileQuestions().onSaveAsFinished = [&] (VAudioFile* f, bool saved) { finished = f; savedFlag = saved; };

    // A save without a path asks for the export dialog, which describes the document that asked.
    EXPECT_FALSE (untitled->save (false));
    ASSERT_TRUE (pumpMessagesUntil ([&windows] { return windows.isWindowShowing (VDialogIds::exportFile); }));
    VDialogWindow* window = nullptr;
    for (int i = 0; i < windows.getNumFloatingWindows(); ++i)
        if (auto* w = dynamic_cast<VDialogWindow*> (windows.getFloatingWindow (i)))
            window = w;
    auto* panel = panelOf<VExportFileView> (window);
    ASSERT_NE (panel, nullptr);

    const auto target = folder["untitled.wav"];
    ScopedFileChoiceAnswers answers ({ target });
    click (panel->getOkButton());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished != nullptr; }));
    EXPECT_EQ (finished, untitled);
    EXPECT_TRUE (savedFlag);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 22050.0) << "the untitled document's own format";
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (folder["current.wav"].loadFileAsString(), currentBytes) << "the current file untouched";
    EXPECT_EQ (untitled->getFilePath(), target.getFullPathName());
    EXPECT_FALSE (untitled->isModified());

    // A dialog closed without saving ends the save: reported as not saved.
    auto* second = engine->newFile ("Second", 44100.0, 2);
    finished = nullptr;
    second->save (false);
    ASSERT_TRUE (pumpMessagesUntil ([&windows] { return windows.isWindowShowing (VDialogIds::exportFile); }));
    for (int i = 0; i < windows.getNumFloatingWindows(); ++i)
        if (auto* w = dynamic_cast<VDialogWindow*> (windows.getFloatingWindow (i)))
            w->closeButtonPressed();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished != nullptr; }));
    EXPECT_EQ (finished, second);
    EXPECT_FALSE (savedFlag);

    // The document closed while its dialog is open: the dialog goes, the save reported not saved.
    auto* third = engine->newFile ("Third", 44100.0, 2);
    finished = nullptr;
    savedFlag = true;
    third->save (false);
    ASSERT_TRUE (pumpMessagesUntil ([&windows] { return windows.isWindowShowing (VDialogIds::exportFile); }));
    engine->closeFile (third, VAudioEngineObserver::closeWithoutSaving);
    EXPECT_EQ (finished, third);
    EXPECT_FALSE (savedFlag);
    EXPECT_TRUE (pumpMessagesUntil ([&windows] { return ! windows.isWindowShowing (VDialogIds::exportFile) && windows.getNumFloatingWindows() == 0; }));
}

TEST (VMainViewCommands, BatchCommandOpensOneBatchWindow)
{
    TempFolder folder;
    ClosesDocuments closes;
    VMainView view (programUiContext());
    auto& windows = view.getFloatingWindows();
    ASSERT_NE (openCurrentDocument (folder["a.wav"]), nullptr);

    juce::ApplicationCommandTarget::InvocationInfo invocation (VCommandIds::batch);
    ASSERT_TRUE (view.perform (invocation));
    pumpMessages (20);
    EXPECT_TRUE (windows.isWindowShowing ("com.quellmooraudio.dialog.batch"));
    EXPECT_EQ (windows.openBatchWindow(), nullptr);   // one at a time

    // Closed by its title bar's button: the view lets it go on a later message.
    juce::Component::SafePointer<juce::Component> batchWindow;
    for (int i = windows.getNumFloatingWindows(); --i >= 0;)
        if (auto* window = windows.getFloatingWindow (i); window != nullptr && window->getComponentID() == "com.quellmooraudio.dialog.batch")
            batchWindow = window;
    ASSERT_NE (batchWindow.getComponent(), nullptr);
    dynamic_cast<juce::DocumentWindow&> (*batchWindow).closeButtonPressed();
    EXPECT_FALSE (windows.isWindowShowing ("com.quellmooraudio.dialog.batch"));
    EXPECT_NE (batchWindow.getComponent(), nullptr) << "never deleted inside its own call";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return batchWindow == nullptr && windows.getNumFloatingWindows() == 0; }));
}

// The processor window of a batch job points at the job: removing the job closes the window first,
// and closing the batch window afterwards touches neither (run under ASan this catches a freed job).
TEST (VMainViewCommands, RemovingABatchJobClosesItsProcessorWindow)
{
    TempFolder folder;
    ClosesDocuments closes;
    ScopedEnv testDevice ("KLANGORN_TEST_AUDIO_DEVICE", "1");
    VMainView view (programUiContext());
    auto& windows = view.getFloatingWindows();
    VMainMenu mainMenu (programUiContext());
    ASSERT_NE (openCurrentDocument (folder["a.wav"]), nullptr);

    const juce::String identifier = juce::String (VAudioProcessorFactory::identifierPrefix) + "Amplification";
    const auto index = processorFactory().getOfferedIdentifiers().indexOf (identifier);
    ASSERT_GE (index, 0);

    juce::Component::SafePointer<juce::Component> batchWindow (windows.openBatchWindow());
    ASSERT_NE (batchWindow.getComponent(), nullptr);
    auto* batchView = dynamic_cast<VBatchView*> (dynamic_cast<juce::ResizableWindow&> (*batchWindow).getContentComponent());
    ASSERT_NE (batchView, nullptr);
    batchView->addJob (VBatchJob::processorKind, VMainMenu::processorFirst + index);
    pumpMessages (20);

    auto* configure = dynamic_cast<juce::Button*> (batchView->getTable().getCellComponent (2, 0));
    ASSERT_NE (configure, nullptr);
    click (*configure);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return windows.isWindowShowing (identifier); }));

    auto& table = batchView->getTable();
    const auto row = table.getRowPosition (0, true);
    clickAt (table, row.getPosition() + juce::Point<int> (30, row.getHeight() / 2));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return batchView->getButton ("Remove")->isEnabled(); }));
    click (*batchView->getButton ("Remove"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! windows.isWindowShowing (identifier); }));
    EXPECT_EQ (table.getNumRows(), 0);

    dynamic_cast<juce::DocumentWindow&> (*batchWindow).closeButtonPressed();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return batchWindow == nullptr; }));
}

// A plug-in job keeps its own plug-in: re-sorted as the Preferences table sorts it, the known list
// puts another plug-in at the job's old menu position, and Configure still opens the job's plug-in
// with the job's state; "Set for batch job" stores that plug-in's state.
TEST (VMainViewCommands, PluginBatchJobOpensItsOwnPluginAfterTheListIsResorted)
{
    const auto pass = fixturePlugin ("pass"), other = fixturePlugin ("editorrefuses");
    ASSERT_TRUE (pass.existsAsFile() && other.existsAsFile());
    TempFolder folder;
    ClosesDocuments closes;
    ScopedEnv testDevice ("KLANGORN_TEST_AUDIO_DEVICE", "1");
    VMainView view (programUiContext());
    auto& windows = view.getFloatingWindows();
    VMainMenu mainMenu (programUiContext());
    ASSERT_NE (openCurrentDocument (folder["a.wav"]), nullptr);

    ScopedEmptyPluginList plugins;
    listPlugin (pass);
    listPlugin (other);
    auto& list = processorFactory().getKnownPlugins();
    const auto positionOf = [&list] (const juce::File& file)
    {
        const auto types = list.getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types.getReference (i).fileOrIdentifier == file.getFullPathName())
                return i;
        return -1;
    };
    // The list puts each new type first: the job's plug-in is second, and first after a sort by
    // name backwards.
    ASSERT_EQ (positionOf (pass), 1);
    const auto description = *list.getTypeForFile (pass.getFullPathName());

    juce::Component::SafePointer<juce::Component> batchWindow (windows.openBatchWindow());
    ASSERT_NE (batchWindow.getComponent(), nullptr);
    auto* batchView = dynamic_cast<VBatchView*> (dynamic_cast<juce::ResizableWindow&> (*batchWindow).getContentComponent());
    ASSERT_NE (batchView, nullptr);
    batchView->addJob (VBatchJob::processorKind, VMainMenu::pluginFirst + 1);
    auto job = std::dynamic_pointer_cast<VProcessorBatchJob> (batchView->getEngine().getJob (0));
    ASSERT_NE (job, nullptr);
    EXPECT_EQ (job->processorName, description.name);
    job->settings = pluginStateWithFirstParameter (description, 0.25f);
    ASSERT_FALSE (job->settings.isEmpty());

    list.sort (juce::KnownPluginList::sortAlphabetically, false);
    ASSERT_EQ (positionOf (pass), 0) << "another plug-in now holds the job's menu position";

    auto* configure = dynamic_cast<juce::Button*> (batchView->getTable().getCellComponent (2, 0));
    ASSERT_NE (configure, nullptr);
    click (*configure);
    VAudioProcessorWindow* processorWindow = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        for (int i = 0; i < windows.getNumFloatingWindows(); ++i)
            if (auto* window = dynamic_cast<VAudioProcessorWindow*> (windows.getFloatingWindow (i)))
                processorWindow = window;
        return processorWindow != nullptr;
    }, 10000));

    auto* instance = dynamic_cast<juce::AudioPluginInstance*> (processorWindow->getProcessor()->getProcessor());
    ASSERT_NE (instance, nullptr);
    const auto opened = instance->getPluginDescription();
    EXPECT_EQ (opened.fileOrIdentifier, pass.getFullPathName());
    EXPECT_EQ (opened.name, description.name);
    EXPECT_EQ (opened.uniqueId, description.uniqueId);
    ASSERT_FALSE (instance->getParameters().isEmpty());
    EXPECT_FLOAT_EQ (instance->getParameters()[0]->getValue(), 0.25f) << "the job's state is loaded into its own plug-in";

    instance->getParameters()[0]->setValueNotifyingHost (0.5f);
    juce::MemoryBlock expected;
    instance->getStateInformation (expected);
    juce::Component::SafePointer<juce::Component> closing (processorWindow);
    click (processorWindow->getProcessorView()->getApplyButton());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return closing == nullptr; }));
    EXPECT_EQ (job->settings, expected);
    EXPECT_EQ (job->settings, pluginStateWithFirstParameter (description, 0.5f));

    dynamic_cast<juce::DocumentWindow&> (*batchWindow).closeButtonPressed();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return batchWindow == nullptr; }));
}

TEST (VMainViewCommands, CtrlAndAltShortcutsTypedInATextFieldReachTheCommands)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    ScopedDialogCleanup dialogs;
    VMainWindow window ("Klangorn", programUiContext());
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }));
    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);

    // The Metadata panel's tab in front, its title box focused.
    VMetadataView* metadata = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (&c))
            for (int i = 0; i < tabs->getNumTabs(); ++i)
                if (auto* panel = dynamic_cast<VMetadataView*> (tabs->getTabContentComponent (i)))
                {
                    tabs->setCurrentTabIndex (i);
                    metadata = panel;
                }
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (window);
    ASSERT_NE (metadata, nullptr);
    auto& title = metadata->getHolder().titleEditor;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return title.isShowing(); }));
    ASSERT_TRUE (focusByClick (title));
    typeText (title, "Song");
    ASSERT_EQ (title.getText(), "Song");

    RecordedCommands invoked;

    // A shortcut runs its command and types nothing; the field's own editing keys stay with it.
    const auto ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier;
    struct Case { juce::KeyPress key; int command; };
    for (const auto& c : { Case { juce::KeyPress (',', ctrl, ','), preferences },
                           Case { juce::KeyPress (juce::KeyPress::rightKey, alt, 0), moveRight },
                           Case { juce::KeyPress ('a', ctrl, 'a'), 0 } })
    {
        SCOPED_TRACE (c.key.getTextDescription());
        invoked.ids.clear();
        ASSERT_TRUE (waitForFocus (title));
        pressKey (title, c.key);
        pumpMessages (20);
        EXPECT_EQ (title.getText(), "Song");
        EXPECT_EQ (invoked.ids, c.command != 0 ? juce::Array<int> { c.command } : juce::Array<int>());
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }
    EXPECT_EQ (title.getHighlightedRegion(), juce::Range<int> (0, 4)) << "Ctrl+A selected the field's text";
    EXPECT_EQ (file->getTags().title, "Song");
}

// The save question waits for its answer without a loop of its own: the close that asked comes
// back at once, timers go on ticking while the question is up, and real keys and clicks on its
// buttons decide.
TEST (VMainViewSaveQuestion, AnswersByKeyAndClickArriveWhileTheMessageLoopRunsOn)
{
    using A = VAudioEngineObserver;
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    VMainWindow window ("Klangorn", programUiContext());
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }));
    auto* view = window.getMainView();
    ASSERT_NE (view, nullptr);
    auto& question = view->getFileQuestions().getSaveAlertWindow();

    const auto openModified = [&folder] (const char* name)
    {
        auto* file = openCurrentDocument (folder[name]);
        if (file != nullptr)
        {
            file->removeRange ({ 0, 100 });
            waitForActions (*file);
        }
        return file;
    };
    auto* first = openModified ("a.wav");
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->isModified());

    // Counts its ticks; a program that waits inside the question fails here instead of hanging:
    // after a generous bound the tick ends the question with Cancel and notes that it had to.
    struct Ticker : juce::Timer
    {
        explicit Ticker (juce::AlertWindow& box) : question (box) {}
        void timerCallback() override
        {
            ++ticks;
            if (insideClose && juce::Time::getMillisecondCounter() > deadline && question.isCurrentlyModal())
            {
                blockedTheCaller = true;
                question.exitModalState (A::cancel);
            }
        }
        juce::AlertWindow& question;
        int ticks = 0;
        bool insideClose = false, blockedTheCaller = false;
        juce::uint32 deadline = 0;
    } ticker (question);
    ticker.startTimer (20);

    ticker.deadline = juce::Time::getMillisecondCounter() + 15000;
    ticker.insideClose = true;
    const auto asked = engine->closeFile (first, A::noAnswer);
    ticker.insideClose = false;
    EXPECT_FALSE (ticker.blockedTheCaller) << "the close waited inside the question";
    EXPECT_EQ (asked, A::answerLater);
    ASSERT_TRUE (question.isCurrentlyModal());
    const int ticksBefore = ticker.ticks;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ticker.ticks > ticksBefore + 3; })) << "timers run while the question is up";
    EXPECT_TRUE (question.isCurrentlyModal());

    // Escape answers Cancel: the document stays open and modified.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return question.isShowing(); }));
    pressKey (question, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! question.isCurrentlyModal(); }));
    pumpMessages (20);
    EXPECT_GE (engine->indexOfFile (first), 0);
    EXPECT_TRUE (first->isModified());
    EXPECT_FALSE (question.isVisible());

    // Closing all asks the newest modified document first; a click on "No to All" closes both.
    auto* second = openModified ("b.wav");
    ASSERT_NE (second, nullptr);
    std::optional<A::CloseAllOutcome> outcome;
    EXPECT_EQ (engine->closeAllFiles ([&outcome] (A::CloseAllOutcome ended) { outcome = ended; }), A::CloseAllOutcome::awaited);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return question.isCurrentlyModal() && question.isShowing(); }));
    juce::Button* noToAll = nullptr;
    for (auto* child : question.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "No to All")
            noToAll = button;
    ASSERT_NE (noToAll, nullptr);
    click (*noToAll);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }));
    EXPECT_EQ (*outcome, A::CloseAllOutcome::everyDocumentClosed);
    EXPECT_EQ (engine->getNumFiles(), 0);
    EXPECT_FALSE (question.isCurrentlyModal());
}

namespace
{
struct QuestionCase
{
    bool chinese;
    float scale;
};

void PrintTo (const QuestionCase& c, std::ostream* os)
{
    *os << (c.chinese ? "Chinese" : "English") << "Scale" << (int) c.scale;
}

/** A file name of that many characters, ending in the text given; letters and digits before it,
    so no character a line could break after. */
juce::String longFileName (int length, const juce::String& ending)
{
    juce::String name ("FieldRecording");
    for (int i = 0; name.length() < length - ending.length(); ++i)
        name << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26)) << (i % 10);
    return name.substring (0, length - ending.length()) + ending;
}

/** The program's look and feel as the default one, at a display scale, while it lives. */
class ScopedLookAndScale
{
public:
    explicit ScopedLookAndScale (float scale)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    }
    ~ScopedLookAndScale()
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

private:
    VLookAndFeel lookAndFeel;
};

class SaveQuestionLongName : public ::testing::TestWithParam<QuestionCase> {};
} // namespace

// A file name wider than the save question breaks inside it: every character of the question is
// drawn within the box, so two names that differ only at their end give questions that look
// different. The alert window broke lines at blanks only and cut a longer run off at both edges.
TEST_P (SaveQuestionLongName, BreaksTheNameInsideTheBox)
{
    using A = VAudioEngineObserver;
    const auto c = GetParam();
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    std::optional<ScopedChinese> chinese;
    std::optional<ScopedLanguage> english;
    if (c.chinese)
        chinese.emplace();
    else
        english.emplace ("en_GB.UTF-8");
    const ScopedLookAndScale look (c.scale);
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    std::vector<juce::Image> questionsShown;
    {
        VMainWindow window ("Klangorn", programUiContext());
        ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }));
        auto& question = window.getMainView()->getFileQuestions().getSaveAlertWindow();

        for (const auto* ending : { "-take1.wav", "-take2.wav" })
        {
            const auto name = longFileName (208, ending);
            SCOPED_TRACE (name);
            auto* file = openCurrentDocument (folder[name]);
            ASSERT_NE (file, nullptr);
            file->removeRange ({ 0, 100 });
            ASSERT_TRUE (waitForActions (*file));
            ASSERT_EQ (engine->closeFile (file, A::noAnswer), A::answerLater);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return question.isCurrentlyModal() && question.isShowing(); }));

            const auto message = name + TRANS (" has been modified. Do you want to save the changes?");
            const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (question.getScreenBounds())->userArea;
            EXPECT_TRUE (screen.contains (question.getScreenBounds())) << question.getScreenBounds().toString() << " on " << screen.toString();
            // The whole text, broken into lines only (the window describes itself as its title and text).
            EXPECT_EQ (question.getDescription().fromFirstOccurrenceOf (question.getName() + ". ", false, false).removeCharacters (" \n"),
                       message.removeCharacters (" "));
            const auto drawn = glyphsPainted (question);
            EXPECT_EQ ((int) drawn.size(), charactersWithInk (question.getName() + message));
            EXPECT_EQ (glyphsOutside (drawn, question.getLocalBounds().reduced (2).toFloat()), juce::String());
            questionsShown.push_back (renderComponentAt (question, c.scale));
            writeShot (questionsShown.back(), juce::String ("save-question-long-name-") + (c.chinese ? "zh" : "en") + "-scale"
                                                        + juce::String ((int) c.scale) + juce::String (ending).upToLastOccurrenceOf (".", false, false));

            // Escape answers Cancel; the document then closes without a question.
            pressKey (question, juce::KeyPress (juce::KeyPress::escapeKey));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! question.isCurrentlyModal(); }));
            engine->closeFile (file, A::closeWithoutSaving);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine->isOpen (file); }));
        }
    }
    ASSERT_EQ (questionsShown.size(), 2u);
    EXPECT_FALSE (imagesEqual (questionsShown[0], questionsShown[1])) << "the two questions look the same";
}

INSTANTIATE_TEST_SUITE_P (LanguagesScales, SaveQuestionLongName, ::testing::ValuesIn ([]
{
    std::vector<QuestionCase> cases;
    for (const bool chinese : { false, true })
        for (const float scale : { 1.0f, 2.0f })
            cases.push_back ({ chinese, scale });
    return cases;
}()));

// The commands' dialogs confirmed with a click on OK reach the engine with their values: a
// conversion to the dialog's defaults (the file's rate and channels, the deepest samples), a
// normalize queued on the current file, a new document.
TEST (VMainViewDialogs, ConfirmedDialogsActOnTheEngine)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    ScopedDialogCleanup dialogs;
    auto* engine = VAudioEngine::getInstance();
    VMainWindow window ("Klangorn", programUiContext());
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.getPeer() != nullptr && window.isShowing(); }));
    auto& view = *window.getMainView();
    auto& windows = view.getFloatingWindows();
    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);

    const auto confirm = [&view, &windows] (int command, const char* dialogId)
    {
        juce::ApplicationCommandTarget::InvocationInfo invocation (command);
        if (! view.perform (invocation) || ! pumpMessagesUntil ([&] { return windows.isWindowShowing (dialogId); }))
            return false;
        for (int i = 0; i < windows.getNumFloatingWindows(); ++i)
            if (auto* panel = panelOf<VDialogView> (dynamic_cast<VDialogWindow*> (windows.getFloatingWindow (i))))
                if (windows.getFloatingWindow (i)->getComponentID() == dialogId)
                {
                    click (panel->getOkButton());
                    return pumpMessagesUntil ([&] { return ! windows.isWindowShowing (dialogId); });
                }
        return false;
    };

    const int entries = file->getNumHistoryEntries();
    ASSERT_EQ (file->getInfo().bitsPerSample, 16);
    ASSERT_TRUE (confirm (sampleTypeConversion, VDialogIds::sampleTypeConvert));
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getNumHistoryEntries(), entries + 1);
    EXPECT_GT (file->getInfo().bitsPerSample, 16);
    EXPECT_EQ (file->getInfo().sampleRate, 44100);
    EXPECT_EQ (file->getInfo().numChannels, 2);

    ASSERT_TRUE (confirm (normalize, VDialogIds::normalize));
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getNumHistoryEntries(), entries + 2);

    ASSERT_TRUE (confirm (newFile, VDialogIds::newFile));
    ASSERT_EQ (engine->getNumFiles(), 2);
    auto* created = engine->getCurrentFile();
    ASSERT_NE (created, file);
    EXPECT_EQ (created->getInfo().sampleRate, 44100);
    EXPECT_EQ (created->getInfo().numChannels, 2);
}

// "About" shows one panel, centred at 400 x 260, again after it was hidden.
TEST (VMainViewCommands, AboutShowsOneCentredPanel)
{
    VMainView view (programUiContext());
    view.setSize (1000, 700);
    juce::ApplicationCommandTarget::InvocationInfo invocation (VCommandIds::about);
    const auto panels = [&view]
    {
        int n = 0;
        for (auto* child : view.getChildren())
            n += child->getComponentID() == "AboutPanel" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE (view.perform (invocation));
    auto* panel = view.findChildWithID ("AboutPanel");
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (300, 220, 400, 260));

    panel->setVisible (false);
    ASSERT_TRUE (view.perform (invocation));
    EXPECT_EQ (panels(), 1);
    EXPECT_TRUE (panel->isVisible());
}
