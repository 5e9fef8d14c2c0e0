/*
 * Shows the whole file in one strip and turns mouse work on the frame into range requests.
 * visibleRange is set to 0..1 in the constructor and left there, so the inherited rendering draws
 * the full file, while window holds the part that the frame marks. A press picks a zone of the
 * frame, the drag posts requests according to that zone, and window changes when setVisibleRange
 * delivers a range. targetRange runs ahead of window, so moves posted in quick succession add up.
 */
#include "ui/editor/VAudioPreviewView.h"

#include "document/VAudioFile.h"

VAudioPreviewView::VAudioPreviewView (VRangeUpdateManager& manager) : VAudioThumbnailView (manager)
{
    setName ("VAudioPreviewView");
    visibleRange = { 0.0, 1.0 };
    quickAmpSlider.setVisible (false);
}

VAudioPreviewView::~VAudioPreviewView() = default;

juce::Range<double> VAudioPreviewView::getWindow() const
{
    return window;
}

void VAudioPreviewView::requestWindow (double start, double end)
{
    clampRange (start, end);
    post ({ start, juce::jmax (start, end) }, VRangeUpdateManager::VisibleRange, VRangeUpdateManager::rangeDelayMs);
}

void VAudioPreviewView::requestWindowEdge (double start, double end)
{
    if (start < 0.0 || end > 1.0)
        return;
    // A length of 0 skips the minimum, which would otherwise divide by zero.
    const auto length = (double) getFileLength();
    if (length > 0.0)
    {
        // At least one frame per pixel of the strip.
        const double minimum = (double) getWidth() / length;
        // With 1000 pixels and 100000 frames the minimum is 0.01. The edge being dragged gives
        // way, not the opposite one.
        if (minimum > end - start)
        {
            if (dragMode == windowLeftEdge)
                start = end - minimum;
            else
                end = start + minimum;
        }
    }
    requestWindow (start, end);
}

//==============================================================================
void VAudioPreviewView::setVisibleRange (juce::Range<double> range)
{
    if (audioFile == nullptr)
        return;
    // visibleRange is left alone: the waveform images stay valid and just the frame moves.
    window = range;
    targetRange = range;
    measureVisibleFrames ((double) getMeasureLength());
    visibleRangeChanged (visibleSampleRange.getStart(), visibleSampleRange.getEnd());
}

void VAudioPreviewView::moveVisibleRange (double delta)
{
    // The move builds on targetRange, not on window, so one made before the last request was
    // applied is not lost.
    double start = targetRange.getStart() + delta;
    double end = targetRange.getEnd() + delta;
    clampRange (start, end);
    targetRange = { start, juce::jmax (start, end) };
    post (targetRange, VRangeUpdateManager::VisibleRange, dragging ? dragMovingDelayMs : VRangeUpdateManager::rangeDelayMs);
}

void VAudioPreviewView::zoomAround (double anchor, double newLength)
{
    const double at = viewToFileFraction (anchor);
    // An anchor outside the target first centres the target on itself: 0.2..0.4 with an anchor at
    // 0.7 becomes 0.6..0.8. Nothing is posted for this step.
    if (! targetRange.contains (at))
    {
        double start = at - targetRange.getLength() / 2.0;
        double end = start + targetRange.getLength();
        clampRange (start, end);
        targetRange = { start, juce::jmax (start, end) };
    }
    VAudioThumbnailView::zoomAround (anchor, newLength);
}

void VAudioPreviewView::audioFileChanged()
{
    // The base class shows the slider when a file arrives; the strip keeps it hidden.
    quickAmpSlider.setVisible (false);
    if (audioFile != nullptr)
        updatePeakBuffer (false);
    else
        releasePeakBuffer();
}

void VAudioPreviewView::visibleRangeChanged (juce::int64, juce::int64)
{
    repaint();
}

void VAudioPreviewView::audioDataChanged()
{
    updatePeakBuffer (false);
}

void VAudioPreviewView::selectionChanged()
{
    renderImage (1);
    repaint();
}

void VAudioPreviewView::setPlayHeadPosition (float x)
{
    if (playHead == nullptr)
        return;
    // The marker is never hidden: at the right end it stands in the last column.
    x = juce::jlimit (0.0f, juce::jmax (0.0f, (float) getWidth() - 1.0f), x);
    if (! playHead->isVisible() && audioFile != nullptr)
        playHead->setVisible (true);
    juce::Parallelogram<float> bar ({ x, 2.0f }, { x + 1.0f, 2.0f }, { x, (float) getHeight() - 2.0f });
    if (playHead->getRectangle() != bar)
        playHead->setRectangle (bar);
}

void VAudioPreviewView::resized()
{
    updatePeakBuffer (false);
}

//==============================================================================
int VAudioPreviewView::zoneAt (int x) const
{
    const double a = getWidth() * window.getStart();
    const double b = getWidth() * window.getEnd();
    const double px = (double) x;
    // With 1000 pixels and a window of 0.2..0.5, pixels 197 to 202 are the left edge, 203 to 496
    // the inside and 497 to 502 the right edge. In a very narrow window the jmax makes the inside
    // empty, and the left edge is tested before the right.
    if (px >= a + edgeZonePixels && px < juce::jmax (b - edgeZonePixels, a + edgeZonePixels))
        return windowMove;
    if (px >= a - edgeZonePixels && px < a + edgeZonePixels)
        return windowLeftEdge;
    if (px >= b - edgeZonePixels && px < b + edgeZonePixels)
        return windowRightEdge;
    return windowNone;
}

void VAudioPreviewView::mouseMove (const juce::MouseEvent& e)
{
    switch (zoneAt (e.x))
    {
        case windowMove:
            if (window != juce::Range<double> (0.0, 1.0))
                setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            break;
        case windowLeftEdge:
        case windowRightEdge:
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            break;
        default:
            setMouseCursor (juce::MouseCursor::ParentCursor);
            break;
    }
}

void VAudioPreviewView::mouseDown (const juce::MouseEvent& e)
{
    if (audioFile == nullptr || getWidth() <= 0)
        return;
    const int zone = zoneAt (e.x);
    dragMode = zone;
    if (zone == windowNone)
    {
        // The window is centred on the click: pixel 700 of 1000 with a length of 0.2 asks for
        // 0.6..0.8.
        const double start = (double) e.x / getWidth() - window.getLength() / 2.0;
        requestWindow (start, start + window.getLength());
    }
    mouseIsDown = true;
    pressFraction = (double) e.x / getWidth();
}

void VAudioPreviewView::mouseDrag (const juce::MouseEvent& e)
{
    // The distance counts from the last handled position, and this return leaves pressFraction
    // alone, so small steps add up until they reach the threshold.
    if (! mouseIsDown || getWidth() <= 0 || std::abs ((double) e.x - getWidth() * pressFraction) < dragThresholdPixels)
        return;
    dragging = true;
    const double f = juce::jlimit (0.0, 1.0, (double) e.x / getWidth());
    const double d = f - pressFraction;
    if (dragMode == windowLeftEdge)
        requestWindowEdge (window.getStart() + d, window.getEnd());
    else if (dragMode == windowRightEdge)
        requestWindowEdge (window.getStart(), window.getEnd() + d);
    else if (dragMode == windowMove)
        moveVisibleRange (d);
    pressFraction = f;
}

void VAudioPreviewView::mouseUp (const juce::MouseEvent&)
{
    // Clearing dragging also takes moveVisibleRange back to its normal delay.
    pressFraction = 0.0;
    dragging = false;
    mouseIsDown = false;
    dragMode = windowNone;
}

void VAudioPreviewView::paint (juce::Graphics& g)
{
    VAudioThumbnailView::paint (g);
    if (audioFile == nullptr)
        return;
    const float width = (float) getWidth();
    // The frame reaches 2 pixels past the window on either side: 0.2..0.5 of 1000 pixels gives x
    // 198 and width 304. At the right end it is cut to the strip.
    float x = juce::jmax (0.0f, width * (float) window.getStart() - 2.0f);
    float w = juce::jmax (0.0f, width * (float) window.getLength() + 4.0f);
    w = juce::jmin (w, width - x);
    const juce::Rectangle<float> frame (x, 0.0f, w, (float) getHeight());
    g.setColour (juce::Colour (frameColour));
    g.drawRoundedRectangle (frame, 0.5f, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (frameFillAlpha));
    g.fillRoundedRectangle (frame, 2.0f);
}
