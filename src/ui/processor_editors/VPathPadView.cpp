/*
 * Lets the user draw and edit a path with the mouse, keeping two lists in step by index: the
 * points in the processor's data and the child marks that show them. Presses and drags on the
 * empty pad reach the view directly, while a mark hands its own drags, releases and double clicks
 * on to the view. When points are added, moved or cleared, resized() places the marks from the
 * data and repaint() redraws the line. rebuildPath() then updates the processor, but during a drag
 * it waits until the mouse is released.
 */
#include "VPathPadView.h"

#include "processors/spectral/VDoppler.h"

namespace
{
constexpr float pathThickness = 2.5f;
constexpr int resetItemId = 1;

// Tested on press and on drag alike, so a drag with the right button or Ctrl held moves no point.
bool wantsMenu (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
} // namespace

//==============================================================================
VPathPadDragPoint::VPathPadDragPoint (VPathPadView& owner, bool listener)
    : pad (owner), listenerKind (listener)
{
    setOpaque (false);
    const int side = (int) (listener ? VPathPadView::listenerMarkSize : VPathPadView::pathPointSize);
    setSize (side, side);
}

VPathPadDragPoint::~VPathPadDragPoint() = default;

void VPathPadDragPoint::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VPathPadDragPoint::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VPathPadDragPoint::mouseDrag (const juce::MouseEvent& e)
{
    // The listener stays where it is.
    if (listenerKind || ! e.mouseWasDraggedSinceMouseDown() || wantsMenu (e))
        return;
    // The event is relative to the mark, which itself moves during the drag, whereas
    // toNormalised() expects pad coordinates.
    pad.pointDragged (*this, e.getEventRelativeTo (&pad).position);
}

void VPathPadDragPoint::mouseUp (const juce::MouseEvent& e)
{
    if (! listenerKind && e.mouseWasDraggedSinceMouseDown())
        pad.pointReleased();
}

void VPathPadDragPoint::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE does not pass a child's mouse events up to its parent, so the mark forwards this one.
    // e.originalComponent still names the mark, which is how the pad finds it.
    if (! listenerKind)
        pad.mouseDoubleClick (e);
}

void VPathPadDragPoint::paint (juce::Graphics& g)
{
    const auto disc = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (juce::Colour (listenerKind ? listenerColour : pointColour));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (outlineColour));
    g.drawEllipse (disc, 1.0f);
}

//==============================================================================
VPathPadView::VPathPadView (VDoppler& processor)
    : doppler (processor), data (processor.getPathData())
{
    // doppler and data are references, so the processor must outlive this view. Points already in
    // the data get no marks here: addDragPoint() is needed for each, followed by resized().
    setName ("VPathPadView");
    setOpaque (false);
    listenerMark.setName ("VPathPadListener");
    addAndMakeVisible (listenerMark);
}

VPathPadView::~VPathPadView() = default;

void VPathPadView::addDragPoint()
{
    auto* point = pathPoints.add (new VPathPadDragPoint (*this, false));
    point->setName ("VPathPadDragPoint");
    addAndMakeVisible (point);
}

// Takes away the mark, not the data point. The point must be removed from the data first, because
// the rebuild at the end works from it.
void VPathPadView::removeDragPoint (int index)
{
    if (! juce::isPositiveAndBelow (index, pathPoints.size()))
        return;
    auto* point = pathPoints.removeAndReturn (index);
    removeChildComponent (point);
    // The mark may be handling the double click that removes it.
    removed.add (point);
    rebuildPath();
}

// Deletes the marks at once, unlike removeDragPoint(), so it must not run inside a mark's own
// mouse callback.
void VPathPadView::clearPoints()
{
    for (auto* point : pathPoints)
        removeChildComponent (point);
    pathPoints.clear();
}

juce::Point<float> VPathPadView::toNormalised (juce::Point<float> p) const
{
    const float margin = listenerMarkSize * 0.5f;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float x = juce::jlimit (margin, juce::jmax (margin, w - margin), p.x);
    const float y = juce::jlimit (margin, juce::jmax (margin, h - margin), p.y);
    // On a pad 114 pixels wide, x = 57 gives (57 - 7) / 100 = 0.5, while x = 3 is first raised to
    // 7 and gives 0. A side of 14 pixels or less gives 0 instead of dividing by zero.
    return { w > listenerMarkSize ? (x - margin) / (w - listenerMarkSize) : 0.0f,
             h > listenerMarkSize ? (y - margin) / (h - listenerMarkSize) : 0.0f };
}

void VPathPadView::rebuildPath()
{
    doppler.rebuildPath();
}

void VPathPadView::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const int side = (int) listenerMarkSize;
    listenerMark.setBounds ((int) ((w - listenerMarkSize) * 0.5f), (int) (h - listenerMarkSize), side, side);

    // The processor reads these off the audio thread: they are written only when they change.
    const float centreX = (float) listenerMark.getX() + listenerMarkSize * 0.5f;
    const float centreY = (float) listenerMark.getY() + listenerMarkSize * 0.5f;
    if (data.listenerX != centreX || data.listenerY != centreY)
    {
        data.listenerX = centreX;
        data.listenerY = centreY;
    }
    if (data.padWidth != w || data.padHeight != h)
    {
        data.padWidth = w;
        data.padHeight = h;
    }

    const auto points = data.getPoints();
    const int half = (int) (pathPointSize * 0.5f);
    for (int i = 0; i < pathPoints.size(); ++i)
    {
        const auto p = i < points.size() ? points.getReference (i) : juce::Point<float>();
        // The fraction is scaled by the full side, so it matches toNormalised() only at the
        // middle: at a width of 114, a press at 107 is stored as 1 and shown centred on 114.
        pathPoints[i]->setBounds ((int) (w * p.x) - half, (int) (h * p.y) - half, (int) pathPointSize, (int) pathPointSize);
    }
}

void VPathPadView::paint (juce::Graphics& g)
{
    const auto points = data.getPoints();
    if (points.isEmpty())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path path;
    path.startNewSubPath (w * points.getReference (0).x, h * points.getReference (0).y);
    for (int i = 1; i < points.size(); ++i)
        path.lineTo (w * points.getReference (i).x, h * points.getReference (i).y);
    g.setColour (juce::Colour (pathColour));
    g.strokePath (path, juce::PathStrokeType (pathThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void VPathPadView::mouseDown (const juce::MouseEvent& e)
{
    // A new press on the pad means the double click that filled this list is over, so its marks
    // can be deleted now.
    removed.clear();
    draggedFromPad = false;
    if (e.originalComponent != this)
        return;

    if (wantsMenu (e))
    {
        showMenu();
        return;
    }

    // Mark and point are both appended and so share the last index. resized() has to follow both,
    // since it places the marks from the data.
    addDragPoint();
    data.addPoint (toNormalised (e.position));
    repaint();
    resized();
    rebuildPath();
}

void VPathPadView::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (resetItemId, TRANS ("Reset"));
    // The view may be deleted while the asynchronous menu is open; the callback then finds null
    // and returns.
    juce::Component::SafePointer<VPathPadView> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition()))
                            .withStandardItemHeight (menuItemHeight),
                        [self] (int result)
                        {
                            if (self == nullptr || result != resetItemId)
                                return;
                            self->data.clear();
                            self->clearPoints();
                            self->repaint();
                            self->resized();
                            self->rebuildPath();
                        });
}

void VPathPadView::mouseDrag (const juce::MouseEvent& e)
{
    // A press on the empty pad added a point at the path's end: the drag places it.
    if (e.originalComponent != this || ! e.mouseWasDraggedSinceMouseDown() || wantsMenu (e))
        return;
    const auto points = data.getPoints();
    if (points.isEmpty())
        return;
    data.setPoint (points.size() - 1, toNormalised (e.position));
    // Tells mouseUp() that a rebuild is due. A click without a drag needs none there, as
    // mouseDown() has already done it.
    draggedFromPad = true;
    repaint();
    resized();
}

void VPathPadView::mouseUp (const juce::MouseEvent&)
{
    // The sound follows the path where the drag left it.
    if (std::exchange (draggedFromPad, false))
        rebuildPath();
}

void VPathPadView::pointDragged (VPathPadDragPoint& point, juce::Point<float> padPosition)
{
    const int index = pathPoints.indexOf (&point);
    if (index >= 0)
        data.setPoint (index, toNormalised (padPosition));
    repaint();
    resized();
}

void VPathPadView::pointReleased()
{
    rebuildPath();
}

void VPathPadView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The cast gives null for a double click on the pad itself, and the listener mark is not in
    // pathPoints, so both end with index -1.
    auto* point = dynamic_cast<VPathPadDragPoint*> (e.originalComponent);
    const int index = pathPoints.indexOf (point);
    if (index < 0)
        return;
    // Data before mark, because removeDragPoint() also rebuilds the processor's path.
    data.removePoint (index);
    removeDragPoint (index);
    repaint();
}
