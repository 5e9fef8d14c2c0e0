/*
 * Shows a text above an OK button and ends the surrounding dialog window's modal state with 1 when
 * that button is clicked. The size normally follows from the text: setMessageFitting fixes the
 * width, lets resized pass it on to the editor, measures the wrapped text and only then sets the
 * height.
 */
#include "ui/dialogs/VAlertView.h"

#include "ui/dialogs/VDialogView.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/lookandfeel/VPalette.h"

VAlertView::VAlertView (Counted counted)
{
    // Left empty for Counted::no; otherwise the entry lives exactly as long as this view.
    if (counted == Counted::asMessageBox)
        shown.emplace();
    const juce::Colour okColour (VPalette::confirmButton);
    okButton.setColour (juce::TextButton::buttonColourId, okColour);
    okButton.setColour (juce::TextButton::buttonOnColourId, okColour);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    addAndMakeVisible (message);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    setSize (defaultWidth, defaultHeight);
}

VAlertView::~VAlertView()
{
    setLookAndFeel (nullptr);
}

void VAlertView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDialogView::backgroundColour));
}

void VAlertView::resized()
{
    // The text ends where the button starts, 42 above the bottom edge. setMessageFitting reserves
    // 52, so a fitted text gets 10 spare pixels.
    okButton.setBounds (getWidth() / 2 - 31, getHeight() - 42, 62, 26);
    message.setBounds (textMarginX, textTop, getWidth() - 2 * textMarginX, okButton.getY() - textTop);
}

void VAlertView::setMessageFitting (const juce::String& text, int width, int maxHeight)
{
    message.setText (text, false);
    setSize (width, defaultHeight);
    // The editor wraps at its own width; its text height decides ours.
    const int textHeight = message.getTextHeight() + 2 * message.getTopIndent() + 4;
    // The window, with its title bar, stays within the screen's user area (at display scale 2 a
    // small screen is shorter than maxHeight): the text scrolls instead.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        maxHeight = juce::jmin (maxHeight, display->userArea.getHeight() - VDialogWindow::titleBarHeight - screenMargin);
    // A text height of 150 gives 10 + 150 + 52 = 212; one of 40 gives 102 and is raised to 130.
    // The inner jmax keeps the upper limit from dropping below the lower one on a very short
    // screen.
    setSize (width, juce::jlimit (defaultHeight, juce::jmax (defaultHeight, maxHeight), textTop + textHeight + buttonArea));
}

void VAlertView::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;
    // Looked up at each click, so a view outside a dialog window ignores the button.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}
