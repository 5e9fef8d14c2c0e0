#pragma once

#include "ui/commands/VUiContext.h"

#include <juce_events/juce_events.h>

class VTimeBasedFeatureView;

/** Keeps the time-axis views of one editor in step. Views post range updates (a visible range, a
    selection, the hover position, playback following); a short timer coalesces the queue, keeping
    the newest update of each type, and hands the survivors to the owner, which applies each to
    all its views at once. Message thread only. */
class VRangeUpdateManager : private juce::Timer
{
public:
    enum UpdateType : int
    {
        PageTurn = 0,
        PlaybackScroll = 1,
        HoverPosition = 2,
        VisibleRange = 3,
        Selection = 4,
        PlayStart = 5
    };

    /** Delays of the views' postings, in milliseconds. */
    static constexpr int rangeDelayMs = 60;
    static constexpr int hoverDelayMs = 25;
    /** Recording grows the measured length in steps of this many seconds. */
    static constexpr int recordingExtensionSeconds = 5;

    struct RangeUpdate
    {
        /** Fractions of the file; for HoverPosition the pointer's pixel x in the source view
            (both ends equal, -1 when the pointer left). */
        juce::Range<double> range;
        UpdateType type = VisibleRange;
        VTimeBasedFeatureView* source = nullptr;
        /** How long the queue waits when this update starts the timer; 0 or less applies at once. */
        int delay = 0;
    };

    /** The editor side: applies one coalesced update to every view (and then stores the
        waveform's visible range in the file). */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void applyRangeUpdate (const RangeUpdate& update) = 0;
    };

    /** The views of the editor reach the engine, the settings and the menu commands through the
        context the editor hands over here. */
    VRangeUpdateManager (Owner& owner, VUiContext& context);
    ~VRangeUpdateManager() override;

    /** Queues the update. A running timer is left as it is (the update joins its batch); otherwise
        a delay of 0 or less applies the queue before returning, any other starts the timer. */
    void postUpdate (const RangeUpdate& update);

    /** The recording length while the engine records, else the engine's total length. */
    juce::int64 getTotalLength() const;
    juce::int64 getRecordingLength() const noexcept { return recordingLength; }
    void setRecordingLength (juce::int64 frames) noexcept { recordingLength = frames; }
    /** Adds recordingExtensionSeconds of frames at the sample rate. */
    void extendRecordingLength (double sampleRate);

    bool isFollowingPlayback() const noexcept { return followPlayback; }
    void setFollowPlayback (bool shouldFollow) noexcept { followPlayback = shouldFollow; }

    /** True while an update waits for the timer. */
    bool hasPendingUpdates() const;

    VUiContext& context;

private:
    void timerCallback() override;
    /** Applies the newest update of each type, newest first; a PlaybackScroll gives way to a
        VisibleRange of the same batch. */
    void applyPendingUpdates();

    bool followPlayback = true;
    Owner& owner;
    juce::Array<RangeUpdate> queue;   // oldest first
    juce::int64 recordingLength = 0;

    JUCE_DECLARE_NON_COPYABLE (VRangeUpdateManager)
};
