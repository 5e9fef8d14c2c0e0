/*
 * Builds the main view's parts, lays them out and passes commands and requests on to the objects
 * that carry them out. Construction order matters: the command table exists before registration
 * asks for it, and the borders before the first size triggers a layout. From then on resized turns
 * the border manager's proportions into bounds. The destructor takes the helpers down while the
 * parts they refer to still exist, and the size is written to the settings for the next
 * construction to read.
 */
#include "VMainView.h"

#include "app/VEditorAndMeterComposite.h"
#include "app/VFileQuestions.h"
#include "app/VFloatingWindows.h"
#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/controls/VTabbedView.h"
#include "ui/dialogs/VAboutPanel.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/editor/VTransportView.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/panels/VFileBrowserView.h"
#include "ui/panels/VFileView.h"
#include "ui/panels/VHistoryView.h"
#include "ui/panels/VMetadataView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

namespace
{
constexpr juce::uint32 tabColour = VPalette::panelBackground;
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

    // The questions are given a reference to the floating windows, so the windows are made first
    // here and go later in the destructor.
    floatingWindows = std::make_unique<VFloatingWindows> (context, *this);
    fileQuestions = std::make_unique<VFileQuestions> (context, *this, *floatingWindows);
    programCommands = std::make_unique<VProgramCommands> (context, *this);
    // Registration calls getAllCommands and getCommandInfo on this view at once, so
    // programCommands must be set by now.
    context.commands.commandManager.registerAllCommandsForTarget (this);

    fileTabs = std::make_unique<VTabbedView>();
    fileTabs->addTab (TRANS ("Files"), juce::Colour (tabColour), new VFileView (context), true);
    panelTabs = std::make_unique<VTabbedView>();
    panelTabs->addTab (TRANS ("Metadata"), juce::Colour (tabColour), new VMetadataView (context.engine), true);
    panelTabs->addTab (TRANS ("Browser"), juce::Colour (tabColour), new VFileBrowserView (context), true);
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

    // Must precede setSize: resized does nothing without a border manager, and the parts would
    // stay without bounds.
    bindBorders();

    auto* settings = &context.settings;
    // The width's key decides for both: with a stored width and no stored height, the height is
    // 680.
    if (settings->containsKey (VSettingKeys::mainViewWidth))
    {
        setSize (settings->getIntValue (VSettingKeys::mainViewWidth, 960), settings->getIntValue (VSettingKeys::mainViewHeight, 680));
    }
    else
    {
        // When no display is found, 1200 x 850 is assumed, and 80 percent of it gives 960 x 680,
        // the defaults used above.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getScreenPosition());
        const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (1200, 850);
        setSize ((int) (area.getWidth() * 0.8), (int) (area.getHeight() * 0.8));
    }

    setOpaque (true);
    setLookAndFeel (&juce::Desktop::getInstance().getDefaultLookAndFeel());
    setWantsKeyboardFocus (true);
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
    // Goes while the parts it was given as raw pointers still exist; resized does nothing from
    // here on.
    borderManager.reset();

    floatingWindows.reset();
    aboutPanel.reset();

    setLookAndFeel (nullptr);
}

//==============================================================================
void VMainView::bindBorders()
{
    borderManager = std::make_unique<VResizableBorderManager> (*this, context.settings);
    // The parts are added from top to bottom: the upper part of a column belongs to index 0, the
    // lower to 1, as in Layout's arrays and in resized.
    borderManager->addLeftComponent (fileTabs.get());
    borderManager->addLeftComponent (panelTabs.get());
    borderManager->addRightComponent (editorAndMeter.get());
    borderManager->addRightComponent (transportArea.get());
    // The defaults go in before restoreLayout, so that a stored layout can replace them. Each pair
    // adds up to 1, for example 0.415 and 0.585 for the left column's parts.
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

    // Added after the editor, the grip lies in front of it and gets the mouse first.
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
    // A size set during construction or destruction can arrive without a manager.
    if (borderManager == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    // The proportions' shares, moved where a part would fall below its minimum.
    const int leftWidth = borderManager->getLeftColumnWidth (w, 0);
    const int gap = borderManager->getGap();

    // The upper part's height is asked for, the lower one takes the rest after the gap: with h
    // 680, gap 4 and filesHeight 280, the panels start at 284 and are 396 high. Where the gap
    // leaves no room, the lower height is 0, not negative.
    const int filesHeight = borderManager->getFirstHeight (true, h, gap, leftWidth);
    fileTabs->setBounds (0, 0, leftWidth, filesHeight);
    panelTabs->setBounds (0, filesHeight + gap, leftWidth, juce::jmax (0, h - filesHeight - gap));

    // The right column is divided on its own, so its border need not line up with the left one's;
    // the columns meet at leftWidth without a gap.
    const int editorHeight = borderManager->getFirstHeight (false, h, gap, w - leftWidth);
    editorAndMeter->setBounds (leftWidth, 0, w - leftWidth, editorHeight);
    transportArea->setBounds (leftWidth, editorHeight + gap, w - leftWidth, juce::jmax (0, h - editorHeight - gap));

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
}

juce::Component* VMainView::getFileTabs() const noexcept  { return fileTabs.get(); }
juce::Component* VMainView::getPanelTabs() const noexcept { return panelTabs.get(); }

//==============================================================================
void VMainView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    programCommands->getAllCommands (commands);
}

void VMainView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    programCommands->getCommandInfo (id, info);
}

bool VMainView::perform (const InvocationInfo& invocation)
{
    return programCommands->perform (invocation.commandID);
}

//==============================================================================
void VMainView::openDialog (const juce::String& dialogId, VDialogResultListener* listener)
{
    floatingWindows->openDialog (dialogId, listener);
}

void VMainView::openBatchWindow()
{
    floatingWindows->openBatchWindow();
}

juce::File VMainView::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    return VFileChoice::chooseFile ({ title, start, pattern, VFileChoice::Mode::openExistingFile });
}

void VMainView::showAboutPanel()
{
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<VAboutPanel>();
        aboutPanel->setComponentID (aboutPanelName);
        addAndMakeVisible (*aboutPanel);
    }
    // Outside the creation branch, so that a panel hidden since is shown and brought forward
    // again; false leaves the keyboard focus where it is.
    aboutPanel->setVisible (true);
    aboutPanel->toFront (false);
    aboutPanel->setBounds (getLocalBounds().withSizeKeepingCentre (aboutWidth, aboutHeight));
}

void VMainView::scrollStep (bool left) { editorAndMeter->scrollStep (left); }
void VMainView::zoomStep (bool in) { editorAndMeter->zoomStep (in); }
void VMainView::setSpectralViewVisible (bool visible) { editorAndMeter->setSpectralViewVisible (visible); }
void VMainView::stepSpectralResolution (bool up) { editorAndMeter->stepSpectralResolution (up); }

bool VMainView::isFullScreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() != nullptr;
}

void VMainView::toggleFullScreen()
{
    // Leaving is tested first and ends the mode for whichever component has it. Entering uses the
    // window around this view; a view not yet in a window is its own top level component, and
    // nothing happens unless that is on the desktop.
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() != nullptr)
        desktop.setKioskModeComponent (nullptr);
    else if (auto* window = getTopLevelComponent(); window->isOnDesktop())
        desktop.setKioskModeComponent (window, false);
}
