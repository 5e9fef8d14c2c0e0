#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One band's handle on the Equalizer's plot: an 11 × 11 pixel disc that the user drags to change
    the band's frequency (and gain) or double-clicks to reset them. It only reports gestures; its
    listener decides where it goes. */
class VDragPointEQ : public juce::Component
{
public:
    static constexpr int size = 11;

    /** What the Equalizer hears of its points. Positions are in the listener's coordinates. */
    class VDragPointListener
    {
    public:
        virtual ~VDragPointListener() = default;
        virtual void dragPointMoved (VDragPointEQ&, int x, int y) = 0;
        virtual void dragPointDoubleClicked (VDragPointEQ&) = 0;
        /** The point's index in the listener's list, or −1. */
        virtual int indexOfDragPoint (const VDragPointEQ&) const = 0;
        /** The component whose coordinates dragPointMoved receives. */
        virtual juce::Component& getDragPointParent() = 0;
        /** A drag begins or ends (the mouse went down on or up from the point). */
        virtual void dragPointGestureChanged (VDragPointEQ&, bool dragging) = 0;
    };

    explicit VDragPointEQ (VDragPointListener&);

    /** Moves the disc's centre to (x, y) in its parent's coordinates. */
    void setCentre (int x, int y);
    juce::Point<int> getCentre() const noexcept { return centre; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    static constexpr juce::uint32 fillColour = VPalette::pointFill;
    static constexpr juce::uint32 outlineColour = VPalette::pointOutline;

private:
    VDragPointListener& listener;
    juce::Point<int> centre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDragPointEQ)
};
