#pragma once

#include "processors/analysis/VScrollscopeProcessor.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling level trace of the dynamics editors: the first channel's min/max envelope of the
    processed signal and its gain-reduction traces, newest at the right, one pixel per point. It
    asks the source for its newest whole histories on every paint, without taking a lock the audio
    thread waits on; the source keeps the arrays for its whole life. */
class VScrollscopeView : public juce::Component,
                         private juce::Timer
{
public:
    static constexpr int viewHeight = 120;
    /** Pixels per dB of gain reduction: 0 dB on the top edge, -40 dB on the bottom one. */
    static constexpr int curveScale = -3;
    static constexpr int refreshMs = 16;
    static constexpr juce::uint32 backgroundColour = VPalette::plotBackground;
    static constexpr juce::uint32 envelopeColour = VPalette::curve;
    static constexpr float lastCurveAlpha = 0.86f;

    /** Sized to the source's number of points by viewHeight; the source outlives the view. */
    explicit VScrollscopeView (VScrollscopeProcessor& source);
    ~VScrollscopeView() override;

    void paint (juce::Graphics&) override;

    /** The colour of gain-reduction curve c: the series colours, the fourth one translucent and
        kept for every further curve. */
    static juce::Colour getCurveColour (int curve);

    int getNumCurves() const noexcept { return numCurves; }

private:
    void timerCallback() override;

    VScrollscopeProcessor& source;
    const int numCurves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VScrollscopeView)
};
