#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "document/formats/VAudioFileInfo.h"
#include "ui/controls/VMLTextEditor.h"
#include "ui/controls/VReadOnlyText.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/lookandfeel/VPalette.h"

class VAudioEngine;

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VAudioFile;

/** The "Metadata" panel of the main view: name, location, codec, format and sample rate of the
    current file, and editors for its title, artist and album. A tag typed here goes into the
    document within the keystroke, which then counts as modified; the next save or export writes it
    into the file. The rows scroll when the panel is shorter than they are. Message thread only. */
class VMetadataView : public juce::Component,
                      public VAudioEngineObserver,
                      public VResizableBorderManager::Part
{
public:
    explicit VMetadataView (VAudioEngine& engine);
    ~VMetadataView() override;

    static constexpr const char* componentName = "VMetadataView";
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 valueColour = VPalette::text;
    static constexpr juce::uint32 tagBackgroundColour = VPalette::backTab;

    /** The rows of the panel, carried by the viewport, from the top: Name, Location, Codec,
        Format, Sample Rate, then the three tags the user edits, Title, Artist and Album (a short
        panel scrolls to them). */
    class ComponentHolder : public juce::Component
    {
    public:
        explicit ComponentHolder (VMetadataView& owner);
        ~ComponentHolder() override;

        /** Fills the values from the current file, or empties them while there is no ready file. */
        void refresh();
        void resized() override;

        static constexpr int numRows = 8;
        static constexpr int initialWidth = 320;
        static constexpr int top = 10, gap = 10;
        static constexpr int captionWidth = 86, captionHeight = 24;
        static constexpr int valueX = 102, valueRightMargin = 10;
        static constexpr int valueHeights[numRows] = { 50, 64, 24, 24, 24, 30, 30, 30 };
        /** The height the rows need: the bottom of the last one plus the top margin. */
        static constexpr int contentHeight = []
        {
            int y = top;
            for (int h : valueHeights)
                y += h + gap;
            return y;
        }();

        /** The path broken into lines after its separators, each line at most width wide in the
            font; a name is split only when it alone is wider. Without the breaks it is the path. */
        static juce::String wrapPath (const juce::String& path, const juce::Font& font, float width);

        juce::Label& getCaption (int row) noexcept { return *captions[(size_t) row]; }
        juce::Component& getValue (int row) noexcept;

        VMetadataView& view;
        VReadOnlyText nameEditor { "nameEditor" }, locationEditor { "locationEditor" };
        juce::Label codecValue { "codecValue" }, formatValue { "formatValue" }, sampleRateValue { "sampleRateValue" };
        VMLTextEditor titleEditor { "titleEditor" }, artistEditor { "artistEditor" }, albumEditor { "albumEditor" };

    private:
        void showLocation();

        std::unique_ptr<juce::Label> captions[numRows];
        juce::String locationPath;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentHolder)
    };

    /** The first row with its margins; the others scroll. */
    juce::Point<int> getMinimumPartSize() const override
    {
        return { 0, ComponentHolder::top + ComponentHolder::valueHeights[0] + ComponentHolder::gap };
    }

    ComponentHolder& getHolder() noexcept { return *holder; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineFileDataChanged (VAudioFile*) override;
    void audioEngineCurrentFileChanged() override;

private:
    class TagSource;

    /** Fills the rows from the current file and remembers which file they show. */
    void refresh();
    /** An edited tag replaces the shown file's tag, whole and untrimmed, while that file is the
        current one and ready; otherwise nothing is stored and the next refresh puts the tag back. */
    void storeTag (juce::String VAudioFileTags::* tag, const juce::String& text);

    VAudioEngine& engine;
    juce::Viewport viewport;
    ComponentHolder* holder = nullptr;   // owned by the viewport
    // Shared with the tag editors' text values, which the editors write within every edit.
    juce::Value tagValues[3];
    juce::ReferenceCountedObjectPtr<TagSource> tagSources[3];
    VAudioFile* shownFile = nullptr;     // compared only, never dereferenced
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMetadataView)
};
