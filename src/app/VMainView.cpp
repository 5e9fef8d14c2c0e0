#include "VMainView.h"

#include "app/VEditorAndMeterComposite.h"
#include "app/VFileQuestions.h"
#include "app/VFloatingWindows.h"
#include "app/VMainCommands.h"
#include "app/VMainDialogs.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "platform/VDesktopOpener.h"
#include "platform/VPlatform.h"
#include "processors/core/VProcessorIds.h"
#include "ui/controls/VTabbedView.h"
#include "ui/dialogs/VAboutPanel.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/editor/VTransportView.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/panels/VFileBrowserView.h"
#include "ui/panels/VFileView.h"
#include "ui/panels/VHistoryView.h"
#include "ui/panels/VMetadataView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace
{
constexpr juce::uint32 tabColour = VPalette::panelBackground;
constexpr const char* manualsFolder = "Manuals";
constexpr const char* englishManual = "Klangorn Manual.pdf";
constexpr const char* chineseManual = "Klangorn\xe4\xbd\xbf\xe7\x94\xa8\xe8\xaf\xb4\xe6\x98\x8e.pdf";
constexpr const char* aboutPanelName = "AboutPanel";
constexpr int aboutWidth = 400, aboutHeight = 260;

} // namespace

//==============================================================================
VMainView::VMainView (VUiContext& contextToUse)
    : context (contextToUse)
{
    setName (componentName);
    // Processors create their editors through the registry; the composite asks for the level
    // meter's at once.
    VProcessorEditorRegistry::registerBuiltInEditors (context.engine);

    engine = &context.engine;
    floatingWindows = std::make_unique<VFloatingWindows> (context, *this);
    fileQuestions = std::make_unique<VFileQuestions> (context, *this, *floatingWindows);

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

    addChangeListener (floatingWindows.get());
}

VMainView::~VMainView()
{
    // Hears nothing more of the engine; a question still open is cancelled, so that the close
    // waiting for it ends.
    fileQuestions.reset();

    auto* settings = &context.settings;
    settings->setValue (VSettingKeys::mainViewWidth, getWidth());
    settings->setValue (VSettingKeys::mainViewHeight, getHeight());
    // Writes the proportions to the settings; it hears no more of the mouse.
    removeMouseListener (borderManager.get());
    borderManager.reset();

    removeChangeListener (floatingWindows.get());
    floatingWindows.reset();
    aboutPanel.reset();

    context.commands.removeTimeUnitListener (this);
    if (context.commands.getMainView() == this)
        context.commands.setMainView (nullptr);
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
    const int leftWidth = (int) (w * borderManager->leftStackProportion);
    const auto scale = getDisplayScale (*this);
    const int gap = scale > 1.0 ? (int) std::floor (scale) : 0;

    const int filesHeight = (int) (h * borderManager->getFirstLeftProportion());
    fileTabs->setBounds (0, 0, leftWidth, filesHeight);
    panelTabs->setBounds (0, filesHeight + gap, leftWidth, juce::jmax (0, h - filesHeight - gap));

    const int editorHeight = (int) (h * borderManager->getFirstRightProportion());
    editorAndMeter->setBounds (leftWidth, 0, w - leftWidth, editorHeight);
    transportArea->setBounds (leftWidth, editorHeight + gap, w - leftWidth, juce::jmax (0, h - editorHeight - gap));

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
}

juce::Component* VMainView::getFileTabs() const noexcept  { return fileTabs.get(); }
juce::Component* VMainView::getPanelTabs() const noexcept { return panelTabs.get(); }
juce::Component* VMainView::getProgressView() const noexcept { return fileQuestions->getProgressView(); }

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
          {}, [this] { floatingWindows->openBatchWindow(); } },
        { preferences, dots ("Preferences"), "File", { Key (',', ctrl, 0) }, true, {}, {},
          [this] { floatingWindows->openDialog (VDialogIds::preferences, &preferencesApplyThemselves); } },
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
          [this] { floatingWindows->openProcessor (VProcessorIds::noiseGenerator, nullptr, nullptr); } },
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
    floatingWindows->openDialog (identifier, listener.get());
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
void VMainView::openProcessor (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* batchJob)
{
    floatingWindows->openProcessor (identifier, std::move (processor), batchJob);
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
