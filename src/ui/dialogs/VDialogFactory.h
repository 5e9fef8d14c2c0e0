#pragma once

#include "ui/commands/VUiContext.h"
#include "ui/commands/VDialogResultListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VDialogWindow;

/** Builds the window of a dialog from its identifier (VDialogIds) and shows it in the modal state
    without blocking; the modal manager deletes it when it closes. */
class VDialogFactory : public juce::DeletedAtShutdown
{
public:
    VDialogFactory() = default;
    ~VDialogFactory() override;

    JUCE_DECLARE_SINGLETON (VDialogFactory, false)

    /** The shown window, or null when the raw-data import's file choice was cancelled. An unknown
        identifier gives an empty window without title. The raw-data import asks for its file first
        and blocks until it is chosen; it starts in, and then remembers, the folder of the setting
        "Import Raw Data File Path". The panels work on the context's engine and settings. */
    VDialogWindow* createDialogWindow (VUiContext& context, const juce::String& dialogId, VDialogResultListener* listener);

    /** Shows a panel in a dialog window as createDialogWindow does: close button only, Escape
        closes, native title bar, always on top, centred, sized to the panel (or small and empty
        without one), component ID = dialogId, modal without blocking, deleted when it closes. */
    static VDialogWindow* showDialogWindow (const juce::String& dialogId, const juce::String& title,
                                            std::unique_ptr<juce::Component> content);

    /** The window title of an identifier (untranslated); empty for an unknown one. */
    static juce::String getTitle (const juce::String& dialogId);

    /** Panels of the folders above this one (the preferences, the batch export settings) register
        how they are built; createDialogWindow then builds them like its own. Message thread. */
    using PanelMaker = std::function<std::unique_ptr<juce::Component> (VUiContext&, VDialogResultListener*)>;
    static void registerPanel (const juce::String& dialogId, PanelMaker maker);
};
