/*
 * Lays out the ticks and labels of an amplitude scale and lets the wheel change its span. A unit
 * change runs through showUnit, which must set the step candidates before it calls updateTicks,
 * because the normalized layout reads them. computeTicks then fills majorTicks and tickLabels,
 * which stay parallel, and minorTicks. Both layouts are symmetrical about a lane's centre, where
 * the level is zero, and the end of zoomRange sets the level at the lane's edge.
 */
#include "ui/editor/VAudioThumbnailRuler.h"

#include "dsp/FrequencyGlide.h"
#include "ui/commands/VUiContext.h"
#include "ui/editor/VTimeBasedFeatureView.h"

#include <cmath>

namespace
{
/** The lowest level the decibel scale labels; below it the level counts as silence. */
constexpr double floorDecibels = -180.0;
/** One wheel step in decibels zooms by this many dB, otherwise by this factor. */
constexpr double wheelStepDecibels = 3.0;
constexpr double wheelStepFactor = 1.1;

double decibelsToGainOrZero (double db)
{
    // The floor maps to exactly 0, which computeDecibelTicks tests for before it divides; -6 dB
    // gives about 0.501.
    return db <= floorDecibels ? 0.0 : std::pow (10.0, db / 20.0);
}
} // namespace

VAudioThumbnailRuler::VAudioThumbnailRuler (VTimeBasedFeatureView& v)
    : VTimeBasedViewRuler (v), unit (v.getContext().commands.getAmplitudeUnit()),
      unitFollower (v.getContext().commands, [this] (AmplitudeUnit u) { setUnit (u); })
{
    setName ("VAudioThumbnailRuler");
    // setUnit would return early here because the unit has not changed, so the first ticks are
    // asked for directly.
    showUnit();
}

VAudioThumbnailRuler::~VAudioThumbnailRuler() = default;

juce::Array<double> VAudioThumbnailRuler::getNormalizedStepCandidates()
{
    // The order matters: computeNormalizedTicks takes the first step that is coarse enough.
    return { 1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 0.001, 0.005,
             0.01, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0 };
}

void VAudioThumbnailRuler::setUnit (AmplitudeUnit newUnit)
{
    if (newUnit == unit)
        return;
    unit = newUnit;
    showUnit();
}

void VAudioThumbnailRuler::showUnit()
{
    // The decibel layout works out its own steps and needs no candidates.
    stepCandidates = unit == VMenuItemIds::unitNormalized ? getNormalizedStepCandidates() : juce::Array<double>();
    updateTicks();
}

void VAudioThumbnailRuler::computeTicks()
{
    if (laneOf (0, getNumChannels()).isEmpty())
        return;
    if (unit == VMenuItemIds::unitNormalized)
        computeNormalizedTicks();
    else if (unit == VMenuItemIds::unitDecibels)
        computeDecibelTicks();
}

void VAudioThumbnailRuler::computeNormalizedTicks()
{
    if (stepCandidates.isEmpty())
        return;
    const int channels = getNumChannels();
    const double e = zoomRange.getEnd();
    const auto firstLane = laneOf (0, channels);
    // The number of steps that fit in half a lane at 5 pixels apiece: a lane of 200 pixels gives
    // 20. With a zoom end of 1.0 the search below then picks 0.05, as 1 / 0.05 is 20 while 1 /
    // 0.01 is 100. If no step fits, the largest is used.
    const int d = (int) ((double) firstLane.getLength() * 0.5 / 5.0);

    int firstStepIndex = stepCandidates.size() - 1;
    for (int i = 0; i < stepCandidates.size(); ++i)
    {
        if ((int) (e / stepCandidates[i]) <= d)
        {
            firstStepIndex = i;
            break;
        }
    }
    constexpr int half = labelHeight / 2;

    for (int c = 0; c < channels; ++c)
    {
        const auto lane = laneOf (c, channels);
        const int top = lane.getStart(), bottom = lane.getEnd();
        const double h = (double) (bottom - top);
        const int u = (int) ((top + bottom) * 0.5);
        if (h <= 0.0)
            break;

        // Labels on every tick, on every second one, or a larger step: the first labelled tick
        // below the centre keeps more than a label height from it.
        int stepIndex = firstStepIndex;
        double s = stepCandidates[stepIndex];
        int every = 1;
        // With the same 200 pixels and, say, a label height of 12, step 0.05 puts labels 5 or 10
        // pixels from the centre, too close. Step 0.1 gives 10, then 20 with a label on every
        // second tick, which passes.
        while (juce::roundToInt (u + h * (every * s / e) * 0.5) - u <= labelHeight)
        {
            if (every == 1)
            {
                every = 2;
                continue;
            }
            if (stepIndex + 1 >= stepCandidates.size())
                break;
            s = stepCandidates[++stepIndex];
            every = 1;
        }

        // The offset grows with i, so the loop ends when a tick or its label reaches the lane's
        // edge.
        for (int i = 0;; ++i)
        {
            const double value = i * s;
            const double offset = h * (value / e) * 0.5;
            const int yUp = juce::roundToInt (u - offset);
            const int yDown = juce::roundToInt (u + offset);
            if (i % every != 0)
            {
                // Ticks beyond the lane are not drawn.
                if (yUp <= top)
                    break;
                minorTicks.add (yUp);
                minorTicks.add (yDown);
                continue;
            }
            if (yUp - half <= top || yUp + half >= bottom)
                break;
            majorTicks.add (yUp);
            tickLabels.add (juce::String (value));
            // Zero lies on the centre line and has no mirrored twin.
            if (i > 0)
            {
                majorTicks.add (yDown);
                tickLabels.add (juce::String (-value));
            }
        }
    }
}

void VAudioThumbnailRuler::computeDecibelTicks()
{
    const int channels = getNumChannels();
    const auto lane = laneOf (0, channels);
    const int top = lane.getStart(), bottom = lane.getEnd();
    const int c0 = (top + bottom) / 2;
    const double half = (double) (bottom - top) / 2.0;
    constexpr int halfLabel = labelHeight / 2;

    // The scale starts at a whole decibel, and its gain a0 is placed at the top of the lane.
    int g = (int) Orbalune::SignalProcessing::gainToDecibels (zoomRange.getEnd(), floorDecibels);
    const double a0 = decibelsToGainOrZero (g);
    if (a0 <= 0.0)
        return;

    struct Tick
    {
        int y;
        juce::String label;
        double level;
    };
    juce::Array<Tick> upper;
    for (;;)
    {
        const double a = decibelsToGainOrZero (g);
        // Positions are linear in gain, not in decibels: from 0 dB over a half lane of 100 pixels,
        // -3 dB lies 29 pixels down and -6 dB 50. Ticks therefore crowd towards the centre until
        // their labels would overlap.
        const int y = top + juce::roundToInt ((a0 - a) / a0 * half);
        const bool fits = y - halfLabel >= top;
        upper.add ({ y, fits ? juce::String (g) : juce::String(), (double) g });
        const int n = upper.size();
        if (n >= 2 && upper[n - 2].y + halfLabel >= y - halfLabel)
        {
            // The last tick stays, unlabelled: its label would overlap the one above it.
            upper.getReference (n - 1).label = {};
            break;
        }
        if (y + halfLabel >= bottom || y >= c0)
            break;
        // After the first tick the levels are multiples of 3: 0 leads to -3 and -6, and -4 leads
        // to -6.
        g = ((int) std::trunc (g / 3.0) - 1) * 3;
    }

    // Ticks at the centre or below it are left to "-inf." and the mirror.
    for (int i = upper.size(); --i >= 0;)
        if (upper[i].y >= c0)
            upper.remove (i);

    juce::Array<int> upperMinor;
    for (int i = 0; i + 1 < upper.size(); ++i)
    {
        const auto t = upper[i].y, next = upper[i + 1].y;
        const double level = upper[i].label.isNotEmpty() ? upper[i].level : upper.getFirst().level;
        const int y1 = top + juce::roundToInt ((a0 - decibelsToGainOrZero (level - 1.0)) / a0 * half);
        const int y2 = top + juce::roundToInt ((a0 - decibelsToGainOrZero (level - 2.0)) / a0 * half);
        // Minor ticks at 1 and 2 dB below a major one need room. Between 0 and -3 dB over 100
        // pixels they fall at 11 and 21, clear of 0 and 29, so both are kept.
        if (t + 2 < y1 && y2 < next - 2 && y2 - y1 > 1)
        {
            upperMinor.add (y1);
            upperMinor.add (y2);
        }
    }

    juce::Array<int> major, minor;
    juce::StringArray labels;
    for (const auto& tick : upper)
    {
        major.add (tick.y);
        labels.add (tick.label);
    }
    major.add (c0);
    labels.add ("-inf.");
    for (const auto& tick : upper)
    {
        // The lower half mirrors the upper one around c0 with the same labels, since level has no
        // sign.
        major.add (c0 + (c0 - tick.y));
        labels.add (tick.label);
    }
    for (const int y : upperMinor)
    {
        minor.add (y);
        minor.add (c0 + (c0 - y));
    }

    for (int c = 0; c < channels; ++c)
    {
        const auto other = laneOf (c, channels);
        if (other.isEmpty())
            break;
        // The first lane's layout is reused by shifting it from centre to centre.
        const int shift = (other.getStart() + other.getEnd()) / 2 - c0;
        for (int i = 0; i < major.size(); ++i)
        {
            majorTicks.add (major[i] + shift);
            tickLabels.add (labels[i]);
        }
        for (const int y : minor)
            minorTicks.add (y + shift);
    }
}

//==============================================================================
void VAudioThumbnailRuler::mouseDown (const juce::MouseEvent& e)
{
    if (! (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
        return;
    juce::PopupMenu menu;
    view.getContext().commands.addAmplitudeUnitItems (menu);
    showPopupMenu (menu);
}

void VAudioThumbnailRuler::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    double span;
    {
        if (view.getAudioFile() == nullptr || wheel.deltaY == 0.0f)
            return;
        // The added 1 makes the smallest wheel movement count as a step. A deltaY of 0.1 gives n =
        // 1 and a factor of 1.1 squared, 1.21, or 6 dB, about 2, in decibels. Scrolling up divides
        // the span, which enlarges the waveform.
        const double n = std::nearbyint (std::abs (wheel.deltaY) * 10.0);
        const double factor = unit == VMenuItemIds::unitDecibels ? std::pow (10.0, wheelStepDecibels * (n + 1.0) / 20.0)
                                                                 : std::pow (wheelStepFactor, n + 1.0);
        span = zoomRange.getEnd();
        span = wheel.deltaY < 0.0f ? span * factor : span / factor;
        span = juce::jlimit (minimumSpan, maximumSpan, span);
    }
    setZoomRange ({ 0.0, span });
}
