#pragma once

#include "ui/controls/VTextField.h"

#include <memory>

/** The text editor of the program's dialogs and panels. It is the framework's editor with four
    differences: listeners that receive the VMLTextEditor itself, no password character, a text
    shown when empty that wraps (multi-line) or is cut without ellipsis (single line), and a
    setText that re-inserts unchanged text after a colour change so the text takes the new colour.
    Like every VTextField it leaves Ctrl and Alt shortcuts to the window's commands. */
class VMLTextEditor : public VTextField
{
public:
    explicit VMLTextEditor (const juce::String& componentName = {});
    ~VMLTextEditor() override;

    /** Told on the message thread, after the change, last added listener first (through the
        framework editor's command messages 0x10003001 text changed, 0x10003002 Return,
        0x10003003 Escape, 0x10003004 focus lost). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void textEditorTextChanged (VMLTextEditor&) {}
        virtual void textEditorReturnKeyPressed (VMLTextEditor&) {}
        virtual void textEditorEscapeKeyPressed (VMLTextEditor&) {}
        virtual void textEditorFocusLost (VMLTextEditor&) {}
    };

    /** Null is ignored. */
    void addListener (Listener*);
    void removeListener (Listener*);
    using juce::TextEditor::addListener;
    using juce::TextEditor::removeListener;

    /** Replaces the whole text, clearing the undo history. Unchanged text is left alone (undo
        history included) unless a colour changed since the last setText. */
    void setText (const juce::String& newText, bool sendTextChangeMessage = true);

    /** The text drawn while the editor is empty and unfocused, and its colour. */
    void setTextToShowWhenEmpty (const juce::String& text, juce::Colour colour);

    void paintOverChildren (juce::Graphics&) override;
    // lookAndFeelChanged stays the framework's: it recreates the caret and repaints without
    // re-reading colours, so a new look and feel does not count as a colour change.
    void colourChanged() override;

private:
    int textAreaWidth() const;

    struct Forwarder;
    std::unique_ptr<Forwarder> forwarder;
    juce::ListenerList<Listener> ownListeners;
    juce::Colour placeholderColour;
    bool colourChangedSinceSetText = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMLTextEditor)
};
