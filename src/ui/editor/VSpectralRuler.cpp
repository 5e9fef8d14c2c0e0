/*
 * Computes the frequency ticks of a ruler with one lane per channel and lets the user scroll and
 * zoom its range. The shared state is zoomRange, held as fractions of half the sample rate:
 * computeTicks reads it to place ticks, while dragging and the wheel derive a new range from it,
 * push that through keepInside and hand it to setZoomRange. A press must come before a drag,
 * because it stores the anchor the drag measures from.
 */
#include "ui/editor/VSpectralRuler.h"

#include "document/VAudioFile.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/editor/VTimeBasedFeatureView.h"

#include <cmath>

namespace
{
constexpr double wheelStepFactor = 1.1;

/** Moves a range into 0..1 keeping its span; a span beyond 1 becomes (0, 1). */
juce::Range<double> keepInside (double start, double span)
{
    if (span >= 1.0)
        return { 0.0, 1.0 };
    // Start 0.9 with span 0.3 is pulled back to 0.7, giving 0.7 to 1.0.
    start = juce::jlimit (0.0, 1.0 - span, start);
    return { start, start + span };
}
} // namespace

VSpectralRuler::VSpectralRuler (VTimeBasedFeatureView& v) : VTimeBasedViewRuler (v)
{
    stepCandidates = { 100000.0, 50000.0, 20000.0, 10000.0, 5000.0, 2000.0, 1000.0, 500.0,
                       200.0, 100.0, 50.0, 20.0, 10.0, 5.0, 2.0, 1.0 };
}

VSpectralRuler::~VSpectralRuler() = default;

void VSpectralRuler::computeTicks()
{
    const int channels = getNumChannels();
    const double sampleRate = view.getAudioFile()->getSampleRate();
    const double nyquist = sampleRate * 0.5;
    const double start = zoomRange.getStart(), end = zoomRange.getEnd();
    const int labelRows = getHeight() / (2 * labelHeight);
    const auto span = (double) (int) (sampleRate * (end - start) * 0.5);

    // Candidates run from coarse to fine, so the search starts at 1 Hz and coarsens until the
    // steps fit the label rows. A 22050 Hz span with 4 rows stops at 5000, since 22050 / 5000
    // truncates to 4.
    int stepIndex = stepCandidates.size() - 1;
    while (stepIndex > 0 && (int) (span / stepCandidates[stepIndex]) > labelRows)
        --stepIndex;
    const double s = stepCandidates[stepIndex];
    const int k = (int) (span / s) + 1;
    int w = k;
    // One more tick than steps may still be too many, so the label count is halved until it fits:
    // 5 ticks in 4 rows give w = 2 and a label on every second tick. Stopping at 1 keeps the
    // division below valid even with no rows.
    while (w > 1 && w > labelRows)
        w /= 2;
    const int labelEvery = juce::jmax (1, k / w);
    // The first multiple of the step at or above the range's lower end; with the range starting at
    // 5512.5 Hz and a 5000 Hz step, this is 2, or 10000 Hz.
    const auto first = (juce::int64) std::ceil (start * nyquist / s);
    constexpr int half = labelHeight / 2;

    // Ticks run from the bottom of the shown range up to its top.
    for (juce::int64 i = 0; end > start; ++i)
    {
        const double f = (double) (first + i) * s;
        if (f / nyquist > end)
            break;
        bool above = false;
        for (int c = 0; c < channels; ++c)
        {
            const auto lane = laneOf (c, channels);
            // An empty lane has no height to place ticks in, so it ends the whole loop, not just
            // this channel.
            if (lane.isEmpty())
            {
                above = true;
                break;
            }
            const int top = lane.getStart(), bottom = lane.getEnd();
            // Low frequencies sit at the bottom. In a lane from 0 to 200 showing the full range at
            // 44100 Hz, 10000 Hz lands at 200 - 200 * 0.4535, truncated to 109.
            const int y = (int) (bottom - (bottom - top) * ((f / nyquist - start) / (end - start)));
            if (y < top)
            {
                above = true;
                break;
            }
            // Ticks whose label would cross the lane's edge are left out altogether, which keeps
            // majorTicks and tickLabels paired by index.
            if (i % labelEvery == 0 && top <= y - half && y + half <= bottom)
            {
                majorTicks.add (y);
                tickLabels.add (juce::String (f));
            }
        }
        if (above)
            break;
    }
}

//==============================================================================
void VSpectralRuler::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void VSpectralRuler::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VSpectralRuler::mouseDown (const juce::MouseEvent& e)
{
    {
        if (view.getAudioFile() == nullptr)
            return;
        if (! (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
        {
            dragAnchor = laneFractionAt (view, e.y);
            return;
        }
    }
    // The View menu's own items, enabled by the same rule.
    juce::PopupMenu menu;
    view.getContext().commands.addSpectralResolutionItems (menu);
    showPopupMenu (menu);
}

void VSpectralRuler::mouseDrag (const juce::MouseEvent& e)
{
    juce::Range<double> moved;
    {
        if (view.getAudioFile() == nullptr || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
            return;
        if (std::abs ((double) e.y - getHeight() * dragAnchor) < 4.0 && ! dragging)
            return;
        dragging = true;
        const double b = juce::jlimit (0.0, 1.0, laneFractionAt (view, e.y));
        const double span = zoomRange.getLength();
        moved = keepInside (zoomRange.getStart() - span * (b - dragAnchor), span);
        // Moving the anchor makes each event shift the range only by the latest step: with span
        // 0.5, going from 0.4 to 0.6 lowers the start by 0.1.
        dragAnchor = b;
    }
    setZoomRange (moved);
}

void VSpectralRuler::mouseUp (const juce::MouseEvent&)
{
    dragAnchor = 0.0;
    dragging = false;
}

void VSpectralRuler::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Range<double> zoomed;
    {
        auto* file = view.getAudioFile();
        if (file == nullptr || wheel.deltaY == 0.0f || file->getSampleRate() <= 0)
            return;
        // The added 1 guarantees at least one step of 1.1 for the smallest movement; a delta of
        // 0.1 gives n = 1 and a factor of 1.21.
        const double n = std::nearbyint (std::abs (wheel.deltaY) * 10.0);
        const double factor = std::pow (wheelStepFactor, n + 1.0);
        double span = zoomRange.getLength();
        span = wheel.deltaY < 0.0f ? span * factor : span / factor;
        // The minimum is in Hz, so it is divided by the top frequency to become a fraction like
        // the span.
        span = juce::jmax (span, minimumSpanHz / std::floor (file->getSampleRate() / 2.0));

        if (e.y > 0)
            wheelAnchor = laneFractionAt (view, e.y);
        const double h = wheelAnchor;
        // Keeps the point at fraction h of the range in place: 0.2 to 0.6 with h 0.5 and a new
        // span of 0.2 becomes 0.3 to 0.5, still centred on 0.4. Near the ends keepInside may shift
        // it.
        zoomed = keepInside (zoomRange.getStart() + zoomRange.getLength() * h - h * span, span);
    }
    setZoomRange (zoomed);
}
