#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VTimeBasedFeatureView;

/** The vertical ruler at the right edge of a time-axis view: ticks and labels repeated for every
    channel lane of the view, a zoom range over the ruler's axis, and a double click that returns
    to the full range. Every change of the zoom range rebuilds the ticks and sends a change message,
    which the view (registered as a listener when it is one) answers by zooming. The ticks are
    computed from the view's file, the ruler's height, the unit and the zoom whenever any of them
    changes, and a view that draws at them is told when they moved. Message thread only, as the
    view it reads. */
class VTimeBasedViewRuler : public juce::Component,
                            public juce::ChangeBroadcaster
{
public:
    /** Height of a label; ticks whose label would leave the lane stay unlabelled or are left out. */
    static constexpr int labelHeight = 12;
    static constexpr int minorTickWidth = 3;
    static constexpr int majorTickWidth = 7;
    static constexpr int labelX = 11;
    static constexpr juce::uint32 backgroundColour = VPalette::editorBackground;
    static constexpr juce::uint32 textColour = VPalette::scaleText;
    /** The rulers' share of their composite's width. */
    static constexpr double widthShare = 0.07;

    explicit VTimeBasedViewRuler (VTimeBasedFeatureView& view);
    ~VTimeBasedViewRuler() override;

    /** Rebuilds the tick lists from the view's file and lanes and repaints; when they changed,
        tells the view (its grid stands on them). */
    void updateTicks();

    /** Back to the full range (0, 1), with new ticks and a change message. */
    void resetZoom();
    juce::Range<double> getZoomRange() const;

    juce::Array<int> getMinorTicks() const;
    juce::Array<int> getMajorTicks() const;
    juce::StringArray getTickLabels() const;

    /** The fraction of the first channel lane at pixel y, counted from its bottom; 0 outside it. */
    static double laneFractionAt (const VTimeBasedFeatureView& view, int y);

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Fills the cleared tick lists; called only while the view's file can have ticks. */
    virtual void computeTicks() = 0;
    /** Sets the zoom range; when it changed, new ticks and a change message. False when unchanged. */
    bool setZoomRange (juce::Range<double> range);
    /** The view's file is ready and has a sample rate and channels. */
    bool canComputeTicks() const;
    /** The lane of channel c in the ruler's height. */
    juce::Range<int> laneOf (int channel, int numChannels) const;
    int getNumChannels() const;
    /** Shows a popup menu of command items at the pointer. */
    void showPopupMenu (juce::PopupMenu menu);

    VTimeBasedFeatureView& view;
    juce::Range<double> zoomRange { 0.0, 1.0 };
    double wheelAnchor = 0.0;
    juce::Array<double> stepCandidates;
    juce::Array<int> minorTicks;
    juce::Array<int> majorTicks;
    juce::StringArray tickLabels;

private:
    JUCE_DECLARE_NON_COPYABLE (VTimeBasedViewRuler)
};
