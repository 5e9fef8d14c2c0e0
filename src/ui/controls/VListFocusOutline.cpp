/*
 * Colours a list's outline by whether keyboard focus lies in it or its children. The constructor
 * sets the first state, then each focus change on the desktop leads through globalFocusChanged to
 * show(), which repaints only when the state differs.
 */
#include "VListFocusOutline.h"

#include "ui/lookandfeel/VLookAndFeel.h"

VListFocusOutline::VListFocusOutline (juce::ListBox& listToOutline) : list (&listToOutline)
{
    list->setOutlineThickness (outlineThickness);
    // Set to the opposite of the real state, so the first show() does not return early and the
    // colour is applied.
    shown = ! list->hasKeyboardFocus (true);
    show (! shown);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

VListFocusOutline::~VListFocusOutline()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void VListFocusOutline::globalFocusChanged (juce::Component*)
{
    if (list != nullptr)
        show (list->hasKeyboardFocus (true));
}

void VListFocusOutline::show (bool focused)
{
    if (focused == shown)
        return;
    shown = focused;
    list->setColour (juce::ListBox::outlineColourId,
                     focused ? juce::Colour (VLookAndFeel::focusOutlineColour) : juce::Colours::transparentBlack);
    list->repaint();
}
