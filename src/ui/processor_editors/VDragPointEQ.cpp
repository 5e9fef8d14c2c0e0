/*
 * Draws a round handle and reports its drags, gestures and double-clicks to a listener, leaving it
 * to the listener to decide where the handle goes.
 */
#include "VDragPointEQ.h"

VDragPointEQ::VDragPointEQ (VDragPointListener& l) : listener (l)
{
    setSize (size, size);
}

void VDragPointEQ::setCentre (int x, int y)
{
    // The exact centre is stored apart from the bounds, whose corner is rounded by the integer
    // halving of size.
    centre = { x, y };
    setBounds (x - size / 2, y - size / 2, size, size);
}

void VDragPointEQ::paint (juce::Graphics& g)
{
    // The one-pixel inset keeps the outline from being clipped at the component's edge.
    const auto disc = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getWidth() - 2.0f);
    g.setColour (juce::Colour (fillColour));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (outlineColour));
    g.drawEllipse (disc, 1.0f);
}

void VDragPointEQ::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void VDragPointEQ::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void VDragPointEQ::mouseDown (const juce::MouseEvent&)
{
    listener.dragPointGestureChanged (*this, true);
    repaint();
}

void VDragPointEQ::mouseDrag (const juce::MouseEvent& e)
{
    // Coordinates are taken relative to the parent because the handle itself may move during the
    // drag, which would shift its own origin.
    const auto position = e.getEventRelativeTo (&listener.getDragPointParent()).getPosition();
    listener.dragPointMoved (*this, position.x, position.y);
}

void VDragPointEQ::mouseUp (const juce::MouseEvent&)
{
    listener.dragPointGestureChanged (*this, false);
    repaint();
}

void VDragPointEQ::mouseDoubleClick (const juce::MouseEvent&)
{
    listener.dragPointDoubleClicked (*this);
}
