#pragma once

#include <juce_graphics/juce_graphics.h>

/** A breakpoint curve that a curve editor reads and writes: points (x ascending from 0 to 1,
    y the value) and one curvature ratio per point, ratio i shaping the segment from point i to
    point i + 1 (1 is a straight line; see interpolateCurve). */
class VCurveModel
{
public:
    virtual ~VCurveModel() = default;

    /** Message thread: the editor's new curve, copied by the model. */
    virtual void curveChanged (const juce::Array<juce::Point<float>>& points, const juce::Array<float>& ratios) = 0;
    virtual juce::Array<juce::Point<float>> getCurvePoints() const = 0;
    virtual juce::Array<float> getCurveRatios() const = 0;
};
