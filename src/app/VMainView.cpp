#include "VMainView.h"

#include "ui/batch/VBatchView.h"
#include "ui/batch/VBatchWindow.h"

#include "app/VEditorAndMeterComposite.h"
#include "app/VMainCommands.h"
#include "app/VMainDialogs.h"
#include "app/VSaveAsFlow.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VLogger.h"
#include "document/settings/VSettings.h"
#include "platform/VDesktopOpener.h"
#include "platform/VForegroundWindow.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorIds.h"
#include "ui/controls/VTabbedView.h"
#include "ui/dialogs/VAboutPanel.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/dialogs/VProgressView.h"
#include "ui/dialogs/VWindowPlacement.h"
#include "ui/editor/VTransportView.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"
#include "ui/panels/VFileBrowserView.h"
#include "ui/panels/VFileView.h"
#include "ui/panels/VHistoryView.h"
#include "ui/panels/VMetadataView.h"
#include "ui/processor_editors/VAudioProcessorWindow.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace
{
constexpr juce::uint32 tabColour = VPalette::panelBackground;
constexpr juce::uint32 alertTextColour = VPalette::buttonText;
constexpr juce::uint32 alertButtonColour = VPalette::button;
constexpr juce::uint32 floatingBackground = VPalette::windowBackground;
constexpr const char* makerTitle = "Quellmoor";
constexpr const char* manualsFolder = "Manuals";
constexpr const char* englishManual = "Klangorn Manual.pdf";
constexpr const char* chineseManual = "Klangorn\xe4\xbd\xbf\xe7\x94\xa8\xe8\xaf\xb4\xe6\x98\x8e.pdf";
constexpr const char* aboutPanelName = "AboutPanel";
constexpr int aboutWidth = 400, aboutHeight = 260;

constexpr const char* analyserPrefix = "com.quellmooraudio.processor.analyzer.";

/** Analysers keep their windows open beside an effect's. */
bool isAnalyser (const juce::String& processorId) { return processorId.startsWith (analyserPrefix); }

bool isWindowShowingNow (const juce::Component& window)
{
    if (! window.isVisible())
        return false;
    if (auto* parent = window.getParentComponent())
        return parent->isShowing();
    auto* peer = window.getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

} // namespace

//==============================================================================
VMainView::VMainView (VUiContext& contextToUse)
    : context (contextToUse),
      saveAlertWindow ("Klangorn", {}, juce::MessageBoxIconType::NoIcon)
{
    setName (componentName);
    // Processors create their editors through the registry; the composite asks for the level
    // meter's at once.
    VProcessorEditorRegistry::registerBuiltInEditors (context.engine);

    engine = &context.engine;
    engine->addObserver (this);

    commandTable = std::make_unique<VMainCommands> (makeCommandTable());
    context.commands.commandManager.registerAllCommandsForTarget (this);
    context.commands.addTimeUnitListener (this);

    fileTabs = std::make_unique<VTabbedView>();
    fileTabs->addTab (TRANS ("Files"), juce::Colour (tabColour), new VFileView (context), true);
    panelTabs = std::make_unique<VTabbedView>();
    panelTabs->addTab (TRANS ("Metadata"), juce::Colour (tabColour), new VMetadataView (context.engine), true);
    panelTabs->addTab (TRANS ("Browser"), juce::Colour (tabColour), new VFileBrowserView (context.engine), true);
    panelTabs->addTab (TRANS ("History"), juce::Colour (tabColour), new VHistoryView (context.engine), true);
    fileTabs->setComponentID ("FileTabs");
    panelTabs->setComponentID ("PanelTabs");
    addAndMakeVisible (*fileTabs);
    addAndMakeVisible (*panelTabs);

    transportArea = std::make_unique<VTransportView> (context);
    transportArea->setName ("VTransportView");
    addAndMakeVisible (*transportArea);
    editorAndMeter = std::make_unique<EditorAndMeterComposite> (context);
    addAndMakeVisible (*editorAndMeter);

    testRunner = std::make_unique<juce::UnitTestRunner>();
    saveAsFlow = std::make_unique<VSaveAsFlow> (*engine, context.settings, [this] (juce::Component& window) { registerFloatingWindow (&window, WindowKind::dialog); });
    saveAsFlow->onFinished = [this] (VAudioFile* file, bool saved)
    {
        if (onSaveAsFinished)
            onSaveAsFinished (file, saved);
    };

    bindBorders();

    auto* settings = &context.settings;
    if (settings->containsKey (VSettingKeys::mainViewWidth))
    {
        setSize (settings->getIntValue (VSettingKeys::mainViewWidth, 960), settings->getIntValue (VSettingKeys::mainViewHeight, 680));
    }
    else
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getScreenPosition());
        const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (1200, 850);
        setSize ((int) (area.getWidth() * 0.8), (int) (area.getHeight() * 0.8));
    }

    setOpaque (true);
    setLookAndFeel (&juce::Desktop::getInstance().getDefaultLookAndFeel());
    setWantsKeyboardFocus (true);

    saveAlertWindow.setComponentID (saveAlertId);
    saveAlertWindow.addButton (TRANS ("Cancel"), cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    saveAlertWindow.addButton (TRANS ("No"), closeWithoutSaving);
    saveAlertWindow.addButton (TRANS ("No to All"), closeAllWithoutSaving);
    saveAlertWindow.addButton (TRANS ("Yes"), saveAndClose);
    saveAlertWindow.addButton (TRANS ("Yes to All"), saveAll);
    for (int i = 0; i < saveAlertWindow.getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::TextButton*> (saveAlertWindow.getChildComponent (i)))
        {
            button->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (alertTextColour));
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (alertButtonColour));
        }

    addChangeListener (this);
}

VMainView::~VMainView()
{
    // A question still open is cancelled, so that the close waiting for it ends; the view hears
    // nothing more of the engine first.
    engine->removeObserver (this);
    if (auto* file = std::exchange (questionFile, nullptr))
    {
        saveAlertWindow.exitModalState (noAnswer);
        if (context.engine.isOpen (file))
            engine->closeFile (file, cancel);
    }

    auto* settings = &context.settings;
    settings->setValue (VSettingKeys::mainViewWidth, getWidth());
    settings->setValue (VSettingKeys::mainViewHeight, getHeight());
    // Writes the proportions to the settings; it hears no more of the mouse.
    removeMouseListener (borderManager.get());
    borderManager.reset();

    removeChangeListener (this);
    stopTimer();
    {
        const juce::ScopedLock sl (viewLock);
        // Whatever is still open goes with the view; a dialog the modal stack owns as well.
        auto windows = std::exchange (floatingWindows, {});
        for (auto& entry : windows)
        {
            if (entry.owned == nullptr)
                if (auto* dialog = entry.window.getComponent())
                {
                    dialog->removeComponentListener (this);
                    std::unique_ptr<juce::Component> (dialog).reset();
                }
            releaseEntry (entry);
        }
    }

    for (int i = 0; i < saveAlertWindow.getNumChildComponents(); ++i)
        saveAlertWindow.getChildComponent (i)->setLookAndFeel (nullptr);

    progressView.reset();
    aboutPanel.reset();
    saveAsFlow.reset();

    context.commands.removeTimeUnitListener (this);
    if (context.commands.getMainView() == this)
        context.commands.setMainView (nullptr);
    engine->removeObserver (this);
    setLookAndFeel (nullptr);
}

//==============================================================================
void VMainView::bindBorders()
{
    borderManager = std::make_unique<VResizableBorderManager> (*this, context.settings);
    borderManager->addLeftComponent (fileTabs.get());
    borderManager->addLeftComponent (panelTabs.get());
    borderManager->addRightComponent (editorAndMeter.get());
    borderManager->addRightComponent (transportArea.get());
    const Layout defaults;
    borderManager->leftStackProportion = defaults.leftColumn;
    borderManager->rightStackProportion = defaults.rightColumn;
    for (int i = 0; i < 2; ++i)
    {
        borderManager->setLeftProportion (i, defaults.left[i]);
        borderManager->setRightProportion (i, defaults.right[i]);
    }
    // The window's own edges are not borders between parts.
    borderManager->showsLeftOuterCursor = false;
    borderManager->showsRightOuterCursor = false;
    borderManager->showsFirstTopCursor = false;
    borderManager->showsLastBottomCursor = false;

    editorBottomGrip = std::make_unique<VResizableBorderManager::Grip> (*editorAndMeter, VResizableBorderManager::bottom);
    addAndMakeVisible (*editorBottomGrip);
    borderManager->restoreLayout();
}

VMainView::Layout VMainView::getLayout() const
{
    Layout layout;
    layout.leftColumn = borderManager->leftStackProportion;
    layout.rightColumn = borderManager->rightStackProportion;
    for (int i = 0; i < 2; ++i)
    {
        layout.left[i] = borderManager->getLeftProportion (i);
        layout.right[i] = borderManager->getRightProportion (i);
    }
    return layout;
}

void VMainView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VMainView::resized()
{
    if (borderManager == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    // The proportions' shares, moved where a part would fall below its minimum.
    const int leftWidth = borderManager->getLeftColumnWidth (w, 0);
    const int gap = borderManager->getGap();

    const int filesHeight = borderManager->getFirstHeight (true, h, gap, leftWidth);
    fileTabs->setBounds (0, 0, leftWidth, filesHeight);
    panelTabs->setBounds (0, filesHeight + gap, leftWidth, juce::jmax (0, h - filesHeight - gap));

    const int editorHeight = borderManager->getFirstHeight (false, h, gap, w - leftWidth);
    editorAndMeter->setBounds (leftWidth, 0, w - leftWidth, editorHeight);
    transportArea->setBounds (leftWidth, editorHeight + gap, w - leftWidth, juce::jmax (0, h - editorHeight - gap));

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
}

juce::Component* VMainView::getFileTabs() const noexcept  { return fileTabs.get(); }
juce::Component* VMainView::getPanelTabs() const noexcept { return panelTabs.get(); }
juce::Component* VMainView::getProgressView() const noexcept { return progressView.get(); }

//==============================================================================
bool VMainView::isReady() const
{
    auto* file = engine->getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady;
}

std::vector<VMainCommand> VMainView::makeCommandTable()
{
    using namespace VCommandIds;
    using Key = juce::KeyPress;
    using Mods = juce::ModifierKeys;
    const auto ctrl = Mods::commandModifier, shift = Mods::shiftModifier, alt = Mods::altModifier;
    const auto text = VMainCommands::text;
    const auto dots = VMainCommands::opensWindow;
    auto& settings = context.settings;

    const auto ready = [this] { return isReady(); };
    const auto hasSelection = [this] { return isReady() && ! engine->getCurrentFile()->getSelection().isEmpty(); };
    const auto busy = [this] { return engine->isPlaying() || engine->isRecording(); };
    const auto onReadyFile = [this] (auto action)
    {
        return [this, action]
        {
            if (isReady())
                action (*engine->getCurrentFile());
        };
    };
    const auto setting = [&settings] (const char* key) { return [&settings, key] { return settings.getBoolValue (key, false); }; };

    return {
        { newFile, text ("New"), "File", { Key ('n', ctrl, 0) }, false, {}, {}, [this] { openDialog<VMainDialogs::NewFile> (VDialogIds::newFile, [this] (auto& r) { createNewFile (r); }); } },
        { open, dots ("Open"), "File", { Key ('o', ctrl, 0) }, false, {}, {}, [this] { showOpenFileChooser(); } },
        { importRawData, dots ("Import Raw Data"), "File", {}, false, {}, {}, [this] { openDialog<VMainDialogs::ImportRawData> (VDialogIds::importRawData, [this] (auto& r) { importRawFile (r); }); } },
        { save, text ("Save"), "File", { Key ('s', ctrl, 0) }, false,
          [this, busy] { return engine->getCurrentFile() != nullptr && ! busy(); },
          {}, onReadyFile ([] (VAudioFile& file) { file.save (false); }) },
        { exportFile, dots ("Export"), "File", { Key ('s', ctrl | shift, 0) }, true,
          [ready, busy] { return ready() && ! busy(); }, {}, [this] { openDialog<VMainDialogs::ExportFile> (VDialogIds::exportFile, [this] (auto& r) { exportCurrentFile (r); }); } },
        { batch, dots ("Batch"), "File", {}, false,
          [this]
          {
              // Every open file must be ready for a batch, and nothing may play.
              bool allReady = engine->getNumFiles() > 0;
              for (int i = 0; i < engine->getNumFiles() && allReady; ++i)
                  if (auto* open = engine->getFile (i))
                      allReady = open->getStatus() == statusReady;
              return allReady && ! engine->isPlaying();
          },
          {}, [this] { openBatchWindow(); } },
        { preferences, dots ("Preferences"), "File", { Key (',', ctrl, 0) }, true, {}, {},
          [this] { openDialog (VDialogIds::preferences, &preferencesApplyThemselves); } },
        { exitProgram, text ("Exit"), "File", {}, false, {}, {},
          []
          {
              if (auto* app = juce::JUCEApplicationBase::getInstance())
                  app->systemRequestedQuit();
          } },
        { undo, text ("Undo"), "Edit", { Key ('z', ctrl, 0) }, false,
          [this, ready] { return ready() && engine->getCurrentFile()->getHistoryIndex() >= 1; },
          {}, onReadyFile ([] (VAudioFile& file) { file.undo(); }) },
        { redo, text ("Redo"), "Edit", { Key ('z', ctrl | shift, 0) }, true,
          [this, ready]
          {
              auto* file = engine->getCurrentFile();
              return ready() && file->getHistoryIndex() < file->getNumHistoryEntries() - 1;
          },
          {}, onReadyFile ([] (VAudioFile& file) { file.redo(); }) },
        { selectAll, text ("Select All"), "Edit", { Key ('a', ctrl, 0) }, true, ready, {},
          onReadyFile ([] (VAudioFile& file)
                       {
                           const auto length = file.getLength();
                           file.setSelection (length < 1 ? juce::Range<juce::int64>() : juce::Range<juce::int64> (0, length), true);
                       }) },
        { cut, text ("Cut"), "Edit", { Key ('x', ctrl, 0) }, false, hasSelection, {}, [this] { engine->cut(); } },
        { copy, text ("Copy"), "Edit", { Key ('c', ctrl, 0) }, false, ready, {}, [this] { engine->copy(); } },
        { paste, text ("Paste"), "Edit", { Key ('v', ctrl, 0) }, false,
          [this, ready] { return ready() && engine->getClipboard() != nullptr; }, {}, [this] { engine->paste(); } },
        { deleteSelection, text ("Delete"), "Edit", { Key (Key::deleteKey), Key (Key::backspaceKey) }, false, hasSelection, {},
          [this, hasSelection]
          {
              if (hasSelection())
                  engine->getCurrentFile()->removeRange (engine->getCurrentFile()->getSelection());
              else
                  juce::LookAndFeel::getDefaultLookAndFeel().playAlertSound();
          } },
        { moveLeft, text ("Move Left"), "Edit", { Key (Key::leftKey, alt, 0) }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { editorAndMeter->scrollStep (true); }) },
        { moveRight, text ("Move Right"), "Edit", { Key (Key::rightKey, alt, 0) }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { editorAndMeter->scrollStep (false); }) },
        { zoomIn, text ("Zoom In"), "Edit", { Key ('=') }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { editorAndMeter->zoomStep (true); }) },
        { zoomOut, text ("Zoom Out"), "Edit", { Key ('-') }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { editorAndMeter->zoomStep (false); }) },
        { toggleSpectrogram,
          [&settings] { return settings.getBoolValue (VSettingKeys::showSpectralView, false) ? TRANS ("Hide Spectrogram") : TRANS ("Show Spectrogram"); },
          "View", {}, false, ready, {},
          [this, &settings]
          {
              const bool show = ! settings.getBoolValue (VSettingKeys::showSpectralView, false);
              settings.setValue (VSettingKeys::showSpectralView, show);
              context.commands.commandManager.commandStatusChanged();
              editorAndMeter->setSpectralViewVisible (show);
          } },
        { followTurnPage, text ("Playback Follow: Turn Page"), "View", {}, false, {}, setting (VSettingKeys::playbackTurnPage),
          [this] { toggleSetting (VSettingKeys::playbackTurnPage, VSettingKeys::playbackScroll); } },
        { followScroll, text ("Playback Follow: Scroll"), "View", {}, false, {}, setting (VSettingKeys::playbackScroll),
          [this] { toggleSetting (VSettingKeys::playbackScroll, VSettingKeys::playbackTurnPage); } },
        { playPause, [this] { return engine->isPlaying() ? TRANS ("Pause") : TRANS ("Play"); }, "Transport", { Key (' ') }, false,
          ready, {},
          [this]
          {
              if (engine->isRecording())
                  engine->toggleRecording();
              else if (engine->isPlaying())
                  engine->stopPlayback();
              else
                  engine->startPlayback();
          } },
        { loop, text ("Loop"), "Transport", { Key ('L', ctrl, 0) }, false, ready, [this] { return engine->isLooping(); },
          [this] { engine->setLooping (! engine->isLooping()); } },
        { sampleTypeConversion, text ("Sample Rate/Depth Conversion"), "Process", {}, false, ready, {},
          [this] { openDialog<VMainDialogs::SampleTypeConvert> (VDialogIds::sampleTypeConvert, [this] (auto& r) { convertCurrentFile (r); }); } },
        { normalize, text ("Normalize"), "Process", {}, false, ready, {}, [this] { openDialog<VMainDialogs::Normalize> (VDialogIds::normalize, [this] (auto& r) { normalizeCurrentFile (r); }); } },
        { generateNoise, text ("Generate Noise"), "Process", {}, false, ready, {},
          [this] { openProcessor (VProcessorIds::noiseGenerator, nullptr, nullptr); } },
        { about, [] { return TRANS ("About") + " " + VPlatform::applicationName + "..."; }, "Help", {}, false, {}, {},
          [this] { showAboutPanel(); } },
        { documentation, dots ("Documentation"), "Help", { Key (Key::F1Key) }, false, {}, {}, [this] { openManual(); } },
        { engineBasicTest, text ("Engine Basic Test"), "Debug", {}, false, {}, {}, [this] { runSelfTests ("Audio Engine Test"); } },
        { sampleTypeConvertTest, text ("Sample Type Convert Test"), "Debug", {}, false, {}, {},
          [this] { runSelfTests ("Sample Type Convert Test"); } },
    };
}

void VMainView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commandTable->getAllCommands (commands);
}

void VMainView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    commandTable->getCommandInfo (id, info);
}

bool VMainView::perform (const InvocationInfo& invocation)
{
    return commandTable->perform (invocation.commandID);
}

void VMainView::toggleSetting (const char* key, const char* clearedWhenOn)
{
    auto& settings = context.settings;
    const bool on = ! settings.getBoolValue (key, false);
    settings.setValue (key, on);
    if (on)
        settings.setValue (clearedWhenOn, "");
    context.commands.commandStatesChanged();
}

void VMainView::showOpenFileChooser()
{
    auto* settings = &context.settings;
    VFileChoice::Request request;
    request.title = TRANS ("Open Audio File");
    request.initialFileOrFolder = juce::File (settings->getValue (VSettingKeys::openPath));
    request.pattern = engine->getFormatManager().getReadableFilesWildcard();
    const auto chosen = VFileChoice::chooseFile (request);
    if (chosen == juce::File() || chosen.isDirectory())
        return;
    if (auto* opened = engine->openFile (chosen.getFullPathName(), {}))
        if (engine->getCurrentFile() == nullptr)
            engine->setCurrentFile (opened);
    settings->setValue (VSettingKeys::openPath, chosen.getFullPathName());
}

void VMainView::showAboutPanel()
{
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<VAboutPanel>();
        aboutPanel->setComponentID (aboutPanelName);
        addAndMakeVisible (*aboutPanel);
    }
    aboutPanel->setVisible (true);
    aboutPanel->toFront (false);
    aboutPanel->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
}

void VMainView::openManual()
{
    const auto language = VPlatform::getUserLanguageCode();
    const auto manual = VPlatform::getResourceFolder().getChildFile (manualsFolder)
                            .getChildFile (language.contains ("zh") ? chineseManual : englishManual);
    // Opened by the desktop's handler with the path as one argument; never run, whatever its mode.
    if (manual.existsAsFile())
        VDesktopOpener::openFile (manual);
}

void VMainView::runSelfTests (const juce::String& name)
{
    juce::Array<juce::UnitTest*> tests;
    for (auto* test : juce::UnitTest::getAllTests())
        if (test->getName() == name)
            tests.add (test);
    testRunner->runTests (tests);
}

//==============================================================================
template <typename Result>
void VMainView::openDialog (const char* identifier, std::function<void (const Result&)> onResult)
{
    // One listener per dialog for the view's life: a closed dialog may outlive its window's list entry.
    auto& listener = dialogListeners[identifier];
    if (listener == nullptr)
        listener = std::make_unique<VMainDialogs::TypedListener<Result>> (std::move (onResult));
    openDialog (identifier, listener.get());
}

void VMainView::exportCurrentFile (const VMainDialogs::ExportFile& request)
{
    if (auto* file = engine->getCurrentFile())
        file->saveAs (request.path, request.info, request.quality, request.dither);
}

void VMainView::convertCurrentFile (const VMainDialogs::SampleTypeConvert& request)
{
    auto* file = engine->getCurrentFile();
    if (file == nullptr)
        return;
    const auto info = file->getInfo();
    if ((int) request.sampleRate == info.sampleRate && request.channels == info.numChannels && request.bitDepth == info.bitsPerSample)
        return;
    file->convertSampleType (request.sampleRate, request.channels, request.bitDepth, request.quality, request.dither);
}

void VMainView::normalizeCurrentFile (const VMainDialogs::Normalize& request)
{
    if (auto* file = engine->getCurrentFile())
        file->normalize (request.channelIndependent, request.removeDC, request.targetMaximum);
}

void VMainView::createNewFile (const VMainDialogs::NewFile& request)
{
    if (auto* created = engine->newFile (request.name, request.sampleRate, request.channels))
        engine->setCurrentFile (created);
}

void VMainView::importRawFile (const VMainDialogs::ImportRawData& request)
{
    if (auto* opened = engine->openFile (request.path, request.info))
        engine->setCurrentFile (opened);
}

//==============================================================================
void VMainView::audioEngineFileLoaded (VAudioFile* file)
{
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    closeProcessorWindows (true);
    updateLevelMeterChannels (file->getInfo().numChannels, false);
}

void VMainView::audioEngineFileStatusChanged (VAudioFile* file)
{
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    // A failed load runs nothing more: its document is about to close.
    if (file->getStatus() == statusReady || file->getStatus() == statusLoadFailed)
        removeProgress();
    else
        showOrUpdateProgress (*file);
    updateLevelMeterChannels (file->getInfo().numChannels, false);
}

void VMainView::audioEngineSaveAsRequested (VAudioFile* file)
{
    saveAsFlow->start (file);
}

void VMainView::audioEngineActionFinished (VAudioFile* file)
{
    saveAsFlow->actionFinished (file);
}

void VMainView::audioEngineFilesChanged()
{
    // The document of the open question has closed: the question goes with it.
    if (questionFile != nullptr && ! context.engine.isOpen (questionFile) && saveAlertWindow.isCurrentlyModal())
        saveAlertWindow.exitModalState (noAnswer);
    saveAsFlow->filesChanged();
}

int VMainView::audioEngineFileModifiedAlert (VAudioFile* file)
{
    if (file == nullptr || questionFile != nullptr)
        return noAnswer;
    questionFile = file;
    saveAlertWindow.setMessage (file->getFileName (false) + TRANS (" has been modified. Do you want to save the changes?"));

    if (isTimerRunning())
    {
        stopTimer();
        setFloatingWindowsOnTop (false);
    }

    const auto screen = getScreenBounds();
    saveAlertWindow.setTopLeftPosition (screen.getX() + (getWidth() - saveAlertWindow.getWidth()) / 2,
                                        screen.getY() + (getHeight() - saveAlertWindow.getHeight()) / 2);
    // The box went on the desktop with the view, and windows made since cover it. A window manager
    // raises a box it maps; without one only a new native window starts on top, so it gets one.
    if (auto* peer = saveAlertWindow.getPeer())
    {
        const auto styleFlags = peer->getStyleFlags();
        saveAlertWindow.removeFromDesktop();
        saveAlertWindow.addToDesktop (styleFlags);
    }
    // Modal for input, not a loop of its own: the engine hears the answer when a button ends it.
    saveAlertWindow.enterModalState (true, juce::ModalCallbackFunction::create (
                                               [safe = juce::Component::SafePointer<VMainView> (this)] (int answer)
                                               {
                                                   if (safe != nullptr)
                                                       safe->saveQuestionAnswered (answer);
                                               }));
    return answerLater;
}

void VMainView::saveQuestionAnswered (int answer)
{
    auto* file = std::exchange (questionFile, nullptr);
    saveAlertWindow.setVisible (false);
    if (getNumFloatingWindows() > 0)
        startTimer (floatingWindowTimerMs);
    if (! context.engine.isOpen (file))
        return;

    // Closed by other means than its buttons: as Escape does, the document stays open.
    const auto closeAnswer = answer == noAnswer ? cancel : (CloseAnswer) answer;
    const bool saving = closeAnswer == saveAndClose || closeAnswer == saveAll;
    saveWithoutPath = saving && ! file->hasUsablePath() ? file : nullptr;
    engine->closeFile (file, closeAnswer);
}

VAudioFile* VMainView::takeSaveWithoutPath()
{
    auto* file = std::exchange (saveWithoutPath, nullptr);
    return context.engine.isOpen (file) ? file : nullptr;
}

void VMainView::audioEnginePlaybackStateChanged()
{
    editorAndMeter->setMeterRunning (engine->isPlaying());
}

void VMainView::audioEngineRecordStateChanged()
{
    editorAndMeter->setMeterRunning (engine->isRecording());
}

void VMainView::audioEngineCurrentFileChanged()
{
    const juce::ScopedLock sl (viewLock);
    auto* file = engine->getCurrentFile();
    if (file == nullptr)
    {
        // Processor windows work on the current file: when it goes, they close too, and so does
        // the progress of whatever it was running.
        closeProcessorWindows (true);
        removeProgress();
        return;
    }
    if (file->getStatus() == statusLoadFailed)
    {
        removeProgress();
    }
    else if (file->getStatus() == statusReady)
    {
        removeProgress();
        closeProcessorWindows (true);
        updateLevelMeterChannels (file->getInfo().numChannels, true);
    }
    else
    {
        showOrUpdateProgress (*file);
    }
}

void VMainView::showOrUpdateProgress (VAudioFile& file)
{
    if (progressView == nullptr)
    {
        progressView = std::make_unique<VProgressView> (context.engine, file.getCurrentJobName());
        addAndMakeVisible (*progressView);
        const auto composite = editorAndMeter->getBounds();
        progressView->setBounds (composite.getX(), composite.getY(), composite.getWidth(), getHeight());
        const auto waveform = editorAndMeter->getWaveformBounds();
        const int editorHeight = editorAndMeter->getHeight();
        const int top = juce::jmin (waveform.getY(), editorHeight);
        progressView->setTargetArea ({ waveform.getX(), top, waveform.getWidth(), editorHeight - top });
    }
    progressView->toFront (false);
    progressView->setProgress (file.getProgress(), file.getCurrentJobName());
}

void VMainView::removeProgress()
{
    progressView.reset();
}

void VMainView::updateLevelMeterChannels (int numChannels, bool reset)
{
    if (! editorAndMeter->hasLevelMeterView())
        return;
    if (! editorAndMeter->setMeterChannels (numChannels, reset))
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, makerTitle,
                                          TRANS ("Level meter is not compatible with the current file/device channel settings"));
}

//==============================================================================
void VMainView::registerFloatingWindow (juce::Component* window, WindowKind kind)
{
    if (window == nullptr)
        return;
    const juce::ScopedLock sl (viewLock);
    window->addComponentListener (this);
    floatingWindows.push_back ({ nullptr, window, kind, nullptr });
    startTimer (floatingWindowTimerMs);
}

void VMainView::ownFloatingWindow (std::unique_ptr<juce::Component> window, WindowKind kind, VAudioProcessor::Ptr processor)
{
    const juce::ScopedLock sl (viewLock);
    juce::Component::SafePointer<juce::Component> followed (window.get());
    floatingWindows.push_back ({ std::move (window), followed, kind, std::move (processor) });
    startTimer (floatingWindowTimerMs);
}

std::function<void()> VMainView::releaseLater (juce::Component& window)
{
    return [view = juce::Component::SafePointer<VMainView> (this), target = juce::Component::SafePointer<juce::Component> (&window)]
    {
        juce::MessageManager::callAsync ([view, target]
                                         {
                                             if (view != nullptr && target != nullptr)
                                                 view->releaseFloatingWindow (target.getComponent());
                                         });
    };
}

void VMainView::releaseFloatingWindow (juce::Component* window)
{
    const juce::ScopedLock sl (viewLock);
    const auto it = std::find_if (floatingWindows.begin(), floatingWindows.end(),
                                  [window] (const FloatingWindow& entry) { return entry.owned != nullptr && entry.owned.get() == window; });
    if (it == floatingWindows.end())
        return;
    auto entry = std::move (*it);
    floatingWindows.erase (it);
    releaseEntry (entry);
    if (floatingWindows.empty())
        stopTimer();
}

void VMainView::releaseEntry (FloatingWindow& entry)
{
    // The window goes first: its frame view saves "Last used" while the processor is in the chain.
    entry.owned.reset();
    if (entry.processor != nullptr)
        engine->getMainTrack()->removeProcessor (entry.processor.get());
    entry.processor = nullptr;
}

bool VMainView::isWindowShowing (const juce::String& identifier) const
{
    const juce::ScopedLock sl (viewLock);
    for (auto& entry : floatingWindows)
        if (entry.window != nullptr && entry.window->getComponentID() == identifier && isWindowShowingNow (*entry.window))
            return true;
    return false;
}

int VMainView::getNumFloatingWindows() const
{
    const juce::ScopedLock sl (viewLock);
    return (int) floatingWindows.size();
}

juce::Component* VMainView::getFloatingWindow (int index) const
{
    const juce::ScopedLock sl (viewLock);
    return juce::isPositiveAndBelow (index, (int) floatingWindows.size()) ? floatingWindows[(size_t) index].window.getComponent()
                                                                          : nullptr;
}

juce::Component* VMainView::openDialog (const juce::String& identifier, VDialogResultListener* listener)
{
    if (isWindowShowing (identifier))
        return nullptr;
    auto* window = VDialogFactory::getInstance()->createDialogWindow (context, identifier, listener);
    registerFloatingWindow (window, WindowKind::dialog);
    return window;
}

namespace
{
/** The batch view's way to the main view's dialogs and to the menu model's processors. */
struct BatchViewHost : VBatchView::Host
{
    BatchViewHost (VMainView& v, VMenuCommands& c) : view (&v), commands (c) {}

    juce::Component* openDialog (const juce::String& dialogId, VDialogResultListener* listener) override
    {
        return view != nullptr ? view->openDialog (dialogId, listener) : nullptr;
    }
    void addProcessorItems (juce::PopupMenu& menu) override
    {
        if (auto* bar = getMenuBar())
            bar->addProcessorItems (menu, true);
    }
    juce::String getProcessorForMenuId (int menuId, std::unique_ptr<juce::PluginDescription>& description) override
    {
        auto* bar = getMenuBar();
        return bar != nullptr ? bar->getProcessorForMenuId (menuId, description) : juce::String();
    }
    void openProcessorForMenuId (int menuId, VProcessorBatchJob* job) override
    {
        if (auto* bar = getMenuBar())
            bar->openProcessorForMenuId (menuId, job);
    }
    /** The main window's menu bar, which knows the processors and plug-ins. */
    VMainMenu* getMenuBar() const
    {
        return dynamic_cast<VMainMenu*> (commands.getMenuBar());
    }

    juce::Component::SafePointer<VMainView> view;
    VMenuCommands& commands;
};
} // namespace

juce::Component* VMainView::openBatchWindow()
{
    if (isWindowShowing (VBatchWindow::componentId))
        return nullptr;
    auto window = std::make_unique<VBatchWindow> (TRANS ("Batch"), juce::Colour (VBatchWindow::backgroundColour), getTopLevelComponent(),
                                                  context.commands.commandManager);
    window->setContentOwned (new VBatchView (std::make_unique<BatchViewHost> (*this, context.commands), context.engine), true);
    window->onClose = releaseLater (*window);
    const auto position = getFloatingWindowPosition (*window);
    window->setTopLeftPosition (position);
    showFloatingWindow (*window);
    auto* shown = window.get();
    ownFloatingWindow (std::move (window), WindowKind::batch);
    return shown;
}

juce::Point<int> VMainView::getFloatingWindowPosition (const juce::Component& window) const
{
    auto placed = window.getBounds().withPosition (0, 0);
    placed.setCentre (juce::Rectangle<int> (0, 0, getWidth(), getHeight()).getCentre());
    const auto s = getDisplayScale (*this);
    if (placed.getY() < 32.0 * s)
        placed.setY ((int) (2.0 * s + 32.0 * s));
    return VWindowPlacement::keepOnScreen (window, placed.getPosition());
}

void VMainView::openProcessor (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* batchJob)
{
    const juce::ScopedLock sl (viewLock);
    // A processor handed in is only referenced here; the last reference releases it.
    if (isWindowShowing (identifier))
        return;

    auto* file = engine->getCurrentFile();
    if (file == nullptr)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, makerTitle, TRANS ("Please load a file first."));
        return;
    }
    if (file->getStatus() != statusReady)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, makerTitle, TRANS ("Please wait for the file to be fully loaded."));
        return;
    }

    closeProcessorWindows (! isAnalyser (identifier));

    if (processor == nullptr)
        processor = VAudioProcessorFactory::getInstance()->createProcessor (identifier);
    if (processor == nullptr || processor->getProcessor() == nullptr)
    {
        VLogger::log ("Create processor failed: " + identifier);
        return;
    }

    engine->getMainTrack()->addProcessor (processor);

    auto window = std::make_unique<VAudioProcessorWindow> (TRANS (processor->getName()), juce::Colour (floatingBackground), processor,
                                                           getTopLevelComponent(), batchJob, context);
    window->setComponentID (identifier);
    window->onClose = releaseLater (*window);
    window->setTopLeftPosition (getFloatingWindowPosition (*window));
    showFloatingWindow (*window);
    ownFloatingWindow (std::move (window), isAnalyser (identifier) ? WindowKind::analyser : WindowKind::effect, processor);
}

void VMainView::closeProcessorWindows (bool includeAnalysers)
{
    const juce::ScopedLock sl (viewLock);
    std::vector<FloatingWindow> closing;
    for (auto it = floatingWindows.begin(); it != floatingWindows.end();)
    {
        const bool closes = it->kind == WindowKind::effect || (it->kind == WindowKind::analyser && includeAnalysers);
        if (closes)
        {
            closing.push_back (std::move (*it));
            it = floatingWindows.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& entry : closing)
        releaseEntry (entry);
    if (floatingWindows.empty())
        stopTimer();
}

void VMainView::componentBeingDeleted (juce::Component& window)
{
    const juce::ScopedLock sl (viewLock);
    window.removeComponentListener (this);
    // Only dialogs are followed this way; their own part is gone by now, so the entry is found by
    // the window's address.
    for (auto it = floatingWindows.begin(); it != floatingWindows.end();)
    {
        if (it->owned == nullptr && (it->window.getComponent() == &window || it->window == nullptr))
            it = floatingWindows.erase (it);
        else
            ++it;
    }
    if (floatingWindows.empty())
        stopTimer();
}

void VMainView::setFloatingWindowsOnTop (bool onTop)
{
    auto* mainWindow = getTopLevelComponent();
    for (auto& entry : floatingWindows)
    {
        auto* window = entry.window.getComponent();
        if (window == nullptr || ! isWindowShowingNow (*window))
            continue;
        if (onTop && ! window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (true);
        }
        else if (! onTop && window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (false);
            if (mainWindow != nullptr && mainWindow != window)
                window->toBehind (mainWindow);
            window->toFront (false);
        }
    }
}

bool VMainView::floatingWindowsBelongOnTop()
{
    return VForegroundWindow::getOwner() != VForegroundWindow::Owner::otherProcess;
}

void VMainView::showFloatingWindow (juce::Component& window)
{
    // Changing the on-top state of a window on the desktop replaces its native window, which
    // loses the focus and any click on its way: a new window starts in the state the timer keeps.
    window.setAlwaysOnTop (floatingWindowsBelongOnTop());
    window.setVisible (true);
}

void VMainView::timerCallback()
{
    const juce::ScopedLock sl (viewLock);
    setFloatingWindowsOnTop (floatingWindowsBelongOnTop());
}

void VMainView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != this)
        return;
    const juce::ScopedLock sl (viewLock);
    if (! isTimerRunning())
    {
        for (auto& entry : floatingWindows)
            if (entry.window != nullptr && isWindowShowingNow (*entry.window))
            {
                startTimer (floatingWindowTimerMs);
                break;
            }
    }
    else
    {
        stopTimer();
        setFloatingWindowsOnTop (false);
    }
}

//==============================================================================
void VMainView::setTimeUnit (int unit)
{
    editorAndMeter->setTimeUnit (unit);
}

void VMainView::setAmplitudeUnit (int unit)
{
    editorAndMeter->setAmplitudeUnit (unit);
}

void VMainView::stepSpectralResolution (bool up)
{
    editorAndMeter->stepSpectralResolution (up);
}
