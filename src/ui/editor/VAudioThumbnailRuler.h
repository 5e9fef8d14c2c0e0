#pragma once

#include "ui/commands/VMenuCommands.h"
#include "ui/editor/VTimeBasedViewRuler.h"

/** The amplitude ruler beside the waveform: normalized values (1, 0.5, 0, -0.5 ...) or decibels
    (0, -3, -6 ... down to "-inf." at a lane's centre), repeated per channel lane. The wheel zooms
    the waveform vertically (a span of 1e-5 to 100); a right click offers the amplitude units. Its
    major ticks are also the waveform's horizontal grid lines. */
class VAudioThumbnailRuler : public VTimeBasedViewRuler
{
public:
    using AmplitudeUnit = VMenuItemIds::AmplitudeUnit;

    static constexpr double minimumSpan = 1e-5;
    static constexpr double maximumSpan = 100.0;

    explicit VAudioThumbnailRuler (VTimeBasedFeatureView& view);
    ~VAudioThumbnailRuler() override;

    /** Normalized or decibels, with new ticks (and so a new grid in the waveform). The ruler
        follows the stored "Amplitude Unit" by itself. */
    void setUnit (AmplitudeUnit unit);
    AmplitudeUnit getUnit() const noexcept { return unit; }

    /** The steps between normalized ticks, ascending. */
    static juce::Array<double> getNormalizedStepCandidates();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void computeTicks() override;
    /** The step candidates of the unit, then the ticks. */
    void showUnit();
    void computeNormalizedTicks();
    void computeDecibelTicks();

    AmplitudeUnit unit;
    /** The ruler follows the stored "Amplitude Unit", whichever menu chose it. */
    VMenuCommands::AmplitudeUnitFollower unitFollower;

    JUCE_DECLARE_NON_COPYABLE (VAudioThumbnailRuler)
};
