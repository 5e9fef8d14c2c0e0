#pragma once

#include "ui/controls/VSlider.h"
#include "ui/controls/VTextField.h"
#include "ui/lookandfeel/VPalette.h"

/** A compact numeric field: dragging up or down changes the value (100 pixels cover the whole
    range, in the slider's proportional scale), a click without movement opens a text entry for a
    typed number. Its own listeners are told of drag starts and ends by this widget, never by the
    framework's built-in dragging, whose values they do not see either. */
class VNumberSlider : public VSlider,
                      public juce::TextEditor::Listener
{
public:
    /** The listener, when given, becomes the first own listener. */
    explicit VNumberSlider (juce::Slider::Listener* listener = nullptr);
    ~VNumberSlider() override;

    /** Adds an own listener (also a framework listener of the slider); null is ignored. */
    void addNumberSliderListener (juce::Slider::Listener*);
    /** From now on a drag changes the value silently and mouse-up sends one notification. */
    void setNotifyOnReleaseOnly();
    /** From now on the look and feel draws the component's name before the value. */
    void setShowsNameLabel();

    bool isNotifyOnReleaseOnly() const noexcept { return notifyOnReleaseOnly; }
    bool isEntryOpen() const noexcept { return entryOpen; }
    /** The hidden text field a value is typed into. */
    juce::TextEditor& getTextEntry() noexcept { return textEntry; }

    /** Pixels of vertical drag that cover the whole range. */
    static constexpr double dragPixelsForRange = 100.0;
    static constexpr int maxEntryLength = 10;
    static constexpr const char* entryCharacters = "-.0123456789";
    /** Colours of the text entry: light text, and white on dark teal where it is selected. */
    static constexpr juce::uint32 entryBackgroundColour = VPalette::entryBackground;
    static constexpr juce::uint32 entryTextColour = VPalette::entryText;
    static constexpr juce::uint32 entrySelectionColour = VPalette::entrySelection;
    static constexpr juce::uint32 entrySelectedTextColour = VPalette::entrySelectedText;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Nothing: a double click is two clicks, never the framework's return to a value. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

protected:
    /** Sets the typed value (leading number of the text) and closes the entry. */
    void commitEntry (juce::NotificationType);
    /** Calls sliderDragStarted or sliderDragEnded on every own listener. */
    void tellOwnListenersDragStarted();
    void tellOwnListenersDragEnded();

    bool entryCancelled = false;

private:
    /** Runs the framework's own mouse handling without the own listeners. */
    template <typename Handling>
    void withOwnListenersDetached (Handling&&);
    void openEntry();

    bool notifyOnReleaseOnly = false;
    int mouseDownY = 0;
    double valueAtMouseDown = 0.0;
    VTextField textEntry;
    juce::Array<juce::Slider::Listener*> ownListeners;
    bool isDragging = false;
    // The entry is open between a click and Return, Escape or the commit on focus loss; hiding it
    // after Return also takes its focus, which must not commit (and notify) a second time.
    bool entryOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNumberSlider)
};

/** The number slider of the waveform view's quick amplification: a typed value reaches its
    listeners as one whole gesture (drag start, value change, drag end). */
class VQuickAmpNumberSlider : public VNumberSlider
{
public:
    explicit VQuickAmpNumberSlider (juce::Slider::Listener* listener = nullptr);

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQuickAmpNumberSlider)
};
