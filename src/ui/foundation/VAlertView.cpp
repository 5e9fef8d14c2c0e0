/*
 * Shows a read-only message above a single centred OK button, for use inside a juce::DialogWindow.
 * The constructor sets up both children and sets its size last, which leads to resized() placing
 * them. A click on OK reaches buttonClicked(), which ends the modal state of the enclosing dialog
 * window with result 1.
 */
#include "ui/foundation/VAlertView.h"

#include "ui/foundation/VDialogView.h"

VAlertView::VAlertView()
{
    const juce::Colour okColour (0xff1993a9);
    okButton.setColour (juce::TextButton::buttonColourId, okColour);
    okButton.setColour (juce::TextButton::buttonOnColourId, okColour);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    message.setMultiLine (true, true);
    message.setReadOnly (true);
    const juce::Colour transparent (0x00ffffff);
    message.setColour (juce::TextEditor::backgroundColourId, transparent);
    message.setColour (juce::TextEditor::outlineColourId, transparent);
    message.setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    addAndMakeVisible (message);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    setSize (defaultWidth, defaultHeight);
}

VAlertView::~VAlertView()
{
    // The component must let go of its look and feel before its base class is destroyed.
    setLookAndFeel (nullptr);
}

void VAlertView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDialogView::backgroundColour));
}

void VAlertView::resized()
{
    // The button comes first because the message ends at its top edge. At a width of 400 the
    // button starts at 200 - 31 = 169, and it leaves 16 pixels free below it.
    okButton.setBounds (getWidth() / 2 - 31, getHeight() - 42, 62, 26);
    message.setBounds (40, 10, getWidth() - 80, okButton.getY() - 10);
}

void VAlertView::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;
    // Outside a dialog window there is no modal state to end, so the click does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}
