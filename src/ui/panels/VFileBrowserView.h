#pragma once

#include "ui/commands/VUiContext.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/panels/VFileFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VFileBrowserComponent;

/** The "Browser" panel of the main view: a tree of the disk from the user's documents folder,
    showing folders and readable audio files. A double click opens a file and makes it current;
    the tree's selected files can be dragged onto the Files panel or the waveform editor. */
class VFileBrowserView : public juce::Component,
                         public juce::FileBrowserListener,
                         public VResizableBorderManager::Part
{
public:
    /** Opens the files double-clicked through the context's file opener. */
    explicit VFileBrowserView (VUiContext& context);
    ~VFileBrowserView() override;

    static constexpr const char* componentName = "VFileBrowserView";
    static constexpr const char* internalDragDescription = "Internal Drag";
    static constexpr juce::uint32 treeTextColour = VPalette::text;
    static constexpr juce::uint32 treeHighlightColour = VPalette::accent;

    VFileBrowserComponent& getBrowser() noexcept { return *browser; }

    /** The path box and one row of the tree above the panel's bottom strip. */
    juce::Point<int> getMinimumPartSize() const override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

private:
    VUiContext& context;
    VFileFilter audioFileFilter;
    std::unique_ptr<VFileBrowserComponent> browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileBrowserView)
};
