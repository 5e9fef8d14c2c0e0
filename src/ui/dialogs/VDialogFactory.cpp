/*
 * Turns a dialog identifier into a panel, wraps the panel in a window and starts its modal state
 * without waiting for the result, which reaches the caller through the listener given to the
 * panel. Some panels are built here by name; others come from makers that registerPanel has
 * stored, which must happen before their dialog is asked for, or the window opens empty. The
 * returned window is not the caller's to delete: it goes when its modal state ends, so the pointer
 * must not be used after that.
 */
#include "ui/dialogs/VDialogFactory.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/dialogs/VImportRawDataView.h"
#include "ui/dialogs/VNewFileView.h"
#include "ui/dialogs/VNormalizedView.h"
#include "ui/dialogs/VSampleTypeConversionView.h"
#include "ui/dialogs/VWindowPlacement.h"

#include <map>

JUCE_IMPLEMENT_SINGLETON (VDialogFactory)

namespace
{
struct DialogEntry
{
    const char* id;
    // The English text is also the key that createDialogWindow hands to TRANS; NEEDS_TRANS only
    // marks it and changes nothing.
    const char* title;
};

// In the order the identifiers are compared; the titles are translated where they are shown.
const DialogEntry dialogTable[] = {
    { VDialogIds::newFile, NEEDS_TRANS ("New Audio File") },
    { VDialogIds::exportFile, NEEDS_TRANS ("Export File") },
    { VDialogIds::preferences, NEEDS_TRANS ("Preferences") },
    { VDialogIds::sampleTypeConvert, NEEDS_TRANS ("Sample Rate/Depth Conversion") },
    { VDialogIds::normalize, NEEDS_TRANS ("Normalize") },
    { VDialogIds::importRawData, NEEDS_TRANS ("Import Raw Data") },
    { VDialogIds::batchExportFile, NEEDS_TRANS ("Batch Export Settings") },
};

constexpr int emptyWindowWidth = 240, emptyWindowHeight = 120;

// The map is created on first use, so panels can be registered even while static objects are still
// being initialised, in whatever order that happens.
std::map<juce::String, VDialogFactory::PanelMaker>& registeredPanels()
{
    static std::map<juce::String, VDialogFactory::PanelMaker> makers;
    return makers;
}

/** The raw file to import, or none when the user cancelled; remembers its folder. */
juce::File chooseRawDataFile (VSettings& settings)
{
    const auto startPath = settings.getValue (VSettingKeys::importRawDataFilePath);
    // juce::File expects an absolute path, so an empty or relative setting becomes the empty File
    // instead.
    const auto start = juce::File::isAbsolutePath (startPath) ? juce::File (startPath) : juce::File();
    const auto chosen = VFileChoice::chooseFile ({ NEEDS_TRANS ("Import Raw Data File Path"), start, "*.pcm",
                                                   VFileChoice::Mode::openExistingFile });
    // Cancelling keeps the folder remembered earlier.
    if (chosen != juce::File())
        settings.setValue (VSettingKeys::importRawDataFilePath, chosen.getParentDirectory().getFullPathName());
    return chosen;
}
} // namespace

void VDialogFactory::registerPanel (const juce::String& dialogId, PanelMaker maker)
{
    // Registering an identifier again replaces its earlier maker. The map has no lock.
    registeredPanels()[dialogId] = std::move (maker);
}

VDialogFactory::~VDialogFactory()
{
    // Clears the singleton's pointer when the shutdown list deletes the factory, so that nothing
    // is handed the deleted object.
    clearSingletonInstance();
}

juce::String VDialogFactory::getTitle (const juce::String& dialogId)
{
    for (auto& entry : dialogTable)
        if (dialogId == entry.id)
            return entry.title;
    return {};
}

VDialogWindow* VDialogFactory::createDialogWindow (VUiContext& context, const juce::String& dialogId, VDialogResultListener* listener)
{
    // The identifiers named in this chain are tested before the registry, so a maker registered
    // under one of them is not called.
    std::unique_ptr<juce::Component> panel;
    if (dialogId == VDialogIds::newFile)
        panel = std::make_unique<VNewFileView> (listener);
    else if (dialogId == VDialogIds::exportFile)
        panel = std::make_unique<VExportFileView> (listener, context);
    else if (dialogId == VDialogIds::sampleTypeConvert)
        panel = std::make_unique<VSampleTypeConversionView> (listener, context.engine);
    else if (dialogId == VDialogIds::normalize)
        panel = std::make_unique<VNormalizedView> (listener);
    else if (dialogId == VDialogIds::importRawData)
    {
        // Asked before any panel or window exists, so a cancelled choice leaves nothing to undo.
        const auto chosen = chooseRawDataFile (context.settings);
        if (chosen == juce::File())
            return nullptr;
        panel = std::make_unique<VImportRawDataView> (listener, chosen.getFullPathName());
    }
    else if (auto found = registeredPanels().find (dialogId); found != registeredPanels().end())
        panel = found->second (context, listener);

    // A registered panel whose identifier is not in dialogTable still opens, only without a title.
    const auto title = getTitle (dialogId);
    return showDialogWindow (dialogId, title.isEmpty() ? juce::String() : TRANS (title), std::move (panel));
}

VDialogWindow* VDialogFactory::showDialogWindow (const juce::String& dialogId, const juce::String& title,
                                                 std::unique_ptr<juce::Component> panel)
{
    auto* window = new VDialogWindow (title, juce::Colour (VDialogWindow::backgroundColour), true, true);
    window->setComponentID (dialogId);
    window->setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    window->setUsingNativeTitleBar (true);
    window->setAlwaysOnTop (true);
    window->setTitleBarHeight (VDialogWindow::titleBarHeight);
    window->setResizable (false, false);
    // Kept because release empties the unique_ptr below, while the focus call at the end still
    // needs the panel.
    auto* content = panel.get();
    if (panel != nullptr)
        window->setContentOwned (panel.release(), true);
    else
        window->setSize (emptyWindowWidth, emptyWindowHeight);
    // Placed only now, because the content (or the empty size) has just decided the window's size.
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setTopLeftPosition (VWindowPlacement::keepOnScreen (*window, window->getPosition()));

    // The arguments mean no focus for the window itself, no callback, and deletion when the modal
    // state ends. The focus goes to the panel instead, after setVisible, since a component that is
    // not showing cannot take it.
    window->enterModalState (false, nullptr, true);
    window->setVisible (true);
    if (content != nullptr)
        content->grabKeyboardFocus();
    return window;
}
