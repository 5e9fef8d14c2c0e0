#include "VMLTextEditor.h"

#include "ui/lookandfeel/VInterfaceHelpers.h"

/** Hears the framework editor's announcements (its command messages 0x10003001 to 0x10003004,
    delivered on the message thread after the change) and passes them on to the own listeners. */
struct VMLTextEditor::Forwarder : juce::TextEditor::Listener
{
    explicit Forwarder (VMLTextEditor& e) : editor (e) {}

    void textEditorTextChanged (juce::TextEditor&) override { forward (&VMLTextEditor::Listener::textEditorTextChanged); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override { forward (&VMLTextEditor::Listener::textEditorReturnKeyPressed); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { forward (&VMLTextEditor::Listener::textEditorEscapeKeyPressed); }
    void textEditorFocusLost (juce::TextEditor&) override { forward (&VMLTextEditor::Listener::textEditorFocusLost); }

    void forward (void (VMLTextEditor::Listener::*callback) (VMLTextEditor&))
    {
        // Last added first; stops when a listener deletes the editor.
        juce::Component::BailOutChecker checker (&editor);
        editor.ownListeners.callChecked (checker, [this, callback] (VMLTextEditor::Listener& l) { (l.*callback) (editor); });
    }

    VMLTextEditor& editor;
};

VMLTextEditor::VMLTextEditor (const juce::String& componentName)
    : VTextField (componentName, 0),
      forwarder (std::make_unique<Forwarder> (*this))
{
    juce::TextEditor::addListener (forwarder.get());
}

VMLTextEditor::~VMLTextEditor()
{
    juce::TextEditor::removeListener (forwarder.get());
}

void VMLTextEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        ownListeners.add (listener);
}

void VMLTextEditor::removeListener (Listener* listener)
{
    ownListeners.remove (listener);
}

void VMLTextEditor::setText (const juce::String& newText, bool sendTextChangeMessage)
{
    if (newText == getText())
    {
        if (! colourChangedSinceSetText)
            return;
        // The framework editor keeps unchanged text as it is; emptying it first makes the text go
        // in again with the current text colour.
        juce::TextEditor::clear();
    }

    juce::TextEditor::setText (newText, sendTextChangeMessage);
    colourChangedSinceSetText = false;
    repaint();
}

void VMLTextEditor::setTextToShowWhenEmpty (const juce::String& text, juce::Colour colour)
{
    placeholderColour = colour;
    juce::TextEditor::setTextToShowWhenEmpty (text, colour);
}

int VMLTextEditor::textAreaWidth() const
{
    // The framework's viewport fills the editor inside its border.
    return getWidth() - getBorder().getLeftAndRight();
}

void VMLTextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto placeholder = getTextToShowWhenEmpty();
    if (placeholder.isNotEmpty() && getCurrentlyFocusedComponent() != this && getTotalNumChars() == 0)
    {
        const auto height = getFont().getHeight();
        if (isMultiLine())
        {
            // Wrapped at the editor's width (the fitting helper would cut it to one line instead).
            juce::AttributedString s;
            s.setJustification (juce::Justification::centred);
            s.append (placeholder, juce::Font (height), placeholderColour);
            juce::TextLayout layout;
            layout.createLayout (s, (float) getWidth());
            const auto area = getLocalBounds().toFloat();
            layout.draw (g, area.withSizeKeepingCentre (area.getWidth(), juce::jmin (layout.getHeight(), area.getHeight())));
        }
        else
            drawAttributedText (g, placeholder, placeholderColour, height,
                                juce::Rectangle<int> (getLeftIndent(), 0, textAreaWidth() - getLeftIndent(), getHeight()).toFloat(),
                                juce::Justification::centredLeft, false);
    }

    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}

void VMLTextEditor::colourChanged()
{
    juce::TextEditor::colourChanged();
    colourChangedSinceSetText = true;
    setOpaque (findColour (backgroundColourId).isOpaque());
    repaint();
}
