/*
 * Gives the settings panels their two buttons, background and label style, and turns a click into
 * the end of the surrounding dialog. OK runs from the derived panel's fillResults through the
 * listener to the window's modal exit; Cancel goes straight to that exit.
 */
#include "ui/dialogs/VDialogView.h"
#include "ui/lookandfeel/VPalette.h"

VDialogView::VDialogView (VDialogResultListener* listener)
    : resultListener (listener)
{
    const juce::Colour okColour (VPalette::confirmButton), cancelColour (VPalette::dismissButton);
    okButton.setColour (juce::TextButton::buttonColourId, okColour);
    okButton.setColour (juce::TextButton::buttonOnColourId, okColour);
    addAndMakeVisible (okButton);
    okButton.addListener (this);

    cancelButton.setColour (juce::TextButton::buttonColourId, cancelColour);
    cancelButton.setColour (juce::TextButton::buttonOnColourId, cancelColour);
    addAndMakeVisible (cancelButton);
    cancelButton.addListener (this);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    // Set on the panel itself, so it and its children use the default look whatever look the
    // window has, until the destructor takes it off.
    setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
}

VDialogView::~VDialogView()
{
    setLookAndFeel (nullptr);
}

void VDialogView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VDialogView::resized()
{
    const int w = getWidth(), h = getHeight();
    cancelButton.setBounds (0, h - buttonStripHeight, w / 2, buttonStripHeight);
    // Starts where Cancel ends: at a width of 322 both buttons are 161 wide and meet at x 161.
    okButton.setBounds (cancelButton.getRight(), h - buttonStripHeight, w / 2, buttonStripHeight);
}

void VDialogView::buttonClicked (juce::Button* button)
{
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return;

    if (button == &okButton)
    {
        // The listener may delete the window, and this panel with it; the safe pointer turns null
        // then and the exit is skipped.
        juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
        fillResults();
        if (resultListener != nullptr)
            resultListener->dialogResultReturned (window->getComponentID(), results);
        if (safeWindow != nullptr)
            safeWindow->exitModalState (1);
    }
    else if (button == &cancelButton)
    {
        window->exitModalState (0);
    }
}

void VDialogView::styleLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
    label.setFont (juce::Font (labelFontHeight));
}
