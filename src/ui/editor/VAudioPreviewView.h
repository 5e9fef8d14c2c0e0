#pragma once

#include "ui/editor/VAudioThumbnailView.h"
#include "ui/lookandfeel/VPalette.h"

/** The strip above the editor that always shows the whole file, with a frame marking the part the
    other views show. A click outside the frame centres it there, a drag inside moves it, a drag of
    either edge resizes it (down to one frame per pixel of the strip). Every change is posted as a
    visible-range request; the frame itself moves when the editor applies it. Message thread. */
class VAudioPreviewView : public VAudioThumbnailView
{
public:
    enum WindowDrag : int
    {
        windowNone = 0,
        windowLeftEdge = 2,
        windowRightEdge = 3,
        windowMove = 4
    };

    static constexpr int edgeZonePixels = 3;
    static constexpr juce::uint32 frameColour = VPalette::previewFrame;
    static constexpr float frameFillAlpha = 0.1f;
    static constexpr int dragMovingDelayMs = 30;

    explicit VAudioPreviewView (VRangeUpdateManager& manager);
    ~VAudioPreviewView() override;

    /** Posts a window moved into 0..1 keeping its length. */
    void requestWindow (double start, double end);
    /** Posts an edge drag's window; ignored when it leaves 0..1, widened to one frame per pixel. */
    void requestWindowEdge (double start, double end);
    juce::Range<double> getWindow() const;

    void setVisibleRange (juce::Range<double> range) override;
    void moveVisibleRange (double delta) override;
    void zoomAround (double anchor, double newLength) override;
    void audioFileChanged() override;
    void visibleRangeChanged (juce::int64, juce::int64) override;
    bool keepsPlayHeadCentred() const override { return false; }
    void audioDataChanged() override;
    void selectionChanged() override;
    void setPlayHeadPosition (float x) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Which part of the frame pixel x is on. */
    int zoneAt (int x) const;

    juce::Range<double> window;
    bool mouseIsDown = false;

    JUCE_DECLARE_NON_COPYABLE (VAudioPreviewView)
};
