#pragma once

#include "processors/core/VCurveModel.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class VCurveEditorView;

/** The handle in the middle of a curve segment: a 7 x 7 rotary slider (dragging up bends the
    segment upwards) whose value is the segment's curve ratio, 0.01 to 60 with 1 (straight) in the
    middle of its travel. While it is dragged it hides and the editor draws the disc on the moving
    curve instead; in an editor the disc stays under the pointer (a flat segment, which no ratio
    bends, keeps the slider's own drag). */
class VCurvePoint : public juce::Slider
{
public:
    static constexpr int size = 7;
    static constexpr double minimumRatio = 0.01, maximumRatio = 60.0, ratioStep = 0.01;

    explicit VCurvePoint (double ratio);
    ~VCurvePoint() override;

    juce::Point<int> centre;
    bool shown = true;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void startedDragging() override;
    void stoppedDragging() override;

private:
    /** The disc's height in the editor when the drag began. */
    float discYAtPress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCurvePoint)
};

/** A breakpoint of the curve: an 11 x 11 white disc centred on its pixel, dragged with the mouse.
    It owns the handle of the segment that starts at it. */
class VDragPoint : public juce::Component
{
public:
    static constexpr int size = 11;

    VDragPoint (VCurveEditorView& editor, juce::Point<int> centre, double ratio);
    ~VDragPoint() override;

    juce::Point<int> centre;
    std::unique_ptr<VCurvePoint> handle;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Handed to the editor, which removes inner points. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    VCurveEditorView& editor;
    juce::Point<int> centreAtPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDragPoint)
};

/** Edits a breakpoint envelope of two to six points joined by segments bent by their own curve
    ratio, and sends every change to its curve model (a curve-edited processor, which owns it).
    A press adds a point, a drag moves one, a double click removes an inner one, a right click or
    ctrl-click offers "Reset" (a straight line from the range's minimum to its maximum); the ends
    stay at x 0 and x W. The segments are drawn with interpolateCurve, the processor's formula. */
class VCurveEditorView : public juce::Component,
                         private juce::Slider::Listener
{
public:
    using VCurveEditorListener = VCurveModel;

    static constexpr int minimumPoints = 2, maximumPoints = 6;
    static constexpr int defaultSize = 300;
    static constexpr int menuItemHeight = 15;

    /** Fills itself from the model; minimum and maximum are the values "Reset" draws between. */
    VCurveEditorView (VCurveModel& model, float minimum, float maximum);
    ~VCurveEditorView() override;

    /** Rebuilds the points from the model; sends nothing back. */
    void reloadCurve();
    /** The points (normalised) and one ratio per point (the last one 1) to the model. */
    void sendCurve();

    /** Pixel y of segment i at proportion t of its width. */
    float getCurveY (int segment, float t) const;
    /** The ratio that puts the middle of the segment whose handle this is at pixel height y
        (limited to the ratio's range); nothing for a flat segment or a handle of no segment. */
    std::optional<double> getRatioForMiddleAt (const VCurvePoint& handle, float y) const;

    int getNumDragPoints() const noexcept { return (int) points.size(); }
    VDragPoint& getDragPoint (int index) const { return *points[(size_t) index]; }
    int getDragPointIndex (const juce::Component* point) const;
    /** Removes an inner point (never the first or last, never below two points). */
    void removeDragPoint (VDragPoint& point);
    /** Asks for point's centre to move to (x, y), within its limits. */
    void dragPointMoved (VDragPoint& point, int x, int y);
    void hideCurvePoints();
    void showCurvePoints();
    /** True while the "Reset" menu is open or after it closed without a choice: the next press
        only dismisses. */
    bool isMenuPending() const noexcept { return menuPending; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 backgroundColour = VPalette::plotBackground, curveColour = VPalette::curve,
                                  handleColour = VPalette::handle;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void rebuildPoints (const juce::Array<juce::Point<float>>& modelPoints, const juce::Array<float>& ratios);
    void resetCurve();
    void addPoint (juce::Point<int> at);
    /** Puts the handle of segment i in the middle of its curve. */
    void placeHandle (int segment);
    void placeAllHandles();
    VDragPoint* makePoint (juce::Point<int> centre, double ratio, bool last);
    void showMenu();

    VCurveModel& model;
    const float minimumValue, maximumValue;
    std::vector<std::unique_ptr<VDragPoint>> points;
    // Points removed by their own double click, deleted once that event is over.
    std::vector<std::unique_ptr<VDragPoint>> removed;
    bool menuPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCurveEditorView)
};
