#include "VMainView.h"

#include "ui/batch/VBatchView.h"
#include "ui/batch/VBatchWindow.h"

#include "app/VEditorAndMeterComposite.h"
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
constexpr const char* processorPrefix = "com.quellmooraudio.processor";
constexpr const char* manualsFolder = "Manuals";
constexpr const char* englishManual = "Klangorn Manual.pdf";
constexpr const char* chineseManual = "Klangorn\xe4\xbd\xbf\xe7\x94\xa8\xe8\xaf\xb4\xe6\x98\x8e.pdf";
constexpr const char* aboutPanelName = "AboutPanel";
constexpr int aboutWidth = 400, aboutHeight = 260;
constexpr int unusedCommandId = 2097197;  // between "About" and "Documentation"

bool isProcessorWindow (const juce::String& id) { return id.startsWith (processorPrefix); }
bool isAnalyser (const juce::String& id)        { return id.contains ("analyzer"); }
bool takesPartInOnTop (const juce::String& id)  { return id.contains ("processor") || id.contains ("dialog"); }

bool isWindowShowingNow (const juce::Component& window)
{
    if (! window.isVisible())
        return false;
    if (auto* parent = window.getParentComponent())
        return parent->isShowing();
    auto* peer = window.getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

/** Whether a document held by pointer is still open (it may have closed meanwhile). */
bool isOpen (VAudioEngine& engine, VAudioFile* file)
{
    return file != nullptr && engine.indexOfFile (file) >= 0;
}
} // namespace

//==============================================================================
/** The export dialog of a save that needed a path, bound to the document that asked (which need
    not be the current one) and forgetting it when it closes. */
class VMainView::SaveAsTarget : public VDialogResultListener
{
public:
    SaveAsTarget (VMainView& owner, VAudioFile* document) : view (owner), file (document) {}

    void dialogResultReturned (const juce::String&, VDialogResults& results) override
    {
        if (! isOpen (view.context.engine, file))
            return;
        const auto path = results[VDialogKeys::outputPathName].toString();
        if (path.isEmpty())
            return;
        saving = true;
        file->saveAs (path, VExportFileView::makeFileInfo (results),
                      (VConversionQuality) VExportFileView::getQuality (results),
                      (VDitherType) VExportFileView::getDither (results));
    }

    VMainView& view;
    VAudioFile* file;
    juce::Component::SafePointer<juce::Component> window;
    bool saving = false;
};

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
        auto windows = floatingWindows;
        floatingWindows.clear();
        for (auto& window : windows)
            if (window != nullptr)
            {
                window->removeComponentListener (this);
                auto* component = window.getComponent();
                delete component;
                releaseProcessorOf (component);
            }
    }

    for (int i = 0; i < saveAlertWindow.getNumChildComponents(); ++i)
        saveAlertWindow.getChildComponent (i)->setLookAndFeel (nullptr);

    progressView.reset();
    if (auto* about = findChildWithID (aboutPanelName))
        delete about;
    saveAsTarget.reset();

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
    const int leftWidth = (int) (w * borderManager->leftStackProportion);
    const auto scale = getDisplayScale (*this);
    const int gap = scale > 1.0 ? (int) std::floor (scale) : 0;

    const int filesHeight = (int) (h * borderManager->getFirstLeftProportion());
    fileTabs->setBounds (0, 0, leftWidth, filesHeight);
    panelTabs->setBounds (0, filesHeight + gap, leftWidth, juce::jmax (0, h - filesHeight - gap));

    const int editorHeight = (int) (h * borderManager->getFirstRightProportion());
    editorAndMeter->setBounds (leftWidth, 0, w - leftWidth, editorHeight);
    transportArea->setBounds (leftWidth, editorHeight + gap, w - leftWidth, juce::jmax (0, h - editorHeight - gap));

    if (auto* about = findChildWithID (aboutPanelName))
        about->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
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

void VMainView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (int id = VCommandIds::first; id <= VCommandIds::last; ++id)
        if (id != unusedCommandId)
            commands.add (id);
}

void VMainView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    using namespace VCommandIds;
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    auto* settings = &context.settings;
    auto* file = engine->getCurrentFile();
    const bool ready = isReady();
    const bool busy = engine->isPlaying() || engine->isRecording();
    const bool hasSelection = ready && ! file->getSelection().isEmpty();

    const auto make = [&info] (const juce::String& name, const char* category, int key, int mods, bool readOnly)
    {
        info.setInfo (name, {}, TRANS (category), readOnly ? juce::ApplicationCommandInfo::readOnlyInKeyEditor : 0);
        if (key != 0)
            info.addDefaultKeypress (key, juce::ModifierKeys (mods));
    };
    const auto dots = [] (const char* name) { return TRANS (name) + "..."; };

    switch (id)
    {
        case newFile:       make (TRANS ("New"), "File", 'n', ctrl, false); break;
        case open:          make (dots ("Open"), "File", 'o', ctrl, false); break;
        case importRawData: make (dots ("Import Raw Data"), "File", 0, 0, false); break;
        case save:          make (TRANS ("Save"), "File", 's', ctrl, false);
                            info.setActive (file != nullptr && ! busy); break;
        case exportFile:    make (dots ("Export"), "File", 's', ctrl | shift, true);
                            info.setActive (ready && ! busy); break;
        case batch:
        {
            // Every open file must be ready for a batch, and nothing may play.
            bool allReady = engine->getNumFiles() > 0;
            for (int i = 0; i < engine->getNumFiles() && allReady; ++i)
                if (auto* open = engine->getFile (i))
                    allReady = open->getStatus() == statusReady;
            make (dots ("Batch"), "File", 0, 0, false);
            info.setActive (allReady && ! engine->isPlaying());
            break;
        }
        case preferences:   make (dots ("Preferences"), "File", ',', ctrl, true); break;
        case exitProgram:   make (TRANS ("Exit"), "File", 0, 0, false); break;
        case undo:          make (TRANS ("Undo"), "Edit", 'z', ctrl, false);
                            info.setActive (ready && file->getHistoryIndex() >= 1); break;
        case redo:          make (TRANS ("Redo"), "Edit", 'z', ctrl | shift, true);
                            info.setActive (ready && file->getHistoryIndex() < file->getNumHistoryEntries() - 1); break;
        case selectAll:     make (TRANS ("Select All"), "Edit", 'a', ctrl, true); info.setActive (ready); break;
        case cut:           make (TRANS ("Cut"), "Edit", 'x', ctrl, false); info.setActive (hasSelection); break;
        case copy:          make (TRANS ("Copy"), "Edit", 'c', ctrl, false); info.setActive (ready); break;
        case paste:         make (TRANS ("Paste"), "Edit", 'v', ctrl, false);
                            info.setActive (ready && engine->getClipboard() != nullptr); break;
        case deleteSelection:
            make (TRANS ("Delete"), "Edit", juce::KeyPress::deleteKey, 0, false);
            info.addDefaultKeypress (juce::KeyPress::backspaceKey, juce::ModifierKeys());
            info.setActive (hasSelection);
            break;
        case moveLeft:      make (TRANS ("Move Left"), "Edit", juce::KeyPress::leftKey, alt, false); info.setActive (ready); break;
        case moveRight:     make (TRANS ("Move Right"), "Edit", juce::KeyPress::rightKey, alt, false); info.setActive (ready); break;
        case zoomIn:        make (TRANS ("Zoom In"), "Edit", '=', 0, false); info.setActive (ready); break;
        case zoomOut:       make (TRANS ("Zoom Out"), "Edit", '-', 0, false); info.setActive (ready); break;
        case toggleSpectrogram:
            make (settings->getBoolValue (VSettingKeys::showSpectralView, false) ? TRANS ("Hide Spectrogram")
                                                                                  : TRANS ("Show Spectrogram"),
                  "View", 0, 0, false);
            info.setActive (ready);
            break;
        case followTurnPage:
            make (TRANS ("Playback Follow: Turn Page"), "View", 0, 0, false);
            info.setTicked (settings->getBoolValue (VSettingKeys::playbackTurnPage, false));
            break;
        case followScroll:
            make (TRANS ("Playback Follow: Scroll"), "View", 0, 0, false);
            info.setTicked (settings->getBoolValue (VSettingKeys::playbackScroll, false));
            break;
        case playPause:     make (engine->isPlaying() ? TRANS ("Pause") : TRANS ("Play"), "Transport", ' ', 0, false);
                            info.setActive (ready); break;
        case loop:          make (TRANS ("Loop"), "Transport", 'L', ctrl, false);
                            info.setActive (ready); info.setTicked (engine->isLooping()); break;
        case sampleTypeConversion: make (TRANS ("Sample Rate/Depth Conversion"), "Process", 0, 0, false); info.setActive (ready); break;
        case normalize:     make (TRANS ("Normalize"), "Process", 0, 0, false); info.setActive (ready); break;
        case generateNoise: make (TRANS ("Generate Noise"), "Process", 0, 0, false); info.setActive (ready); break;
        case about:         make (TRANS ("About") + " " + VPlatform::applicationName + "...", "Help", 0, 0, false); break;
        case documentation: make (dots ("Documentation"), "Help", juce::KeyPress::F1Key, 0, false); break;
        case engineBasicTest:       make (TRANS ("Engine Basic Test"), "Debug", 0, 0, false); break;
        case sampleTypeConvertTest: make (TRANS ("Sample Type Convert Test"), "Debug", 0, 0, false); break;
        default: break;
    }
}

bool VMainView::perform (const InvocationInfo& invocation)
{
    using namespace VCommandIds;
    auto* file = engine->getCurrentFile();
    const bool ready = isReady();

    switch (invocation.commandID)
    {
        case newFile:       openDialog (VDialogIds::newFile, this); break;
        case open:          showOpenFileChooser(); break;
        case importRawData: openDialog (VDialogIds::importRawData, this); break;
        case save:          if (ready) file->save (false); break;
        case exportFile:    openDialog (VDialogIds::exportFile, this); break;
        case batch:         openBatchWindow(); break;
        case preferences:   openDialog (VDialogIds::preferences, this); break;
        case exitProgram:
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
            break;
        case undo:          if (ready) file->undo(); break;
        case redo:          if (ready) file->redo(); break;
        case selectAll:
            if (ready)
            {
                const auto length = file->getLength();
                file->setSelection (length < 1 ? juce::Range<juce::int64>() : juce::Range<juce::int64> (0, length), true);
            }
            break;
        case cut:           engine->cut(); break;
        case copy:          engine->copy(); break;
        case paste:         engine->paste(); break;
        case deleteSelection:
            if (ready && ! file->getSelection().isEmpty())
                file->removeRange (file->getSelection());
            else
                juce::LookAndFeel::getDefaultLookAndFeel().playAlertSound();
            break;
        case moveLeft:      if (ready) editorAndMeter->scrollStep (true); break;
        case moveRight:     if (ready) editorAndMeter->scrollStep (false); break;
        case zoomIn:        if (ready) editorAndMeter->zoomStep (true); break;
        case zoomOut:       if (ready) editorAndMeter->zoomStep (false); break;
        case toggleSpectrogram:
        {
            auto* settings = &context.settings;
            const bool show = ! settings->getBoolValue (VSettingKeys::showSpectralView, false);
            settings->setValue (VSettingKeys::showSpectralView, show);
            context.commands.commandStatesChanged();
            editorAndMeter->setSpectralViewVisible (show);
            break;
        }
        case followTurnPage: toggleSetting (VSettingKeys::playbackTurnPage, VSettingKeys::playbackScroll); break;
        case followScroll:   toggleSetting (VSettingKeys::playbackScroll, VSettingKeys::playbackTurnPage); break;
        case playPause:
            if (engine->isRecording())
                engine->toggleRecording();
            else if (engine->isPlaying())
                engine->stopPlayback();
            else
                engine->startPlayback();
            break;
        case loop:          engine->setLooping (! engine->isLooping()); break;
        case sampleTypeConversion: openDialog (VDialogIds::sampleTypeConvert, this); break;
        case normalize:     openDialog (VDialogIds::normalize, this); break;
        case generateNoise: openProcessor (VProcessorIds::noiseGenerator, nullptr, nullptr); break;
        case about:         showAboutPanel(); break;
        case documentation: openManual(); break;
        case engineBasicTest:       runSelfTests ("Audio Engine Test"); break;
        case sampleTypeConvertTest: runSelfTests ("Sample Type Convert Test"); break;
        default: return false;
    }
    return true;
}

void VMainView::toggleSetting (const char* key, const char* clearedWhenOn)
{
    auto* settings = &context.settings;
    const bool on = ! settings->getBoolValue (key, false);
    settings->setValue (key, on);
    if (on)
        settings->setValue (clearedWhenOn, "");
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
    auto* about = findChildWithID (aboutPanelName);
    if (about == nullptr)
    {
        about = new VAboutPanel();
        about->setComponentID (aboutPanelName);
        addAndMakeVisible (about);
    }
    about->setVisible (true);
    about->toFront (false);
    about->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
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
void VMainView::dialogResultReturned (const juce::String& dialogId, VDialogResults& results)
{
    auto* file = engine->getCurrentFile();
    const auto intValue = [&results] (const char* key) { return (int) results[key]; };

    if (dialogId == VDialogIds::newFile)
    {
        createNewFile (results);
    }
    else if (dialogId == VDialogIds::exportFile)
    {
        if (file != nullptr)
            file->saveAs (results[VDialogKeys::outputPathName].toString(), VExportFileView::makeFileInfo (results),
                          (VConversionQuality) VExportFileView::getQuality (results),
                          (VDitherType) VExportFileView::getDither (results));
    }
    else if (dialogId == VDialogIds::sampleTypeConvert)
    {
        if (file == nullptr)
            return;
        const auto info = file->getInfo();
        const int rate = intValue (VDialogKeys::sampleRate), channels = intValue (VDialogKeys::channels),
                  bits = intValue (VDialogKeys::bitDepth);
        if (rate == info.sampleRate && channels == info.numChannels && bits == info.bitsPerSample)
            return;
        file->convertSampleType ((double) results[VDialogKeys::sampleRate], channels, bits,
                                 (VConversionQuality) intValue (VDialogKeys::quality),
                                 (VDitherType) intValue (VDialogKeys::dither));
    }
    else if (dialogId == VDialogIds::normalize)
    {
        if (file != nullptr)
            file->normalize ((bool) results[VDialogKeys::channelIndependent], (bool) results[VDialogKeys::removeDC],
                             (float) (double) results[VDialogKeys::targetMaximum]);
    }
    else if (dialogId == VDialogIds::importRawData)
    {
        VAudioFileInfo info;
        info.sampleRate = intValue (VDialogKeys::sampleRate);
        info.numChannels = intValue (VDialogKeys::channels);
        info.bitsPerSample = intValue (VDialogKeys::bitDepth);
        info.rawDataOffset = (int) (juce::int64) results[VDialogKeys::offset];
        if (auto* opened = engine->openFile (results[VDialogKeys::filePath].toString(), info))
            engine->setCurrentFile (opened);
    }
}

void VMainView::createNewFile (const VDialogResults& results)
{
    if (auto* created = engine->newFile (results[VDialogKeys::fileName].toString(),
                                         (double) results[VDialogKeys::sampleRate],
                                         (int) results[VDialogKeys::channels]))
        engine->setCurrentFile (created);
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
    if (! isOpen (context.engine, file) || (saveAsTarget != nullptr && saveAsTarget->window != nullptr))
        return;

    // The dialog describes and saves the document that asked, not whichever one is current.
    saveAsTarget = std::make_unique<SaveAsTarget> (*this, file);
    auto* window = VDialogFactory::showDialogWindow (VDialogIds::exportFile, VDialogFactory::getTitle (VDialogIds::exportFile),
                                                     std::make_unique<VExportFileView> (saveAsTarget.get(), file, context.settings));
    saveAsTarget->window = window;
    registerFloatingWindow (window);
}

void VMainView::audioEngineActionFinished (VAudioFile* file)
{
    if (saveAsTarget == nullptr || ! saveAsTarget->saving || saveAsTarget->file != file)
        return;
    // The save-as queues a conversion first when asked to; the save itself decides.
    if (file->hasPendingActions())
        return;
    const bool saved = ! file->isModified() && file->hasUsablePath();
    auto finished = std::move (saveAsTarget);
    if (onSaveAsFinished)
        onSaveAsFinished (file, saved);
}

void VMainView::audioEngineFilesChanged()
{
    if (saveAsTarget != nullptr && ! isOpen (context.engine, saveAsTarget->file))
    {
        auto* file = saveAsTarget->file;
        if (saveAsTarget->window != nullptr)
            saveAsTarget->window->removeComponentListener (this), delete saveAsTarget->window.getComponent();
        saveAsTarget.reset();
        if (onSaveAsFinished)
            onSaveAsFinished (file, false);
    }
}

int VMainView::audioEngineFileModifiedAlert (VAudioFile* file)
{
    if (file != nullptr)
        saveAlertWindow.setMessage (file->getFileName (false) + TRANS (" has been modified. Do you want to save the changes?"));

    const bool timerWasRunning = isTimerRunning();
    if (timerWasRunning)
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
    const auto answer = saveAlertWindow.runModalLoop();
    if (saveAlertWindow.isCurrentlyModal())
        saveAlertWindow.exitModalState (0);
    else
        saveAlertWindow.setVisible (false);

    if (getNumFloatingWindows() > 0)
        startTimer (floatingWindowTimerMs);

    const bool saving = answer == saveAndClose || answer == saveAll;
    saveWithoutPath = saving && file != nullptr && ! file->hasUsablePath() ? file : nullptr;
    return answer;
}

VAudioFile* VMainView::takeSaveWithoutPath()
{
    auto* file = std::exchange (saveWithoutPath, nullptr);
    return isOpen (context.engine, file) ? file : nullptr;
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
void VMainView::registerFloatingWindow (juce::Component* window)
{
    if (window == nullptr)
        return;
    const juce::ScopedLock sl (viewLock);
    window->addComponentListener (this);
    floatingWindows.add (window);
    startTimer (floatingWindowTimerMs);
}

bool VMainView::isWindowShowing (const juce::String& identifier) const
{
    const juce::ScopedLock sl (viewLock);
    for (auto& window : floatingWindows)
        if (window != nullptr && window->getComponentID() == identifier && isWindowShowingNow (*window))
            return true;
    return false;
}

int VMainView::getNumFloatingWindows() const
{
    const juce::ScopedLock sl (viewLock);
    return floatingWindows.size();
}

juce::Component* VMainView::getFloatingWindow (int index) const
{
    const juce::ScopedLock sl (viewLock);
    return juce::isPositiveAndBelow (index, floatingWindows.size()) ? floatingWindows.getReference (index).getComponent()
                                                                    : nullptr;
}

juce::Component* VMainView::openDialog (const juce::String& identifier, VDialogResultListener* listener)
{
    if (isWindowShowing (identifier))
        return nullptr;
    auto* window = VDialogFactory::getInstance()->createDialogWindow (context, identifier, listener);
    registerFloatingWindow (window);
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
    auto* window = new VBatchWindow (TRANS ("Batch"), juce::Colour (VBatchWindow::backgroundColour), getTopLevelComponent(),
                                   context.commands.commandManager);
    window->setContentOwned (new VBatchView (std::make_unique<BatchViewHost> (*this, context.commands), context.engine), true);
    const auto position = getFloatingWindowPosition (window->getBounds());
    window->setTopLeftPosition (position);
    showFloatingWindow (*window);
    registerFloatingWindow (window);
    return window;
}

juce::Point<int> VMainView::getFloatingWindowPosition (juce::Rectangle<int> windowBounds) const
{
    auto placed = windowBounds.withPosition (0, 0);
    placed.setCentre (juce::Rectangle<int> (0, 0, getWidth(), getHeight()).getCentre());
    const auto s = getDisplayScale (*this);
    if (placed.getY() < 32.0 * s)
        placed.setY ((int) (2.0 * s + 32.0 * s));
    return placed.getPosition();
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

    auto* window = new VAudioProcessorWindow (TRANS (processor->getName()), juce::Colour (floatingBackground), processor,
                                              getTopLevelComponent(), batchJob, context);
    window->setComponentID (identifier);
    window->setTopLeftPosition (getFloatingWindowPosition (window->getBounds()));
    showFloatingWindow (*window);
    windowProcessors[window] = processor;
    registerFloatingWindow (window);
}

void VMainView::releaseProcessorOf (juce::Component* window)
{
    const auto found = windowProcessors.find (window);
    if (found == windowProcessors.end())
        return;
    const auto processor = found->second;
    windowProcessors.erase (found);
    engine->getMainTrack()->removeProcessor (processor.get());
}

void VMainView::closeProcessorWindows (bool includeAnalysers)
{
    const juce::ScopedLock sl (viewLock);
    for (int i = floatingWindows.size(); --i >= 0;)
    {
        auto* window = floatingWindows.getReference (i).getComponent();
        if (window == nullptr || ! isProcessorWindow (window->getComponentID()))
            continue;
        if (isAnalyser (window->getComponentID()) && ! includeAnalysers)
            continue;
        floatingWindows.remove (i);
        window->removeComponentListener (this);
        delete window;
        releaseProcessorOf (window);
    }
    if (floatingWindows.isEmpty())
        stopTimer();
}

void VMainView::componentBeingDeleted (juce::Component& window)
{
    const juce::ScopedLock sl (viewLock);
    // The window's own part is gone by now: its processor is found by the window's address.
    releaseProcessorOf (&window);

    for (int i = floatingWindows.size(); --i >= 0;)
        if (floatingWindows.getReference (i).getComponent() == &window || floatingWindows.getReference (i) == nullptr)
            floatingWindows.remove (i);
    window.removeComponentListener (this);
    if (floatingWindows.isEmpty())
        stopTimer();

    // The export dialog of a save without a path closed without a save: the save is abandoned.
    if (saveAsTarget != nullptr && saveAsTarget->window.getComponent() == &window && ! saveAsTarget->saving)
    {
        auto* file = saveAsTarget->file;
        saveAsTarget.reset();
        if (onSaveAsFinished)
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VMainView> (this), file]
                                             {
                                                 if (safe != nullptr && safe->onSaveAsFinished)
                                                     safe->onSaveAsFinished (file, false);
                                             });
    }
}

void VMainView::setFloatingWindowsOnTop (bool onTop)
{
    auto* mainWindow = getTopLevelComponent();
    for (auto& window : floatingWindows)
    {
        if (window == nullptr || ! takesPartInOnTop (window->getComponentID()) || ! isWindowShowingNow (*window))
            continue;
        if (onTop && ! window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (true);
        }
        else if (! onTop && window->isAlwaysOnTop())
        {
            window->setAlwaysOnTop (false);
            if (mainWindow != nullptr && mainWindow != window.getComponent())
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
    if (takesPartInOnTop (window.getComponentID()))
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
        for (auto& window : floatingWindows)
            if (window != nullptr && takesPartInOnTop (window->getComponentID()) && isWindowShowingNow (*window))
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
