#include "VNumberSlider.h"

#include "ui/lookandfeel/VNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

VNumberSlider::VNumberSlider (juce::Slider::Listener* listener)
{
    setLookAndFeel (VNumberSliderLookAndFeel::getInstance());
    setSliderStyle (juce::Slider::LinearVertical);

    textEntry.setWantsKeyboardFocus (true);
    textEntry.setSelectAllWhenFocused (true);
    textEntry.setInputRestrictions (maxEntryLength, entryCharacters);
    textEntry.addListener (this);
    // The whole value is selected when the entry opens: light text on a dark teal selection
    // reads clearly, where the look and feel's dark-on-grey selection did not at this size.
    textEntry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (entryBackgroundColour));
    textEntry.setColour (juce::TextEditor::textColourId, juce::Colour (entryTextColour));
    textEntry.setColour (juce::TextEditor::highlightColourId, juce::Colour (entrySelectionColour));
    textEntry.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (entrySelectedTextColour));
    addChildComponent (textEntry);

    setColour (juce::Slider::backgroundColourId, juce::Colour (VPalette::fieldBackground));
    // The number slider's look and feel draws the value in the label text colour.
    setColour (juce::Label::textColourId, juce::Colour (VPalette::valueText));

    addNumberSliderListener (listener);
}

VNumberSlider::~VNumberSlider()
{
    textEntry.removeListener (this);
}

void VNumberSlider::addNumberSliderListener (juce::Slider::Listener* listener)
{
    if (listener == nullptr)
        return;
    ownListeners.addIfNotAlreadyThere (listener);
    addListener (listener);
}

void VNumberSlider::setNotifyOnReleaseOnly()
{
    notifyOnReleaseOnly = true;
}

void VNumberSlider::setShowsNameLabel()
{
    getProperties().set (VLookAndFeel::showNameProperty, true);
    repaint();
}

template <typename Handling>
void VNumberSlider::withOwnListenersDetached (Handling&& handling)
{
    for (auto* l : ownListeners)
        removeListener (l);

    handling();

    // addListener keeps a listener only once, so one the handling re-added is not doubled.
    for (auto* l : ownListeners)
        addListener (l);
}

void VNumberSlider::tellOwnListenersDragStarted()
{
    for (auto* l : juce::Array<juce::Slider::Listener*> (ownListeners))
        l->sliderDragStarted (this);
}

void VNumberSlider::tellOwnListenersDragEnded()
{
    for (auto* l : juce::Array<juce::Slider::Listener*> (ownListeners))
        l->sliderDragEnded (this);
}

void VNumberSlider::mouseEnter (const juce::MouseEvent& e)
{
    VSlider::mouseEnter (e);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void VNumberSlider::mouseExit (const juce::MouseEvent& e)
{
    VSlider::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VNumberSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto v = getValue();
    withOwnListenersDetached ([&] { VSlider::mouseDown (e); });
    valueAtMouseDown = v;
    mouseDownY = e.y;
    // The framework's mouse-down may have jumped to the clicked position; the value stays put.
    setValue (v, juce::dontSendNotification);
}

void VNumberSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    if (! isDragging)
    {
        isDragging = true;
        tellOwnListenersDragStarted();
    }

    if (textEntry.isVisible() || ! isEnabled())
        return;

    // Back on the row where the drag began the value returns to where it began, so that is not
    // skipped; only the framework's handling has nothing to do there.
    // The framework's drag sets a value of its own, unheard by the own listeners: put it back, or
    // a drag whose value ends where the framework put it (at a bound) would never be announced.
    if (e.y != mouseDownY)
    {
        const auto before = getValue();
        withOwnListenersDetached ([&] { VSlider::mouseDrag (e); });
        setValue (before, juce::dontSendNotification);
    }

    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (valueAtMouseDown)
                                                        - (double) (e.y - mouseDownY) / dragPixelsForRange);
    setValue (proportionOfLengthToValue (proportion),
              notifyOnReleaseOnly ? juce::dontSendNotification : juce::sendNotification);
}

void VNumberSlider::mouseUp (const juce::MouseEvent& e)
{
    withOwnListenersDetached ([&] { VSlider::mouseUp (e); });

    if (! isDragging)
    {
        if (isEnabled())
            openEntry();
        return;
    }

    if (notifyOnReleaseOnly)
    {
        // One change message for the whole drag, even when it ended where it began: step away
        // silently and come back with a notification. A continuous slider has no interval, so
        // the step is a tiny part of the range instead.
        const auto v = getValue();
        const auto step = getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) * 1.0e-6;
        const auto away = v - step < getMinimum() ? v + step : v - step;
        setValue (away, juce::dontSendNotification);
        setValue (v, juce::sendNotification);
    }

    tellOwnListenersDragEnded();
    isDragging = false;
}

void VNumberSlider::mouseDoubleClick (const juce::MouseEvent&)
{
}

void VNumberSlider::resized()
{
    VSlider::resized();
    textEntry.setBounds (getLocalBounds().reduced (1));
}

void VNumberSlider::openEntry()
{
    textEntry.setText (juce::String (getValue()), juce::dontSendNotification);
    entryOpen = true;
    entryCancelled = false;
    textEntry.setVisible (true);
    textEntry.grabKeyboardFocus();
}

void VNumberSlider::commitEntry (juce::NotificationType notification)
{
    entryOpen = false;
    // The leading number of the text ("1.2.3" reads 1.2); the slider keeps it in range and step.
    setValue (textEntry.getText().getDoubleValue(), notification);
    textEntry.setVisible (false);
    isDragging = false;
}

void VNumberSlider::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (entryOpen)
        commitEntry (juce::sendNotificationAsync);
}

void VNumberSlider::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    entryCancelled = true;
    entryOpen = false;
    textEntry.setVisible (false);
    isDragging = false;
}

void VNumberSlider::textEditorFocusLost (juce::TextEditor&)
{
    if (entryOpen && ! entryCancelled)
        commitEntry (juce::sendNotificationAsync);
    entryOpen = false;
    textEntry.setVisible (false);
    isDragging = false;
    entryCancelled = false;
}

//==============================================================================
VQuickAmpNumberSlider::VQuickAmpNumberSlider (juce::Slider::Listener* listener)
    : VNumberSlider (listener)
{
}

void VQuickAmpNumberSlider::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (! isEntryOpen())
        return;
    // Start, change and end reach the listeners in this order, so the value is told at once.
    tellOwnListenersDragStarted();
    commitEntry (juce::sendNotificationSync);
    tellOwnListenersDragEnded();
}

void VQuickAmpNumberSlider::textEditorFocusLost (juce::TextEditor& editor)
{
    if (isEntryOpen() && ! entryCancelled)
    {
        tellOwnListenersDragStarted();
        commitEntry (juce::sendNotificationSync);
        tellOwnListenersDragEnded();
    }
    VNumberSlider::textEditorFocusLost (editor);
}
