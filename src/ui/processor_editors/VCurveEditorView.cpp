/*
 * Keeps an editable curve as a list of points in pixels, each owning the slider that bends the
 * segment to its right. Mouse handling in points and handles calls back into the editor, which
 * updates its state, repaints and sends the whole curve to the model as 0 to 1 coordinates with y
 * pointing up; reloadCurve goes the other way. The centres are the real state and component bounds
 * follow from them in resized, so a centre has to be set before resized runs. The last point also
 * has a handle, but it bends nothing and stays invisible.
 */
#include "VCurveEditorView.h"

#include "dsp/CurveInterpolation.h"
#include "ui/lookandfeel/VPalette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int pointRadius = VDragPoint::size / 2;     // 5
constexpr int handleRadius = VCurvePoint::size / 2;   // 3
constexpr float curveThickness = 2.0f;
constexpr juce::uint32 pointOutlineColour = VPalette::pointOutline;
constexpr int resetItemId = 1;

/** Centre of a straight segment, rounded half up as a pixel. */
juce::Point<int> straightMiddle (juce::Point<int> a, juce::Point<int> b)
{
    // Pixels 3 and 6 give 4.5 + 0.5 = 5, where the truncation in placeHandle gives 4.
    return { (int) ((float) (a.x + b.x) * 0.5f + 0.5f), (int) ((float) (a.y + b.y) * 0.5f + 0.5f) };
}
} // namespace

//==============================================================================
VCurvePoint::VCurvePoint (double ratio)
{
    setName ("VCurvePoint");
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The range comes first: the skew is computed from its ends, and a value set earlier would be
    // limited to the slider's default range. Without the skew, ratio 1 would sit at about 1.7 % of
    // the travel (0.99 / 59.99).
    setRange (minimumRatio, maximumRatio, ratioStep);
    setSkewFactorFromMidPoint (1.0);
    setValue (ratio, juce::dontSendNotification);
    setSize (size, size);
}

VCurvePoint::~VCurvePoint() = default;

void VCurvePoint::mouseEnter (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    juce::Slider::mouseEnter (e);
}

void VCurvePoint::mouseExit (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    juce::Slider::mouseExit (e);
}

void VCurvePoint::mouseDown (const juce::MouseEvent& e)
{
    // Used when the handle belongs to no segment of an editor; otherwise the loop replaces it with
    // the exact height of the curve, which the whole-pixel centre only approximates, so the drag
    // starts without a small jump.
    discYAtPress = (float) centre.y;
    if (auto* editor = dynamic_cast<VCurveEditorView*> (getParentComponent()))
        for (int j = 0; j + 1 < editor->getNumDragPoints(); ++j)
            if (editor->getDragPoint (j).handle.get() == this)
                discYAtPress = editor->getCurveY (j, 0.5f);
    juce::Slider::mouseDown (e);
}

void VCurvePoint::mouseDrag (const juce::MouseEvent& e)
{
    // The disc follows the pointer: the ratio is solved from the height the pointer asks for,
    // instead of the slider's fixed travel, which moved the disc several times as far.
    auto* editor = dynamic_cast<VCurveEditorView*> (getParentComponent());
    // The whole distance since the press is added to the starting height, so rounding the ratio to
    // steps of 0.01 does not add up over a drag. Pressed at height 150 and dragged 20 pixels up,
    // it asks for 130.
    const auto ratio = editor != nullptr ? editor->getRatioForMiddleAt (*this, discYAtPress + (float) e.getDistanceFromDragStartY())
                                         : std::nullopt;
    if (! ratio.has_value())
    {
        juce::Slider::mouseDrag (e);
        return;
    }
    // The slider's own mouseDrag, which checks the enabled state, is bypassed here, so the check
    // is repeated. The synchronous notification runs sliderValueChanged before this returns, so
    // the model already has the new curve.
    if (isEnabled())
        setValue (*ratio, juce::sendNotificationSync);
}

void VCurvePoint::paint (juce::Graphics& g)
{
    if (! shown)
        return;
    g.setColour (juce::Colour (VCurveEditorView::handleColour));
    g.fillEllipse (getLocalBounds().toFloat());
}

void VCurvePoint::startedDragging()
{
    // Only the painting stops: the component stays visible and goes on receiving the drag.
    shown = false;
    repaint();
}

void VCurvePoint::stoppedDragging()
{
    // The component still lies where the drag began; sliderDragEnded moves it to the new middle of
    // the curve.
    shown = true;
    repaint();
}

//==============================================================================
VDragPoint::VDragPoint (VCurveEditorView& owner, juce::Point<int> c, double ratio)
    : centre (c), handle (std::make_unique<VCurvePoint> (ratio)), editor (owner)
{
    setName ("VDragPoint");
    setSize (size, size);
}

VDragPoint::~VDragPoint() = default;

void VDragPoint::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VDragPoint::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VDragPoint::mouseDown (const juce::MouseEvent&)
{
    // Offsets are added to this fixed start rather than to the current centre, so a point dragged
    // beyond a limit and back meets the pointer again.
    centreAtPress = centre;
}

void VDragPoint::mouseDrag (const juce::MouseEvent& e)
{
    // A press or double click with a slight shake of the hand must not move the point.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;
    // The point keeps its place under the pointer: it moves by what the mouse moved.
    const auto moved = e.getOffsetFromDragStart();
    editor.dragPointMoved (*this, centreAtPress.x + moved.x, centreAtPress.y + moved.y);
    editor.hideCurvePoints();
}

void VDragPoint::mouseUp (const juce::MouseEvent&)
{
    editor.hideCurvePoints();
    repaint();
}

void VDragPoint::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Passed on unchanged, because the editor recognises the point by the event's
    // originalComponent. The point may leave the editor's list during this call.
    editor.mouseDoubleClick (e);
}

void VDragPoint::paint (juce::Graphics& g)
{
    // Inset by one pixel, since the outline is centred on the disc's edge and reaches half a pixel
    // beyond it; a disc of the full size would have its outline clipped.
    const auto disc = juce::Rectangle<float> (1.0f, 1.0f, (float) size - 2.0f, (float) size - 2.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (disc);
    g.setColour (juce::Colour (pointOutlineColour));
    g.drawEllipse (disc, 1.0f);
}

//==============================================================================
VCurveEditorView::VCurveEditorView (VCurveModel& m, float minimum, float maximum)
    : model (m), minimumValue (minimum), maximumValue (maximum)
{
    setName ("VCurveEditorView");
    // The size has to be set before the curve is loaded: rebuildPoints multiplies the normalised
    // coordinates by it, and at size 0 every point would land on pixel 0.
    setSize (defaultSize, defaultSize);
    reloadCurve();
    resized();
}

VCurveEditorView::~VCurveEditorView()
{
    for (auto& point : points)
        point->handle->removeListener (this);
}

void VCurveEditorView::reloadCurve()
{
    rebuildPoints (model.getCurvePoints(), model.getCurveRatios());
}

// The point and its handle become children of the editor, but the returned pointer carries
// ownership, and the caller has to put it into a unique_ptr at once. A last point ignores the
// ratio given and takes 1, as no segment starts at it; addPoint shows its handle once another
// point follows.
VDragPoint* VCurveEditorView::makePoint (juce::Point<int> centre, double ratio, bool last)
{
    auto point = std::make_unique<VDragPoint> (*this, centre, last ? 1.0 : ratio);
    point->handle->addListener (this);
    addAndMakeVisible (*point);
    addChildComponent (*point->handle);
    point->handle->setVisible (! last);
    return point.release();
}

void VCurveEditorView::rebuildPoints (const juce::Array<juce::Point<float>>& modelPoints, const juce::Array<float>& ratios)
{
    // Handles are unregistered and both components detached before clear deletes them. Empty
    // arrays leave the editor without points, which resetCurve uses to start afresh.
    for (auto& point : points)
    {
        point->handle->removeListener (this);
        removeChildComponent (point->handle.get());
        removeChildComponent (point.get());
    }
    points.clear();

    const float w = (float) getWidth(), h = (float) getHeight();
    for (int j = 0; j < modelPoints.size(); ++j)
    {
        const auto p = modelPoints.getReference (j);
        const bool last = j == modelPoints.size() - 1;
        // A model may hold fewer ratios than segments: the missing ones are straight.
        const double ratio = j < ratios.size() ? (double) ratios.getUnchecked (j) : 1.0;
        // In a 300 x 300 editor the model's (0.5, 0.25) becomes pixel (150, 225), as y is flipped.
        points.emplace_back (makePoint ({ (int) (w * p.x), (int) ((1.0f - p.y) * h) }, ratio, last));
    }
    // Only possible once all points exist, because the middle of a segment depends on the point
    // after it.
    placeAllHandles();
    resized();
    repaint();
}

void VCurveEditorView::sendCurve()
{
    juce::Array<juce::Point<float>> normalised;
    juce::Array<float> ratios;
    const float w = (float) getWidth(), h = (float) getHeight();
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto c = points[i]->centre;
        // The inverse of rebuildPoints: pixel (150, 225) of 300 x 300 gives (0.5, 0.25).
        // Coordinates that fell between pixels when loaded come back rounded to the pixel.
        normalised.add ({ (float) c.x / w, 1.0f - (float) c.y / h });
        ratios.add (i + 1 == points.size() ? 1.0f : (float) points[i]->handle->getValue());
    }
    model.curveChanged (normalised, ratios);
}

// Turns the pixel heights of both ends into levels from 0 at the bottom to 1 at the top,
// interpolates there and turns the result back. The index is not checked: a point must follow the
// segment's first one, and the height must not be 0.
float VCurveEditorView::getCurveY (int segment, float t) const
{
    const auto h = (float) getHeight();
    const auto& from = *points[(size_t) segment];
    const auto& to = *points[(size_t) segment + 1];
    const float k = from.handle != nullptr ? (float) from.handle->getValue() : 1.0f;
    const float start = 1.0f - (float) from.centre.y / h;
    const float end = 1.0f - (float) to.centre.y / h;
    return (1.0f - Orbalune::SignalProcessing::interpolateCurve (t, k, start, end)) * h;
}

std::optional<double> VCurveEditorView::getRatioForMiddleAt (const VCurvePoint& handle, float y) const
{
    // The loop stops before the last point, so its unused handle counts as belonging to no
    // segment.
    int segment = -1;
    for (int j = 0; j + 1 < (int) points.size(); ++j)
        if (points[(size_t) j]->handle.get() == &handle)
            segment = j;
    const auto h = (float) getHeight();
    if (segment < 0 || h <= 0.0f)
        return std::nullopt;
    const float a = 1.0f - (float) points[(size_t) segment]->centre.y / h;
    const float b = 1.0f - (float) points[(size_t) segment + 1]->centre.y / h;
    // A flat segment has no ratio that moves its middle, and b - a is a divisor below.
    if (a == b)
        return std::nullopt;

    // interpolateCurve at t = 0.5 inverted: f is how far the middle lies from a towards b, and the
    // middle of a straight segment (f = 0.5) is the ratio 1. Rising, the middle below the line
    // (f < 0.5) is 0.5^(1/k) = f, above it 0.5^k = 1 - f; falling, above the line is 0.5^k = f,
    // below it 0.5^(1/k) = 1 - f.
    constexpr double smallest = 1.0e-9;
    // A pointer beyond either end of the segment would give f outside 0 to 1; the limit keeps the
    // logarithms below finite and not zero.
    const double f = juce::jlimit (smallest, 1.0 - smallest, (double) ((1.0f - y / h) - a) / (double) (b - a));
    const double log2 = std::log (0.5);
    // Rising from level 0.2 to 0.6 with the middle wanted at 0.3, f is 0.25 and k = log 0.5 / log
    // 0.25 = 0.5; wanted at 0.5, f is 0.75 and k is 2. On a falling segment f = 0.25 lies above
    // the line and gives 2, so a larger ratio bends upwards in both directions.
    double k = 1.0;
    if (b > a)
        k = f <= 0.5 ? log2 / std::log (f) : std::log (1.0 - f) / log2;
    else
        k = f <= 0.5 ? std::log (f) / log2 : log2 / std::log (1.0 - f);
    return juce::jlimit (VCurvePoint::minimumRatio, VCurvePoint::maximumRatio, k);
}

int VCurveEditorView::getDragPointIndex (const juce::Component* point) const
{
    // Compares addresses, so a handle, a removed point or null gives -1.
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].get() == point)
            return (int) i;
    return -1;
}

void VCurveEditorView::placeHandle (int segment)
{
    // Indices outside the segments are ignored, which lets dragPointMoved ask for both sides of a
    // point without treating the ends apart.
    if (segment < 0 || segment + 1 >= (int) points.size())
        return;
    auto& handle = *points[(size_t) segment]->handle;
    // Sets the centre only; the component moves at the next resized.
    handle.centre = { (int) ((float) (points[(size_t) segment]->centre.x + points[(size_t) segment + 1]->centre.x) * 0.5f),
                      (int) getCurveY (segment, 0.5f) };
}

void VCurveEditorView::placeAllHandles()
{
    for (int i = 0; i + 1 < (int) points.size(); ++i)
        placeHandle (i);
}

// Hands the drawing of the discs to the editor's paint, which puts them on the exact curve. The
// handles stay in place as components and can still be dragged.
void VCurveEditorView::hideCurvePoints()
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        points[i]->handle->shown = false;
        points[i]->handle->repaint();
    }
    repaint();
}

void VCurveEditorView::showCurvePoints()
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
        points[i]->handle->shown = true;
    // Brings the components to their current centres before they draw themselves again.
    resized();
    repaint();
}

void VCurveEditorView::resized()
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        auto& point = *points[i];
        // A centre at 150 gives bounds from 145 and a width of 11, so five pixels lie on either
        // side of the centre pixel. Centres are only read here; rebuildPoints derives them from
        // the editor's size.
        point.setBounds (point.centre.x - pointRadius, point.centre.y - pointRadius, VDragPoint::size, VDragPoint::size);
        if (i + 1 < points.size())
            point.handle->setBounds (point.handle->centre.x - handleRadius, point.handle->centre.y - handleRadius,
                                     VCurvePoint::size, VCurvePoint::size);
    }
}

void VCurveEditorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (points.empty())
        return;

    juce::Path curve;
    curve.startNewSubPath (points.front()->centre.toFloat());
    for (int i = 0; i + 1 < (int) points.size(); ++i)
    {
        // One line per pixel column is enough to look smooth: between x 100 and 200, column 150 is
        // drawn at t = 0.5.
        const int x0 = points[(size_t) i]->centre.x, x1 = points[(size_t) i + 1]->centre.x;
        for (int c = x0; c <= x1; ++c)
        {
            // addPoint can put two points on the same x; t = 0 then avoids a division by zero, and
            // the vertical step is left to the first line of the next segment.
            const float t = x1 == x0 ? 0.0f : (float) (c - x0) / (float) (x1 - x0);
            curve.lineTo ((float) c, getCurveY (i, t));
        }
    }
    g.setColour (juce::Colour (curveColour));
    g.strokePath (curve, juce::PathStrokeType (curveThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A hidden handle (being dragged, or after a point moved) is drawn on the live curve instead.
    g.setColour (juce::Colour (handleColour));
    for (int i = 0; i + 1 < (int) points.size(); ++i)
    {
        if (points[(size_t) i]->handle->shown)
            continue;
        const float x = (float) (points[(size_t) i]->centre.x + points[(size_t) i + 1]->centre.x) * 0.5f;
        g.fillEllipse (juce::Rectangle<float> ((float) VCurvePoint::size, (float) VCurvePoint::size)
                           .withCentre ({ x, getCurveY (i, 0.5f) }));
    }
}

void VCurveEditorView::mouseDown (const juce::MouseEvent& e)
{
    // A new press on the editor comes after the double click that removed these points, so they
    // can be deleted now.
    removed.clear();
    if (! isEnabled() || e.originalComponent != this)
        return;

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        // A choice of "Reset" clears this in resetCurve; a menu closed without one leaves it set
        // for the next press.
        menuPending = true;
        showMenu();
        return;
    }

    if (! menuPending)
    {
        addPoint (e.getPosition());
        return;
    }

    // The first press after a menu closed without a choice only puts it away.
    juce::PopupMenu::dismissAllActiveMenus();
    menuPending = false;
}

void VCurveEditorView::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (resetItemId, TRANS ("Reset"));
    // The menu returns at once and answers later, when the editor may already be deleted; the
    // pointer is null then. A menu closed without a choice answers 0.
    juce::Component::SafePointer<VCurveEditorView> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition()))
                            .withStandardItemHeight (menuItemHeight),
                        [self] (int result)
                        {
                            if (self != nullptr && result == resetItemId)
                                self->resetCurve();
                        });
}

void VCurveEditorView::resetCurve()
{
    rebuildPoints ({}, {});
    const int w = getWidth(), h = getHeight();
    for (int j = 0; j < minimumPoints; ++j)
    {
        // With a range of 0 to 1 in a 300 x 300 editor, the points land on (0, 300) and (300, 0).
        // The two ends of the range must differ, as their difference is the divisor.
        const float level = ((float) j - minimumValue) / (maximumValue - minimumValue);
        points.emplace_back (makePoint ({ w * j, (int) ((float) h - level * (float) h) }, 1.0, j == minimumPoints - 1));
    }
    points.front()->handle->centre = straightMiddle (points[0]->centre, points[1]->centre);
    menuPending = false;
    resized();
    repaint();
    // Sent last, when both points and the handle between them are in place, so the model gets one
    // complete curve.
    sendCurve();
}

void VCurveEditorView::addPoint (juce::Point<int> at)
{
    // A press on a full curve is ignored and sends nothing.
    if ((int) points.size() >= maximumPoints)
        return;

    // A press on the left edge counts as x 1, so the new point comes after a first point at 0 and
    // does not take its place.
    at.x = juce::jmax (1, at.x);
    // After every point at the same x.
    const auto place = std::upper_bound (points.begin(), points.end(), at.x,
                                         [] (int x, const std::unique_ptr<VDragPoint>& p) { return x < p->centre.x; });
    // The search needs the points sorted by x. With centres at 0, 100 and 300, a press at 100
    // gives index 2. The index is taken before the insertion, which makes the iterator invalid.
    const int i = (int) (place - points.begin());
    const bool last = i == (int) points.size();

    if (last && i > 0)
    {
        // The former last point starts a segment now: its hidden handle (ratio 1) shows.
        auto& previous = *points[(size_t) i - 1];
        previous.handle->setValue (1.0, juce::dontSendNotification);
        previous.handle->setVisible (true);
        previous.handle->shown = true;
    }
    points.insert (place, std::unique_ptr<VDragPoint> (makePoint (at, 1.0, last)));

    // The new segment starts with ratio 1, so its middle is that of a straight line.
    if (! last)
        points[(size_t) i]->handle->centre = straightMiddle (points[(size_t) i]->centre, points[(size_t) i + 1]->centre);
    // The segment before now ends at the new point. Unless it has just been made straight above,
    // it keeps its own ratio, so its middle is read from the curve.
    if (i > 0)
    {
        if (last)
            points[(size_t) i - 1]->handle->centre = straightMiddle (points[(size_t) i - 1]->centre, at);
        else
            placeHandle (i - 1);
    }
    resized();
    repaint();
    sendCurve();
}

void VCurveEditorView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click on the background has the editor as its originalComponent, so the cast gives
    // null and nothing is removed.
    if (auto* point = dynamic_cast<VDragPoint*> (e.originalComponent); point != nullptr && getNumDragPoints() > minimumPoints)
        removeDragPoint (*point);
}

void VCurveEditorView::removeDragPoint (VDragPoint& point)
{
    const int i = getDragPointIndex (&point);
    // This also catches -1, for a point that is not in the list.
    if (i <= 0 || i >= getNumDragPoints() - 1 || getNumDragPoints() <= minimumPoints)
        return;

    // Moved out first, so that erase destroys an empty pointer and the point with its handle lives
    // on.
    auto gone = std::move (points[(size_t) i]);
    points.erase (points.begin() + i);
    gone->handle->removeListener (this);
    removeChildComponent (gone->handle.get());
    removeChildComponent (gone.get());
    // The point may be handling the double click that removes it.
    removed.push_back (std::move (gone));

    // The previous segment, now reaching the former next point, keeps its ratio.
    placeHandle (i - 1);
    resized();
    repaint();
    sendCurve();
}

void VCurveEditorView::dragPointMoved (VDragPoint& point, int x, int y)
{
    const int i = getDragPointIndex (&point);
    const int n = getNumDragPoints();
    if (i < 0)
        return;

    if (i > 0 && i < n - 1)
    {
        // Neighbours at 100 and 200 leave 101 to 199, which keeps the points in order of x.
        const int xmin = points[(size_t) i - 1]->centre.x + 1, xmax = points[(size_t) i + 1]->centre.x - 1;
        x = x < xmin ? xmin : juce::jmin (x, xmax);
    }
    // The lowest row is height - 1: in an editor 300 pixels high, a dragged point goes down to 1 -
    // 299 / 300, about 0.003.
    y = juce::jlimit (0, getHeight() - 1, y);
    if (i == 0)
        x = 0;
    if (i == n - 1)
        x = getWidth();

    point.centre = { x, y };
    // Both segments that meet at the point change shape, so both middles are found again, after
    // the new centre is set.
    placeHandle (i);
    placeHandle (i - 1);
    resized();
    repaint();
    sendCurve();
}

// Runs for each change during a drag. The handle's centre is left alone until the drag ends, while
// paint draws the disc on the moving curve.
void VCurveEditorView::sliderValueChanged (juce::Slider*)
{
    sendCurve();
    repaint();
}

void VCurveEditorView::sliderDragEnded (juce::Slider* slider)
{
    // The handle's centre has to catch up with the bent curve before resized moves the component
    // there.
    for (int j = 0; j + 1 < getNumDragPoints(); ++j)
        if (points[(size_t) j]->handle.get() == slider)
            placeHandle (j);
    sendCurve();
    resized();
    repaint();
}
