#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VDoppler;
struct VPathData;
class VPathPadView;

/** A mark on the path pad: the listener (14 pixels, fixed at the middle of the bottom edge) or a
    point of the path (10 pixels), which the pad moves, and which a drag moves. */
class VPathPadDragPoint : public juce::Component
{
public:
    VPathPadDragPoint (VPathPadView& pad, bool listenerKind);
    ~VPathPadDragPoint() override;

    bool isListenerMark() const noexcept { return listenerKind; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 listenerColour = VPalette::listenerMarker, pointColour = VPalette::pathPoint,
                                  outlineColour = VPalette::pointOutline;

private:
    VPathPadView& pad;
    const bool listenerKind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPathPadDragPoint)
};

/** The pad on which the Doppler path is drawn past a listener at the middle of its bottom edge.
    A click adds a point at the end of the path (a drag from it places it), a drag moves a point,
    a double click removes one, a right click or ctrl-click offers "Reset". The points live in the
    processor's VPathData, normalised without the 7-pixel margin a click cannot reach but drawn
    across the whole pad; after every change the processor rebuilds its path. Presses on the
    listener mark do nothing. The pad is transparent: its editor paints the background. */
class VPathPadView : public juce::Component
{
public:
    static constexpr float listenerMarkSize = 14.0f, pathPointSize = 10.0f;
    static constexpr int menuItemHeight = 15;
    static constexpr juce::uint32 pathColour = VPalette::responseCurve;

    explicit VPathPadView (VDoppler&);
    ~VPathPadView() override;

    /** A new path-point mark, appended. */
    void addDragPoint();
    /** Removes mark i and has the processor rebuild its path. */
    void removeDragPoint (int index);
    /** Removes every path-point mark; the data is left alone. */
    void clearPoints();

    int getNumDragPoints() const noexcept { return pathPoints.size(); }
    VPathPadDragPoint& getDragPoint (int index) const { return *pathPoints[index]; }
    VPathPadDragPoint& getListenerMark() noexcept { return listenerMark; }

    /** A pad position as stored in the data: kept off the margin, then 0 to 1 across what is left. */
    juce::Point<float> toNormalised (juce::Point<float> padPosition) const;

    /** A point mark was dragged to a pad position (mid-drag) or let go (finished). */
    void pointDragged (VPathPadDragPoint&, juce::Point<float> padPosition);
    void pointReleased();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The processor's path again from the data, and the source placed on it. */
    void rebuildPath();
    void showMenu();

    VDoppler& doppler;
    VPathData& data;
    VPathPadDragPoint listenerMark { *this, true };
    juce::OwnedArray<VPathPadDragPoint> pathPoints;
    // Marks removed by their own double click, deleted once that event is over.
    juce::OwnedArray<VPathPadDragPoint> removed;
    bool draggedFromPad = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPathPadView)
};
