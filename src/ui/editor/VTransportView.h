#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/controls/VEditableLabel.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/editor/VUiChangeObserver.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The bar below the editor: play, stop, loop, record, previous and next, a large editable play
    position, editable start, end and length fields for the selection and the visible range, and
    up to eight quick buttons opening the processors chosen in the settings. Typed values move the
    play position, the selection or the view of the current file; the displays follow the engine
    and, while a selection is dragged, the UI change hub. A bar too narrow for the Selection and
    View Scope rows side by side shows them one above the other; it asks for the height its rows,
    time display and buttons need, and the width at which none of them covers another (the time
    display leaves its middle for the buttons' sake). Message thread only. */
class VTransportView : public juce::Component,
                       public juce::Button::Listener,
                       public VAudioEngineObserver,
                       private juce::Timer,
                       public juce::Label::Listener,
                       public juce::TextEditor::Listener,
                       public VUiChangeObserver,
                       public VResizableBorderManager::Part
{
public:
    using TimeUnit = VMenuItemIds::TimeUnit;

    static constexpr int numTransportButtons = 6;
    static constexpr int numQuickButtons = 8;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 displayBackgroundColour = VPalette::fieldBackground;
    static constexpr juce::uint32 displayTextColour = VPalette::valueText;
    static constexpr juce::uint32 quickButtonTextColour = VPalette::buttonText;
    static constexpr juce::uint32 quickButtonColour = VPalette::button;
    static constexpr float timeDisplayFontHeight = 36.0f;
    static constexpr int timeDisplayWidth = 202;
    static constexpr int timeDisplayHeight = 68;
    static constexpr int transportButtonSize = 42;
    static constexpr int transportButtonPitch = 44;
    static constexpr int quickButtonWidth = 100;
    static constexpr int quickButtonHeight = 32;
    static constexpr int quickButtonPitch = 106;
    /** Two rows of three transport buttons and the gap before them, right of the time display. */
    static constexpr int twoButtonRowsWidth = numTransportButtons / 2 * transportButtonPitch + 8;
    /** The height of a Selection or View Scope row's area. */
    static constexpr int infoRowHeight = 20;
    /** Rows one above the other: the first's top and the space between them. */
    static constexpr int stackedRowsTop = 4, stackedRowsGap = 2;
    static constexpr int playbackTimerMs = 30;
    /** The displays' rate when there is no ready file. */
    static constexpr double fallbackSampleRate = 44100.0;

    /** One row of start, end and length fields under a title ("Selection", "View Scope"). */
    class SelectionInfoView : public juce::Component
    {
    public:
        enum Field : int
        {
            startField = 0,
            endField = 1,
            lengthField = 2
        };

        static constexpr int titleWidth = 60;
        /** Where the first caption starts, right of the title and its separator line. */
        static constexpr int valuesX = 70;
        /** Room around a value beyond its text, so that it never touches the next caption. */
        static constexpr int valueMargin = 6;
        static constexpr int rowHeight = 16;
        static constexpr juce::uint32 separatorColour = VPalette::transportSeparator;

        /** title: the untranslated title, which also names the value fields; commands answer the
            value fields' unit menu. */
        SelectionInfoView (const juce::String& title, juce::Label::Listener& listener, VMenuCommands& commands);
        ~SelectionInfoView() override;

        /** Sets the three value texts without notification; a field whose text is unchanged keeps an
            open editor. */
        void setValues (const juce::String& start, const juce::String& end, const juce::String& length);
        /** The longest value the row can show for the current file: the value fields are made at
            least wide enough for it (and the captions for their texts); false when unchanged. */
        bool setLongestValue (const juce::String& text);
        /** The width at which the captions and the longest value fit. */
        int getMinimumWidth() const;
        VEditableLabel& getValueLabel (int field) const { return *values[(size_t) field]; }
        /** The field of a value label of this row, or -1. */
        int indexOfValueLabel (const juce::Label* label) const;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        int getCaptionWidth (int field) const;
        int getValueWidth() const;

        juce::String longestValue;
        juce::Label titleLabel;
        std::array<juce::Label, 3> captions;
        std::array<std::unique_ptr<VEditableLabel>, 3> values;

        JUCE_DECLARE_NON_COPYABLE (SelectionInfoView)
    };

    explicit VTransportView (VUiContext& context);
    ~VTransportView() override;

    /** Shows the displays in time or frames; nothing when unchanged. The bar follows the stored
        "Time Unit" by itself. */
    void setTimeUnit (TimeUnit unit);
    TimeUnit getTimeUnit() const noexcept { return timeUnit; }

    /** A position as the displays show it: time ("0:00.000" at rate 0), or frames in groups of
        three digits, separated by spaces when spaced ("0" below one frame); empty for another value. */
    juce::String formatPosition (juce::int64 frames, double sampleRate, bool spaced) const;
    static juce::String formatPosition (juce::int64 frames, double sampleRate, bool spaced, TimeUnit unit);
    /** Seconds of a typed time: [[h:]m:]s, each part a decimal; a part that cannot count as hours
        or minutes (it holds "." or ":") counts 0; empty text is 0. */
    static double parseTimeText (const juce::String& text);

    void updateTimeDisplay();
    void showSelectionRange (juce::Range<juce::int64> frames, double sampleRate);
    void showViewRange (juce::Range<juce::int64> frames, double sampleRate);
    /** The file's selection and the range its views show. */
    void showRangesOf (VAudioFile& file);
    void setButtonsEnabled (bool enabled);
    void updateButtons();

    //==============================================================================
    juce::Label& getTimeDisplay() const { return *timeDisplay; }
    SelectionInfoView& getSelectionInfo() const { return *selectionInfo; }
    SelectionInfoView& getViewScopeInfo() const { return *viewScopeInfo; }
    /** Play, stop, loop, record, previous, next. */
    juce::Button& getTransportButton (int index) const { return *transportButtons[(size_t) index]; }
    juce::TextButton& getQuickButton (int index) const { return *quickButtons[(size_t) index]; }
    /** The processor identifier behind quick button index (0 to 7). */
    juce::String getQuickButtonProcessor (int index) const;

    /** Whether a bar of that width shows the two rows one above the other. */
    bool stacksRowsAt (int width) const;
    /** Where the time display starts in a bar of that width: the transport buttons right of it. */
    static int getTimeDisplayXAt (int width);
    /** The least width at which no control covers another and both rows' fields fit. */
    int getMinimumWidth() const;
    /** The least height of a bar of that width: nothing of its rows, time display and buttons cut. */
    int getMinimumHeightAt (int width) const;
    juce::Point<int> getMinimumPartSize() const override;
    int getMinimumPartHeight (int width) const override { return getMinimumHeightAt (width); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEnginePlaybackStateChanged() override;
    void audioEngineCurrentFileChanged() override;
    void audioEnginePlayHeadChanged() override;
    void audioEngineSelectionChanged (VAudioFile*, bool isUpdate) override;
    void audioEngineViewRangeChanged (VAudioFile*, bool isUpdate) override;

    void uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames) override;

private:
    void timerCallback() override;
    /** The current file when it is ready, else null. */
    VAudioFile* getReadyCurrentFile() const;
    void showEmptyRanges();
    /** Fits both rows' fields to the current file's length in the shown unit. */
    void updateLongestValue (double sampleRate);
    void jumpToPreviousOrNext (bool next);
    /** Applies a typed frame position to the field the label is. */
    void applyTypedValue (juce::Label& label, juce::int64 value);
    /** Keeps the typed text centred in the label. */
    void centreEditorText (juce::Label& label, juce::TextEditor& editor, int extraInset) const;
    void openQuickProcessor (int index);
    /** The width of each row side by side in a bar of that width. */
    int getSideBySideRowWidth (int width) const;

    VUiContext& context;
    std::unique_ptr<juce::Button> playButton, stopButton, loopButton, recordButton, previousButton, nextButton;
    std::array<juce::Button*, numTransportButtons> transportButtons {};
    TimeUnit timeUnit = VMenuItemIds::unitTime;
    std::unique_ptr<VEditableLabel> timeDisplay;
    std::unique_ptr<SelectionInfoView> selectionInfo, viewScopeInfo;
    std::array<std::unique_ptr<juce::TextButton>, numQuickButtons> quickButtons;
    std::array<juce::String, numQuickButtons> quickButtonProcessors;
    /** Every display follows the unit the user chooses, from any menu. */
    VMenuCommands::TimeUnitFollower timeUnitFollower { context.commands, [this] (TimeUnit unit) { setTimeUnit (unit); } };

    JUCE_DECLARE_NON_COPYABLE (VTransportView)
};
