/*
 * Turns vertical drags on a sample's dot into a new sample value. mouseDrag maps the pointer's
 * height in the channel lane to a value and keeps it in the handle; mouseUp passes it to the
 * waveform view for writing. The value box is owned by the handle but shown as a child of the
 * handle's parent, so hovering adds it there and leaving or destruction takes it out.
 */
#include "ui/editor/VSampleHandle.h"

#include "ui/editor/VAudioThumbnailView.h"
#include "ui/lookandfeel/VPalette.h"

VSampleHandle::CalloutValueBox::CalloutValueBox()
{
    label.setColour (juce::Label::textColourId, juce::Colour (VPalette::text));
    // Neither the label nor the box takes the mouse, so showing the box cannot pull the pointer
    // away from what lies under it.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    setInterceptsMouseClicks (false, false);
    setSize (boxWidth, boxHeight);
}

void VSampleHandle::CalloutValueBox::setValue (float newValue)
{
    label.setText (juce::String (newValue), juce::dontSendNotification);
}

VSampleHandle::VSampleHandle (int channelIndex, juce::int64 frame, float initialValue, int diameter)
    : channel (channelIndex), sampleIndex (frame), value (initialValue), originalValue (initialValue), size (diameter)
{
}

VSampleHandle::~VSampleHandle()
{
    if (auto* parent = valueBox.getParentComponent())
        parent->removeChildComponent (&valueBox);
}

void VSampleHandle::placeValueBox()
{
    valueBox.setValue (value);
    // The box ends 2 pixels left of the handle: with the handle at x 100 it covers 34 to 98.
    valueBox.setTopLeftPosition (getX() - CalloutValueBox::boxWidth - 2, getY());
}

void VSampleHandle::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    if (auto* parent = getParentComponent())
    {
        parent->addAndMakeVisible (valueBox);
        placeValueBox();
    }
}

void VSampleHandle::mouseExit (const juce::MouseEvent&)
{
    if (auto* parent = valueBox.getParentComponent())
        parent->removeChildComponent (&valueBox);
    valueBox.setVisible (false);
}

void VSampleHandle::mouseDrag (const juce::MouseEvent& e)
{
    auto* view = dynamic_cast<VAudioThumbnailView*> (getParentComponent());
    if (view == nullptr)
        return;
    const auto lane = view->getChannelLane (channel, view->getNumDisplayChannels());
    const int top = lane.getStart(), bottom = lane.getEnd();
    // The pointer is pinned to the lane, so a value never exceeds what the lane shows at this zoom.
    const int y = juce::jlimit (top, bottom, e.getEventRelativeTo (view).y);
    setBounds (getX(), y, size, size);
    // Pixels for a value of 1.0, measured from the lane's centre. In a lane from 0 to 100 at zoom
    // 1 this is 50, so y 25 gives (50 - 25) / 50 = 0.5; at zoom 2 it gives 0.25. An empty lane
    // yields 0.
    const double span = (double) (bottom - top) * view->getVerticalZoom() * 0.5;
    value = span > 0.0 ? (float) (((double) (top + bottom) / 2.0 - (double) y) / span) : 0.0f;
    placeValueBox();
}

void VSampleHandle::mouseUp (const juce::MouseEvent&)
{
    auto* view = dynamic_cast<VAudioThumbnailView*> (getParentComponent());
    // A click without a drag leaves the value as it was, so it queues no edit.
    if (view != nullptr && value != originalValue)
        view->writeSampleValue (channel, sampleIndex, value);
}

void VSampleHandle::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    g.fillEllipse (0.0f, 0.0f, (float) size, (float) size);
}
