#pragma once

#include "ui/editor/VRangeUpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VAudioFile;
class VTimeRulerView;

/** Base of every editor view that draws along the time axis of the current file (waveform,
    overview, spectrogram, time ruler). It holds the visible range and the selection as fractions
    of the file, maps between pixels, fractions and frames, and turns the mouse into zooms,
    scrolls, selections and play-position clicks. A gesture never changes the visible range
    directly: it posts an update to the editor's VRangeUpdateManager, which applies it to all views
    together. Message thread only: work a view does on another thread gets a copy of what it
    needs when it is scheduled. */
class VTimeBasedFeatureView : public juce::Component,
                              public juce::MultiTimer
{
public:
    /** Timers of the MultiTimer. */
    enum TimerId : int
    {
        autoScrollTimer = 0,       // the pointer left the view during a drag
        dragBroadcastTimer = 1     // tells the hub about the selection being dragged
    };

    static constexpr int dragTimerIntervalMs = 30;
    /** A press becomes a drag once the pointer moved further than this. */
    static constexpr int dragThresholdPixels = 4;
    /** A press this close to a selection edge grabs the edge. */
    static constexpr int edgeGrabPixels = 3;
    /** Clicks snap to a ruler tick closer than this. */
    static constexpr double tickSnapPixels = 8.0;
    /** The deepest zoom shows this many frames. */
    static constexpr double minimumVisibleFrames = 6.0;
    /** "Zoom Sensitivity" when the stored value cannot be used. */
    static constexpr double defaultZoomSensitivity = 0.1;
    /** The wheel scrolls by the visible length divided by this per step. */
    static constexpr double wheelScrollDivisor = 150.0;
    /** While recording, a zoom may not show fewer frames per physical pixel than this. */
    static constexpr double recordingMinFramesPerPixel = 100.0;

    explicit VTimeBasedFeatureView (VRangeUpdateManager& manager);
    ~VTimeBasedFeatureView() override;

    //==============================================================================
    virtual void setVisibleRange (juce::Range<double> range);
    virtual void setVerticalZoom (double) {}
    /** Posts the target range shifted by delta (scroll steps replace each other within a delay). */
    virtual void moveVisibleRange (double delta);
    /** Posts a range of newLength keeping the point at `anchor` (a fraction of the width) in place. */
    virtual void zoomAround (double anchor, double newLength);
    virtual void audioFileChanged() = 0;
    virtual void visibleRangeChanged (juce::int64 startFrame, juce::int64 endFrame) = 0;
    /** Whether the play head stays in the middle while playback scrolls the view. */
    virtual bool keepsPlayHeadCentred() const = 0;
    /** Whether a drag selects (and the text-beam and edge cursors show). */
    virtual bool isSelectable() const { return true; }
    /** The shown file's audio should be read again. */
    virtual void audioDataChanged() {}
    virtual void selectionChanged() {}
    /** Places the play head at pixel x; a value outside 0..width hides it. */
    virtual void setPlayHeadPosition (float x) = 0;

    //==============================================================================
    double fileToViewFraction (double fileFraction) const;
    double viewToFileFraction (double viewFraction) const;
    juce::Range<double> fileToViewRange (juce::Range<double> fileRange) const;
    /** Moves a range back inside 0..1 keeping its length where it fits. */
    static void clampRange (double& start, double& end) noexcept;
    /** Fewer frames than pixels are visible. */
    bool isZoomedToSamples() const;
    /** Pixel rows (top, bottom) of one channel's lane; (0, 0) without a file or for a channel
        beyond numChannels. height < 0 takes the view's height. */
    juce::Range<int> getChannelLane (int channel, int numChannels, int height = -1) const;
    /** Snaps pixel x to a frame (at sample zoom) or to a ruler tick within tickSnapPixels; returns
        the snapped pixel and sets frame (-1 when nothing was snapped to). Without a file returns 0
        and leaves frame as it was. */
    double snapPixelToSample (int x, juce::int64& frame) const;

    //==============================================================================
    /** Zooms about the centre by "Zoom Sensitivity" + 1. */
    void zoomStep (bool zoomIn);
    /** Scrolls by "Zoom Sensitivity" times the visible length. */
    void scrollStep (bool backwards);
    void setAudioFile (VAudioFile* file);
    void refreshIfReady();
    void clearSelection();
    void showSelection (juce::Range<double> fractions);
    /** Stores the selection in the file (snapped to frames) and, with notify, posts it. */
    void commitSelection (bool notify);
    void updatePlayHead (juce::int64 position, bool following);
    void updateRecordingRange();
    void setPlayPositionFromPixel (int x, bool snap);
    void setPlayPositionFromFraction (double fileFraction);

    /** The ruler whose ticks clicks snap to and the waveform's grid stands on; the editor sets it
        on every view. The ruler tells the view (ticksChanged) when its ticks change unit. */
    void setTickSource (VTimeRulerView* ruler);
    /** The ticks its grid stands on moved (the tick source's, now in another time unit, or its
        vertical ruler's); a view that draws at them redraws. */
    virtual void ticksChanged() {}

    /** "Zoom Sensitivity", or defaultZoomSensitivity when it is not a positive finite number. */
    double getZoomSensitivity() const;

    juce::Range<double> getVisibleRange() const;
    juce::Range<double> getTargetRange() const;
    juce::Range<juce::int64> getVisibleSampleRange() const;
    juce::Range<double> getSelection() const;
    double getPressFraction() const noexcept { return pressFraction; }
    VAudioFile* getAudioFile() const noexcept { return audioFile; }
    VRangeUpdateManager& getRangeUpdateManager() const noexcept { return rangeUpdateManager; }
    /** The engine, settings and menu commands the editor handed down. */
    VUiContext& getContext() const noexcept { return context; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void timerCallback (int timerId) override;

protected:
    enum DragMode : int
    {
        dragNone = 0,
        dragNewSelection = 1,
        dragStartEdge = 2,
        dragEndEdge = 3,
        dragPlayHead = 4   // the time ruler's marker
    };

    /** The selection follows the pointer; beyond the edges the view scrolls (timer 0). Not live,
        only the scroll is posted. */
    void dragSelectTo (int x, bool live);
    void post (juce::Range<double> range, VRangeUpdateManager::UpdateType type, int delay);
    /** The frame count ranges are measured against: the recording length while recording. */
    juce::int64 getMeasureLength() const;
    /** The frames that the visible fractions cover in a file of n frames. */
    void measureVisibleFrames (double n);
    juce::int64 getFileLength() const;
    bool isFileReady() const;
    /** The frame of a selection end: the snapped frame of its pixel, else length x fraction. */
    juce::int64 fractionToSnappedFrame (double fileFraction) const;
    /** The derived view's play-head marker, owned by the base. */
    void setPlayHeadMarker (std::unique_ptr<juce::Component> marker);
    juce::Component* getPlayHeadMarker() const noexcept { return playHeadMarker.get(); }

    VRangeUpdateManager& rangeUpdateManager;
    /** The editor's engine, settings and menu commands (the range manager's). */
    VUiContext& context;
    juce::Range<double> visibleRange { 0.0, 1.0 };
    juce::Range<double> targetRange { 0.0, 1.0 };
    juce::Range<juce::int64> visibleSampleRange;
    double pressFraction = 0.0;
    double dragAnchor = 0.0;
    double wheelAnchor = 0.0;
    int pressX = 0, lastDragX = 0;
    bool dragging = false;
    juce::Range<double> selection;
    double verticalZoom = 1.0;
    int dragMode = dragNone;
    VAudioFile* audioFile = nullptr;
    const VTimeRulerView* tickSource = nullptr;

    bool isEngineRecording() const;
    bool isEnginePlaying() const;

private:
    /** The selection edge pixel within edgeGrabPixels of x: 2 start, 3 end, 0 none. */
    int edgeNear (int x) const;
    void broadcastDraggedSelection();

    std::unique_ptr<juce::Component> playHeadMarker;

    JUCE_DECLARE_NON_COPYABLE (VTimeBasedFeatureView)
};
