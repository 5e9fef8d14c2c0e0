#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/foundation/VMLTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VAudioFile;

/** The "Metadata" panel of the main view: name, location, codec, format and sample rate of the
    current file, and editors for its title, artist and album. A tag typed here goes straight into
    the document, which then counts as modified; the next save or export writes it into the file.
    The rows scroll when the panel is shorter than they are. Message thread only. */
class VMetadataView : public juce::Component,
                      public VAudioEngineObserver,
                      public VMLTextEditor::Listener
{
public:
    VMetadataView();
    ~VMetadataView() override;

    static constexpr const char* componentName = "VMetadataView";
    static constexpr juce::uint32 backgroundColour = 0xff33363a;
    static constexpr juce::uint32 valueColour = 0xff9a9ca1;
    static constexpr juce::uint32 tagBackgroundColour = 0xff25282a;

    /** The rows of the panel, in the order of the table below; carried by the viewport. */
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

        juce::Label& getCaption (int row) noexcept { return *captions[(size_t) row]; }
        juce::Component& getValue (int row) noexcept;

        VMetadataView& view;
        VMLTextEditor nameEditor { "nameEditor" }, locationEditor { "locationEditor" };
        juce::Label codecValue { "codecValue" }, formatValue { "formatValue" }, sampleRateValue { "sampleRateValue" };
        VMLTextEditor titleEditor { "titleEditor" }, artistEditor { "artistEditor" }, albumEditor { "albumEditor" };

    private:
        std::unique_ptr<juce::Label> captions[numRows];

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentHolder)
    };

    ComponentHolder& getHolder() noexcept { return *holder; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A tag editor's text replaces the current file's tag, whole and untrimmed, when the file is
        ready; while it is not, nothing is stored and the next refresh puts the file's tag back. */
    void textEditorTextChanged (VMLTextEditor&) override;

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineFileDataChanged (VAudioFile*) override;
    void audioEngineCurrentFileChanged() override;

private:
    juce::Viewport viewport;
    ComponentHolder* holder = nullptr;   // owned by the viewport

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMetadataView)
};
