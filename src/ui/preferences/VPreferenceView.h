#pragma once

#include "ui/commands/VUiContext.h"
#include "ui/controls/VCommandKeyListener.h"
#include "ui/controls/VTabbedView.h"
#include "ui/dialogs/VDialogView.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The panel of the preferences dialog: the pages "General", "Audio" and "Plug-ins" in tabs.
    Every page takes effect at once, so the panel shows no OK or Cancel button and hands back no
    values; Return in its window (when no focused child takes it) still reaches the listener with
    an empty map and closes the window. */
class VPreferenceView : public VDialogView
{
public:
    /** Creates the processor factory and the engine when they do not exist yet. */
    /** The pages show the context's settings and its engine's devices; Space and the undo keys
        reach its commands. */
    VPreferenceView (VDialogResultListener* listener, VUiContext& context);
    ~VPreferenceView() override;

    /** Lets the dialog factory build this panel for "com.quellmooraudio.dialog.Preferences". */
    static void registerWithDialogFactory();

    void resized() override;
    void fillResults() override {}
    /** Tab goes from control to control: the panel and its pages take the focus for keys and
        clicks, but are no stops of their own, where nothing would show the focus. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    VTabbedView& getTabs() noexcept { return tabs; }

    static constexpr int width = 450, height = 500;
    static constexpr juce::uint32 tabColour = VPalette::panelBackground;

private:
    VCommandKeyListener commandKeys;
    VTabbedView tabs;
    juce::KnownPluginList* knownPluginList = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPreferenceView)
};
