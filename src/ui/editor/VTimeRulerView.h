#pragma once

#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/lookandfeel/VPalette.h"

/** The strip above the waveform that labels the visible part of the file with tick marks, in time
    (hours, minutes, seconds and decimals) or in frames after the setting "Time Unit". It shows a
    draggable play-head marker and a hover bar that follows the pointer over any view of the
    editor; a right click offers the time units. Other views snap clicks to its ticks. */
class VTimeRulerView : public VTimeBasedFeatureView
{
public:
    using TimeUnit = VMenuItemIds::TimeUnit;

    static constexpr float labelFontHeight = 13.0f;
    /** At most one tick per this many pixels before the labels are fitted. */
    static constexpr int minimumTickSpacing = 30;
    static constexpr int tickMarkHeight = 7;
    /** Files up to this long label their ticks without minutes. */
    static constexpr double compactLabelSeconds = 60.0;
    static constexpr juce::uint32 backgroundColour = VPalette::editorBackground;
    static constexpr juce::uint32 bottomLineColour = VPalette::rulerLine;
    static constexpr juce::uint32 tickColour = VPalette::scaleText;
    static constexpr juce::uint32 markerColour = VPalette::rulerMarker;
    static constexpr juce::uint32 hoverColour = VPalette::rulerHover;
    static constexpr float hoverAlpha = 0.18f;

    explicit VTimeRulerView (VRangeUpdateManager& manager);
    ~VTimeRulerView() override;

    /** Time or frames; rebuilds the step candidates and the ticks. The ruler follows the stored
        "Time Unit" by itself. */
    void setTimeUnit (TimeUnit unit);
    TimeUnit getTimeUnit() const noexcept { return timeUnit; }
    juce::Array<double> getStepCandidates() const;

    /** Frames per pixel of the visible range; 10 without a file, width or range. */
    double getSamplesPerPixel() const;
    /** Shows the hover bar at pixel x, or hides it for an x outside the view. */
    void setHoverPosition (double x);
    bool isHoverBarVisible() const;

    /** A view that takes its ticks from this ruler (VTimeBasedFeatureView::setTickSource): it
        hears when a new unit changes them, at once, as the ruler follows the stored unit. */
    void addTickUser (VTimeBasedFeatureView& view);

    /** The frame of tick i; 0 for an index outside the ticks. */
    juce::int64 getTickFrame (int index) const;
    juce::Array<int> getTickPositions() const;
    juce::StringArray getTickLabels() const;
    /** The tick image at the display scale it was rendered for. */
    juce::Image getTickImage() const;

    /** Candidate distances between ticks, ascending: seconds for time, frames for samples; none
        for another value. */
    static juce::Array<double> makeStepCandidates (TimeUnit unit);
    /** Decimals a label needs for a step: 0 from 1 on, else how often it is multiplied by 10 to
        reach 1. */
    static int getDecimals (double step);

    /** What the tick marks are computed from. */
    struct TickRequest
    {
        TimeUnit unit = VMenuItemIds::unitTime;
        int width = 0;
        double sampleRate = 0.0;
        juce::int64 totalFrames = 0;   // the file's (or the recording's) length
        double startFrame = 0.0, endFrame = 0.0;
        double samplesPerPixel = 0.0;
    };

    struct TickLayout
    {
        double firstStep = 0.0;          // the first step that gives at most width / 30 ticks
        juce::int64 firstCount = 0;      // its tick count before the labels are fitted
        double step = 0.0;               // the step after fitting the labels
        juce::Array<int> positions;
        juce::StringArray labels;
        juce::Array<double> values;
    };

    /** The ticks for a request: the densest step that leaves 30 pixels per tick, then larger
        steps while two label widths per tick do not fit. Pure: used by the ruler and its tests. */
    static TickLayout computeTicks (const TickRequest& request, const juce::Array<double>& candidates,
                                    const juce::Font& font);

    //==============================================================================
    void audioFileChanged() override;
    void visibleRangeChanged (juce::int64 startFrame, juce::int64 endFrame) override;
    bool keepsPlayHeadCentred() const override { return true; }
    bool isSelectable() const override { return false; }
    void audioDataChanged() override;
    void setPlayHeadPosition (float x) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

private:
    void updateTicks (double samplesPerPixel);
    void renderTicks (float scale);
    /** The time units of the main menu, at the pointer. */
    void showTimeUnitMenu (juce::Point<int> screenPosition);
    bool isOverMarker (juce::Point<int> position) const;
    static juce::Font makeLabelFont();

    TimeUnit timeUnit;
    juce::Array<double> stepCandidates;
    juce::Array<int> tickPositions;
    juce::StringArray tickLabels;
    std::unique_ptr<juce::DrawableRectangle> hoverMarker;
    juce::DrawablePath* marker = nullptr;   // the base's play-head marker
    juce::Image tickImage;
    float tickImageScale = 1.0f;
    bool resumePlayback = false;
    float markerGrabX = 0.0f;
    juce::Array<double> tickValues;
    juce::Array<juce::Component::SafePointer<VTimeBasedFeatureView>> tickUsers;
    VMenuCommands::TimeUnitFollower timeUnitFollower { context.commands, [this] (TimeUnit unit) { setTimeUnit (unit); } };

    JUCE_DECLARE_NON_COPYABLE (VTimeRulerView)
};
