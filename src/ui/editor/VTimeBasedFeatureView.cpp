/*
 * Turns mouse gestures on a time-axis view into visible ranges, selections and play positions, all
 * worked out in fractions of the audio file. Zooms and scrolls post a wanted range;
 * setVisibleRange is where a range takes effect, is converted to frames and reaches the derived
 * view's hook. A drag runs from mouseDown through mouseDrag to mouseUp over the shared selection,
 * dragAnchor and dragMode, while one timer keeps scrolling past an edge and the other reports the
 * unfinished selection. commitSelection then writes the result into the file as frames. During a
 * recording, visible frames are measured against the recording's length instead of the file's.
 */
#include "ui/editor/VTimeBasedFeatureView.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/editor/VTimeRulerView.h"
#include "ui/editor/VUiChangeObserverHub.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

namespace
{
/** The mouse-move area leaves this margin at the view's edges. */
constexpr int innerMargin = 5;

/** Halves to even, as the wheel's step count is rounded. */
double roundHalfEven (double value)
{
    // Follows the current floating-point rounding mode, which is to-nearest-even unless changed:
    // 2.5 gives 2, 3.5 gives 4.
    return std::nearbyint (value);
}
} // namespace

VTimeBasedFeatureView::VTimeBasedFeatureView (VRangeUpdateManager& manager) : rangeUpdateManager (manager), context (manager.context)
{
    setOpaque (true);
    // Without a file the view takes no mouse input; setAudioFile switches it on with a file and
    // off again when the file goes.
    setInterceptsMouseClicks (false, false);
}

VTimeBasedFeatureView::~VTimeBasedFeatureView()
{
    stopTimer (autoScrollTimer);
    stopTimer (dragBroadcastTimer);
}

void VTimeBasedFeatureView::setTickSource (VTimeRulerView* ruler)
{
    tickSource = ruler;
    // The ruler is a view of this kind too, so it can be its own tick source; it must not then
    // register as its own user. A null ruler leaves snapPixelToSample without ticks to snap to.
    if (ruler != nullptr && ruler != this)
        ruler->addTickUser (*this);
}

//==============================================================================
double VTimeBasedFeatureView::getZoomSensitivity() const
{
    // The fallback of 0.0 makes a missing setting fail the check below, so it ends up at
    // defaultZoomSensitivity like an unusable one.
    const double value = context.settings.getDoubleValue (VSettingKeys::zoomSensitivity, 0.0);
    // A zero, negative or non-finite value would divide by zero or zoom the wrong way.
    return std::isfinite (value) && value > 0.0 ? value : defaultZoomSensitivity;
}

bool VTimeBasedFeatureView::isEngineRecording() const
{
    return context.engine.isRecording();
}

bool VTimeBasedFeatureView::isEnginePlaying() const
{
    return context.engine.isPlaying();
}

juce::int64 VTimeBasedFeatureView::getFileLength() const
{
    // No file counts as length 0, so a single test for a positive length covers both a missing and
    // an empty file.
    return audioFile != nullptr ? audioFile->getLength() : 0;
}

juce::int64 VTimeBasedFeatureView::getMeasureLength() const
{
    return isEngineRecording() ? rangeUpdateManager.getRecordingLength() : getFileLength();
}

void VTimeBasedFeatureView::measureVisibleFrames (double n)
{
    // Both ends are truncated to whole frames: with n = 1000, the range 0.25..0.5 becomes
    // 250..500. The jmax keeps the end from falling before the start.
    const auto startFrame = (juce::int64) (n * visibleRange.getStart());
    visibleSampleRange = { startFrame, juce::jmax (startFrame, (juce::int64) (n * visibleRange.getEnd())) };
}

bool VTimeBasedFeatureView::isFileReady() const
{
    return audioFile != nullptr && audioFile->getStatus() == statusReady;
}

void VTimeBasedFeatureView::post (juce::Range<double> range, VRangeUpdateManager::UpdateType type, int delay)
{
    VRangeUpdateManager::RangeUpdate update;
    update.range = range;
    update.type = type;
    update.source = this;
    update.delay = delay;
    rangeUpdateManager.postUpdate (update);
}

void VTimeBasedFeatureView::setPlayHeadMarker (std::unique_ptr<juce::Component> marker)
{
    // removeChildComponent detaches the old marker without deleting it; the move assignment below
    // then destroys it, as this class owns it.
    if (playHeadMarker != nullptr)
        removeChildComponent (playHeadMarker.get());
    playHeadMarker = std::move (marker);
    if (playHeadMarker != nullptr)
    {
        // addChildComponent adds the marker without showing it, so its visibility depends only on
        // whether a file is present.
        addChildComponent (playHeadMarker.get());
        playHeadMarker->setVisible (audioFile != nullptr);
    }
}

juce::Range<double> VTimeBasedFeatureView::getVisibleRange() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return visibleRange;
}

juce::Range<double> VTimeBasedFeatureView::getTargetRange() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return targetRange;
}

juce::Range<juce::int64> VTimeBasedFeatureView::getVisibleSampleRange() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return visibleSampleRange;
}

juce::Range<double> VTimeBasedFeatureView::getSelection() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return selection;
}

//==============================================================================
double VTimeBasedFeatureView::fileToViewFraction (double f) const
{
    // With 0.25..0.75 visible, file fraction 0.5 gives 0.5 and 0.25 gives 0. Points outside the
    // visible range come out below 0 or above 1, which callers rely on to detect them. The visible
    // range must not be empty, since its length is the divisor.
    return (f - visibleRange.getStart()) / visibleRange.getLength();
}

double VTimeBasedFeatureView::viewToFileFraction (double v) const
{
    return visibleRange.getLength() * v + visibleRange.getStart();
}

juce::Range<double> VTimeBasedFeatureView::fileToViewRange (juce::Range<double> fileRange) const
{
    const auto start = fileToViewFraction (fileRange.getStart());
    return { start, juce::jmax (start, fileToViewFraction (fileRange.getEnd())) };
}

// Shifts by the overshoot: -0.1..0.3 becomes 0..0.4, and 0.9..1.2 becomes 0.7..1. A range longer
// than the file can't keep its length and ends up as 0..1.
void VTimeBasedFeatureView::clampRange (double& start, double& end) noexcept
{
    if (start < 0.0)
    {
        end = juce::jmin (1.0, end - start);
        start = 0.0;
    }
    else if (end > 1.0)
    {
        start = juce::jmax (0.0, start - (end - 1.0));
        end = 1.0;
    }
}

bool VTimeBasedFeatureView::isZoomedToSamples() const
{
    const auto length = getFileLength();
    // Same as visible frames < width, without multiplying out: at 1000 pixels and 100000 frames,
    // any visible length below 0.01 qualifies. An empty file never does.
    return length > 0 && (double) getWidth() / (double) length > visibleRange.getLength();
}

juce::Range<int> VTimeBasedFeatureView::getChannelLane (int channel, int numChannels, int height) const
{
    if (audioFile == nullptr || channel < 0 || channel >= numChannels)
        return {};
    const float h = (float) (height < 0 ? getHeight() : height);
    // The extra pixel at each end leaves a gap between lanes: two channels in 200 rows get 1..99
    // and 101..199. The check above also guarantees that numChannels is positive here.
    const int top = juce::roundToInt ((float) channel * h / (float) numChannels) + 1;
    const int bottom = juce::jmax (top, juce::roundToInt ((float) (channel + 1) * h / (float) numChannels) - 1);
    return { top, bottom };
}

double VTimeBasedFeatureView::snapPixelToSample (int x, juce::int64& frame) const
{
    if (audioFile == nullptr)
        return 0.0;

    const double width = (double) getWidth();
    if (isZoomedToSamples())
    {
        const auto length = getFileLength();
        // Nearest frame to the pixel. With 1000 frames, 0.10..0.11 visible and 100 pixels, each
        // frame is 10 pixels wide; x = 26 means frame 102.6, so frame 103 is taken and pixel 30
        // returned.
        frame = (juce::int64) std::llround ((double) length * (visibleRange.getStart() + visibleRange.getLength() * x / width));
        const auto fractionOf = [&] (juce::int64 f) { return fileToViewFraction ((double) f / (double) length); };
        // Rounding can pick a frame just outside the view; step one frame back inside, but never
        // past the file's ends.
        if (fractionOf (frame) < 0.0 && frame + 1 < length)
            ++frame;
        else if (fractionOf (frame) > 1.0 && frame > 0)
            --frame;

        const double pixelsPerFrame = width / ((double) length * visibleRange.getLength());
        double px = width * fractionOf (frame);
        if ((double) x - px > pixelsPerFrame / 2.0 && px + pixelsPerFrame < width && frame + 1 < length)
        {
            ++frame;
            px += pixelsPerFrame;
        }
        // Last resort for a frame still left of the view, so that the returned pixel is normally
        // one that can be seen.
        if (px < 0.0 && frame + 1 < length)
        {
            ++frame;
            px += pixelsPerFrame;
        }
        return px;
    }

    // Tells the caller that nothing was snapped to, whatever frame held before; callers then work
    // out a frame from the fraction.
    frame = -1;
    if (tickSource != nullptr)
    {
        const auto ticks = tickSource->getTickPositions();
        for (int i = 0; i < ticks.size(); ++i)
        {
            // The first tick closer than the limit ends the search. With a tick at pixel 100, x =
            // 93 snaps to it and x = 92 does not.
            if (std::abs ((double) ticks[i] - (double) x) < tickSnapPixels)
            {
                frame = tickSource->getTickFrame (i);
                return (double) ticks[i];
            }
        }
    }
    return (double) x;
}

//==============================================================================
void VTimeBasedFeatureView::setVisibleRange (juce::Range<double> range)
{
    if (audioFile == nullptr)
        return;
    // Both ranges become equal here, so the next scroll or zoom starts from what is shown. The
    // frames must be measured before visibleRangeChanged, which receives them.
    visibleRange = range;
    targetRange = range;
    measureVisibleFrames ((double) getMeasureLength());
    visibleRangeChanged (visibleSampleRange.getStart(), visibleSampleRange.getEnd());
}

void VTimeBasedFeatureView::moveVisibleRange (double delta)
{
    if (audioFile != nullptr && getFileLength() == 0)
        return;
    // Starts from the target range but, unlike zoomAround, does not move it: steps made before the
    // posted update is applied all start from the same place.
    double start = targetRange.getStart() + delta;
    double end = targetRange.getEnd() + delta;
    clampRange (start, end);
    post ({ start, juce::jmax (start, end) }, VRangeUpdateManager::VisibleRange, VRangeUpdateManager::rangeDelayMs);
}

void VTimeBasedFeatureView::zoomAround (double anchor, double newLength)
{
    if (audioFile != nullptr && getFileLength() == 0)
        return;

    // p is the file fraction under the anchor, and the new range is laid around it. With 0.2..0.6
    // visible, anchor 0.25 gives p = 0.3; a new length of 0.2 then gives 0.25..0.45, where p is
    // again a quarter of the way in. At the file's ends clampRange shifts the range and the point
    // moves.
    const double p = visibleRange.getStart() + visibleRange.getLength() * anchor;
    double start = p - anchor * newLength;
    double end = start + newLength;
    clampRange (start, end);
    const juce::Range<double> range (start, juce::jmax (start, end));
    if (range == visibleRange)
        return;

    if (isEngineRecording() && audioFile != nullptr)
    {
        // Recording into a file that had audio keeps its view; into an empty one the view may not
        // show fewer than recordingMinFramesPerPixel frames per physical pixel.
        if (audioFile->getLength() > 0)
            return;
        // A range of the recording's length, in frames: on 1000 physical pixels it must cover at
        // least 100000 frames, or the zoom is dropped.
        const double frames = range.getLength() * (double) rangeUpdateManager.getRecordingLength();
        if (frames / ((double) getWidth() * getDisplayScale (*this)) < recordingMinFramesPerPixel)
            return;
    }

    // Set before the update is applied, because the callers derive the next length from
    // targetRange; quick steps therefore add up instead of repeating the first.
    targetRange = range;
    post (range, VRangeUpdateManager::VisibleRange, VRangeUpdateManager::rangeDelayMs);
}

void VTimeBasedFeatureView::zoomStep (bool zoomIn)
{
    const auto length = getFileLength();
    if (audioFile == nullptr || length <= 0)
        return;
    const double s = getZoomSensitivity() + 1.0;
    const double newLength = zoomIn ? targetRange.getLength() / s : targetRange.getLength() * s;
    // The lower limit is minimumVisibleFrames as a fraction: 0.01 for 600 frames. A file of 3
    // frames would give 2, so jmin caps it at 1 to keep the limits in order, and such a file
    // always shows whole.
    zoomAround (0.5, juce::jlimit (juce::jmin (1.0, minimumVisibleFrames / (double) length), 1.0, newLength));
}

void VTimeBasedFeatureView::scrollStep (bool backwards)
{
    const double d = getZoomSensitivity() * targetRange.getLength();
    moveVisibleRange (backwards ? -d : d);
}

void VTimeBasedFeatureView::setAudioFile (VAudioFile* file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (file != nullptr)
    {
        // The same file again means that its content changed: range and selection stay, and only
        // the audio is read anew.
        if (file == audioFile)
        {
            audioDataChanged();
        }
        else
        {
            // Must come before setVisibleRange, which ignores calls without a file. The range in
            // turn is set before audioFileChanged, so the derived view finds the new file's frames
            // in place.
            audioFile = file;
            setVisibleRange ({ 0.0, 1.0 });
            audioFileChanged();
        }
        if (playHeadMarker != nullptr)
            playHeadMarker->setVisible (true);
        setInterceptsMouseClicks (true, true);
        return;
    }

    if (audioFile != nullptr)
    {
        audioFile = nullptr;
        selection = {};
        if (playHeadMarker != nullptr)
            playHeadMarker->setVisible (false);
    }
    repaint();
    audioFileChanged();
    setInterceptsMouseClicks (false, false);
}

void VTimeBasedFeatureView::refreshIfReady()
{
    if (! isFileReady())
        return;
    // An edit or an undo may have changed the length: the same fractions cover other frames now.
    // While recording the frames follow the recording instead (updateRecordingRange).
    if (! isEngineRecording())
        measureVisibleFrames ((double) getFileLength());
    audioDataChanged();
}

void VTimeBasedFeatureView::clearSelection()
{
    // The file's selection is empty already, and stays where it is (a typed start past the end
    // leaves an empty selection there): only the drawn one goes.
    selection = {};
    // The drawn selection is gone by now even for a file that isn't ready; only the notifications
    // are skipped.
    if (! isFileReady())
        return;
    selectionChanged();
    context.commands.commandStatesChanged();
}

void VTimeBasedFeatureView::showSelection (juce::Range<double> fractions)
{
    // Shows a selection without storing it in the file or posting it. Leaving early on an equal
    // one avoids needless redraws.
    if (audioFile == nullptr || fractions == selection)
        return;
    selection = fractions;
    selectionChanged();
    repaint();
}

juce::int64 VTimeBasedFeatureView::fractionToSnappedFrame (double fileFraction) const
{
    juce::int64 frame = -1;
    // Snapping works on pixels, so the fraction goes to a pixel first. If neither a frame nor a
    // tick is hit, the frame comes from the original fraction, not the rounded pixel: 0.25 of 1000
    // frames gives 250.
    snapPixelToSample (juce::roundToInt (fileToViewFraction (fileFraction) * getWidth()), frame);
    return frame >= 0 ? frame : (juce::int64) ((double) getFileLength() * fileFraction);
}

void VTimeBasedFeatureView::commitSelection (bool notify)
{
    if (! isFileReady())
        return;
    // A Selection update carries the visible range, not the selected one; dragSelectTo does the
    // same with its scrolled range.
    if (notify)
        post (visibleRange, VRangeUpdateManager::Selection, VRangeUpdateManager::rangeDelayMs);

    if (! selection.isEmpty())
    {
        const auto start = fractionToSnappedFrame (selection.getStart());
        const auto end = fractionToSnappedFrame (selection.getEnd());
        // Ends that snap to the same frame are not stored, and the file's selection stays as it
        // was.
        if (start < end)
            audioFile->setSelection ({ start, end }, false);
    }
    else
    {
        audioFile->setSelection ({ 0, 0 }, false);
    }
    selectionChanged();
    // Selection-dependent commands of the menu bar update.
    context.commands.commandStatesChanged();
}

void VTimeBasedFeatureView::updatePlayHead (juce::int64 position, bool following)
{
    if (audioFile == nullptr)
        return;
    float x;
    if (isEngineRecording())
    {
        // A whole pixel, as below: every view draws the cursor in the same column.
        const auto span = (double) (visibleSampleRange.getEnd() - visibleSampleRange.getStart());
        // Placed by frames, as the visible frames follow the growing recording: with 10000..20000
        // visible on 800 pixels, position 12500 lands on pixel 200. With no visible frames yet, -1
        // hides the play head.
        x = span > 0.0 ? (float) juce::roundToInt (getWidth() * (double) (position - visibleSampleRange.getStart()) / span) : -1.0f;
    }
    else if (following && keepsPlayHeadCentred())
    {
        x = (float) getWidth() / 2.0f;
    }
    else
    {
        const auto length = getFileLength();
        const double f = length > 0 ? (double) position / (double) length : 0.0;
        x = (float) juce::roundToInt (fileToViewFraction (f) * getWidth());
    }
    setPlayHeadPosition (x);
}

void VTimeBasedFeatureView::updateRecordingRange()
{
    if (audioFile == nullptr)
        return;
    const auto n = (double) getMeasureLength();
    // The full view keeps its fractions and only covers more frames as the recording grows, so no
    // update is posted.
    if (visibleRange.getLength() == 1.0)
    {
        measureVisibleFrames (n);
        return;
    }
    // A zoomed-in view with too few frames per physical pixel goes back to the full range at once,
    // provided the file already has peaks.
    const auto frames = (double) (visibleSampleRange.getEnd() - visibleSampleRange.getStart());
    if (frames / ((double) getWidth() * getDisplayScale (*this)) < recordingMinFramesPerPixel
        && audioFile->getNumPeaks() > 0)
        post ({ 0.0, 1.0 }, VRangeUpdateManager::VisibleRange, 0);
}

void VTimeBasedFeatureView::setPlayPositionFromPixel (int x, bool snap)
{
    juce::int64 target = 0;
    {
        if (audioFile == nullptr || getWidth() <= 0)
            return;
        const bool zoomed = isZoomedToSamples();
        juce::int64 frame = -1;
        // At sample zoom the frame is needed even without snap, because the target below is taken
        // from it.
        if (snap || zoomed)
            snapPixelToSample (x, frame);
        auto* engine = &context.engine;
        // At the file's right end snapping can return the length itself, one past the last frame,
        // hence the limit.
        if (zoomed)
            target = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, getFileLength() - 1), frame);
        else if (frame >= 0)
            target = frame;
        else
            target = (juce::int64) ((double) engine->getTotalLength()
                                    * (visibleRange.getStart() + visibleRange.getLength() * x / getWidth()));
    }
    context.engine.setPlayPosition (target);
}

void VTimeBasedFeatureView::setPlayPositionFromFraction (double fileFraction)
{
    setPlayPositionFromPixel ((int) (fileToViewFraction (fileFraction) * getWidth()), true);
}

//==============================================================================
int VTimeBasedFeatureView::edgeNear (int x) const
{
    if (selection.isEmpty() || ! isSelectable())
        return dragNone;
    const auto near = [this, x] (double fileFraction)
    {
        const auto p = fileToViewFraction (fileFraction) * getWidth();
        // The window is half open: for an edge at pixel 100, pixels 97 to 102 grab it. The start
        // is tested first, so it wins when a narrow selection puts both edges in reach.
        return (double) x >= p - edgeGrabPixels && (double) x < p + edgeGrabPixels;
    };
    if (near (selection.getStart()))
        return dragStartEdge;
    if (near (selection.getEnd()))
        return dragEndEdge;
    return dragNone;
}

void VTimeBasedFeatureView::mouseMove (const juce::MouseEvent& e)
{
    const int x = e.x;
    if (x >= innerMargin && x <= getWidth() - innerMargin - 1 && e.y >= innerMargin && e.y <= getHeight() - innerMargin)
    {
        if (isSelectable())
            setMouseCursor (juce::MouseCursor::IBeamCursor);
        // Comes after the text-beam cursor so that the resize cursor replaces it near an edge.
        if (edgeNear (x) != dragNone)
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }
    // Hover updates carry a pixel as both ends of the range, not a file fraction; mouseExit posts
    // -1, which is no pixel of the view.
    post ({ (double) x, (double) x }, VRangeUpdateManager::HoverPosition, VRangeUpdateManager::hoverDelayMs);
}

void VTimeBasedFeatureView::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (isSelectable() ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
}

void VTimeBasedFeatureView::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (audioFile != nullptr)
        post ({ -1.0, -1.0 }, VRangeUpdateManager::HoverPosition, 0);
}

void VTimeBasedFeatureView::mouseDown (const juce::MouseEvent& e)
{
    if (audioFile == nullptr || e.mods.isCtrlDown() || e.mods.isRightButtonDown() || getWidth() <= 0)
        return;
    pressX = lastDragX = e.x;
    // Grabbing an edge fixes the opposite one as the anchor, so the dragged end may cross it: with
    // 0.2..0.6 and the start grabbed, dragging to 0.7 selects 0.6..0.7.
    dragMode = edgeNear (e.x);
    if (dragMode == dragStartEdge)
        dragAnchor = selection.getEnd();
    else if (dragMode == dragEndEdge)
        dragAnchor = selection.getStart();

    if (dragMode == dragNone)
    {
        // A press away from the edges drops the old selection and leaves an empty one at the
        // snapped point, where a drag will start. The play position follows only while nothing is
        // playing.
        juce::int64 frame = -1;
        const auto snapped = snapPixelToSample (e.x, frame);
        pressFraction = snapped / getWidth();
        dragAnchor = viewToFileFraction (pressFraction);
        selection = { dragAnchor, dragAnchor };
        commitSelection (true);
        if (! isEnginePlaying())
            setPlayPositionFromPixel (e.x, true);
    }
}

void VTimeBasedFeatureView::mouseDrag (const juce::MouseEvent& e)
{
    if (audioFile == nullptr || ! isSelectable())
        return;
    // After a press at pixel 100, moving to 104 is still a click and 105 starts a drag. Once
    // started, the drag goes on even if the pointer returns to the press.
    if (! dragging && std::abs (e.x - pressX) <= dragThresholdPixels)
        return;
    // Starting a running timer resets its countdown, so the hub hears of the selection once the
    // pointer has paused for an interval.
    startTimer (dragBroadcastTimer, dragTimerIntervalMs);
    dragging = true;
    dragSelectTo (e.x, true);
    lastDragX = e.x;
    repaint();
    if (dragMode == dragNone)
        dragMode = dragNewSelection;
}

void VTimeBasedFeatureView::mouseUp (const juce::MouseEvent& e)
{
    if (audioFile == nullptr || e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        return;
    // A press without a drag is a click and clears the selection, even if it grabbed an edge. This
    // must happen before the commit, which stores whatever is selected.
    if (! dragging)
        selection = {};
    commitSelection (true);
    pressFraction = 0.0;
    dragAnchor = 0.0;
    pressX = 0;
    dragging = false;
    dragMode = dragNone;
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    repaint();
    // The auto-scroll timer isn't stopped when the pointer comes back into the view, so the
    // release has to end it.
    stopTimer (autoScrollTimer);
    stopTimer (dragBroadcastTimer);
}

void VTimeBasedFeatureView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isFileReady())
        return;
    // JUCE sends the double click after the second mouseUp, which has just cleared the selection,
    // so the whole-file selection stands.
    selection = { 0.0, 1.0 };
    commitSelection (true);
}

void VTimeBasedFeatureView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto length = getFileLength();
    if (audioFile == nullptr || length <= 0 || getWidth() <= 0)
        return;

    // The stronger axis decides between scrolling and zooming; a tie zooms.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        // The added 1 makes the slightest movement count as a step. A deltaX of 0.25 rounds 2.5 to
        // 2, giving 3 steps of 1/150 of the visible length, towards the file's start.
        const double steps = roundHalfEven (10.0 * std::abs (wheel.deltaX)) + 1.0;
        const double sign = wheel.deltaX >= 0.0f ? -1.0 : 1.0;
        moveVisibleRange (targetRange.getLength() / wheelScrollDivisor * steps * sign);
        return;
    }

    const double k = roundHalfEven (10.0 * std::abs (wheel.deltaY)) + 1.0;
    // Steps multiply: a deltaY of -0.2 gives k = 3, and at sensitivity 0.1 a factor of 1.331, so a
    // length of 0.5 grows to 0.6655. A deltaY of 0 leaves the length alone.
    const double factor = std::pow (getZoomSensitivity() + 1.0, k);
    double newLength = targetRange.getLength();
    if (wheel.deltaY < 0.0f)
        newLength *= factor;
    else if (wheel.deltaY > 0.0f)
        newLength /= factor;
    newLength = juce::jlimit (juce::jmin (1.0, minimumVisibleFrames / (double) length), 1.0, newLength);

    // At or beyond the view's edges the last anchor inside it is used again, so the zoom doesn't
    // jump to another point.
    double anchor = wheelAnchor;
    if (e.x > 0 && e.x < getWidth())
        anchor = wheelAnchor = (double) e.x / getWidth();
    zoomAround (anchor, newLength);
}

void VTimeBasedFeatureView::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    const auto length = getFileLength();
    if (audioFile == nullptr || length <= 0 || getWidth() <= 0 || ! std::isfinite (scaleFactor) || scaleFactor <= 0.0f)
        return;
    // A scale above 1 zooms in: 2 halves a target length of 0.4 to 0.2. The check above keeps zero
    // and non-finite scales out of the division.
    const double newLength = juce::jlimit (juce::jmin (1.0, minimumVisibleFrames / (double) length), 1.0,
                                           targetRange.getLength() / scaleFactor);
    const double anchor = e.x <= 0 ? 0.0 : (e.x >= getWidth() ? 1.0 : (double) e.x / getWidth());
    zoomAround (anchor, newLength);
}

void VTimeBasedFeatureView::timerCallback (int timerId)
{
    if (timerId == autoScrollTimer)
    {
        // Repeats the last drag position, so scrolling goes on while the mouse rests outside. With
        // the pointer back inside, the tick does nothing.
        if (lastDragX < 0 || lastDragX > getWidth() - 1)
            dragSelectTo (lastDragX, true);
    }
    else if (timerId == dragBroadcastTimer)
    {
        broadcastDraggedSelection();
    }
}

void VTimeBasedFeatureView::broadcastDraggedSelection()
{
    VAudioFile* file = nullptr;
    juce::Range<juce::int64> frames;
    {
        file = audioFile;
        // An empty selection or a file that isn't ready is still reported, with an empty frame
        // range.
        if (! selection.isEmpty() && isFileReady())
        {
            const auto length = (double) audioFile->getLength();
            const auto start = (juce::int64) (length * selection.getStart());
            frames = { start, juce::jmax (start, (juce::int64) (length * selection.getEnd())) };
        }
    }
    VUiChangeObserverHub::getInstance().sendSelectionDragged (file, frames);
}

//==============================================================================
void VTimeBasedFeatureView::dragSelectTo (int x, bool live)
{
    if (audioFile == nullptr || getWidth() <= 0)
        return;
    const double width = (double) getWidth();
    double c = visibleRange.getStart(), d = visibleRange.getEnd();
    double e = dragAnchor;
    juce::int64 frame = -1;
    double snapped = 0.0;
    const bool outside = x < 0 || x > getWidth() - 1;

    if (outside)
    {
        // The first move past an edge only starts the timer; selecting and scrolling begin with
        // the next call, from the timer or a further drag.
        if (! isTimerRunning (autoScrollTimer))
        {
            startTimer (autoScrollTimer, dragTimerIntervalMs);
            return;
        }
        // The further out the pointer, the faster the scroll: with 800 pixels and a visible length
        // of 0.4, x = -80 shifts the range by -0.04 per call.
        const double o = x < 0 ? (double) -x : (double) x - width;
        const double shift = visibleRange.getLength() * o / width * (x < 0 ? -1.0 : 1.0);
        c += shift;
        d += shift;
        clampRange (c, d);
        if (live)
        {
            snapped = snapPixelToSample (x < 0 ? 0 : x, frame);
            e = viewToFileFraction (snapped / width);
        }
    }
    else if (live)
    {
        snapped = snapPixelToSample (x, frame);
        e = viewToFileFraction (snapped / width);
    }

    if (live)
    {
        // Beyond the right edge the pixel isn't limited to the view, so the fraction can pass the
        // end of the file.
        e = juce::jlimit (0.0, 1.0, e);
        if (dragAnchor < e)
            selection = { dragAnchor, e };
        else if (dragAnchor > e || outside)
            selection = { e, dragAnchor };
        else
            selection = {};

        if (! isEnginePlaying())
        {
            // The play position goes to the selection's start: the anchor when dragging right, the
            // pointer when dragging left. The exact comparison holds only while the start is still
            // the untouched anchor, so this has to run before the ends are moved to whole frames
            // below.
            if (selection.getStart() == dragAnchor)
                setPlayPositionFromFraction (dragAnchor);
            else
                setPlayPositionFromPixel (juce::roundToInt (snapped), true);
        }

        // The ends are kept on whole frames, as the file stores them.
        const auto length = (double) getFileLength();
        if (! selection.isEmpty() && length > 0.0)
        {
            const double start = (double) fractionToSnappedFrame (selection.getStart()) / length;
            const double end = (double) fractionToSnappedFrame (selection.getEnd()) / length;
            selection = { start, juce::jmax (start, end) };
        }

        // Within the view c and d are still the visible range, so only a drag past an edge makes
        // this update scroll.
        post ({ c, juce::jmax (c, d) }, VRangeUpdateManager::Selection, 0);
        selectionChanged();
    }
    else if (juce::Range<double> (c, juce::jmax (c, d)) != visibleRange)
    {
        post ({ c, juce::jmax (c, d) }, VRangeUpdateManager::VisibleRange, 0);
    }
}
