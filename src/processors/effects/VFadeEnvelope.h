#pragma once

#include "processors/core/VCurveModel.h"
#include "processors/core/VInternalAudioProcessor.h"

/** Multiplies each frame of the selection by a drawn gain curve at the frame's place in it ("Fade";
    the default curve is a linear fade-in). It has no parameters: the curve travels in its settings
    element as "N_DragPoints" and "DragPoint_<i>_normed_X", "_normed_Y", "_curve_ratio".

    Frame k of the N frames faded gets the curve's value at (k + 1) / N, so the last one gets the
    last point's value. Applied (non-realtime), the frames are counted from the first one processed;
    in preview each frame's place comes from the play head, so only the selection changes. After a
    load or a reset its open editor shows the curve again (VEditorStateReload). */
class VFadeEnvelope : public VInternalAudioProcessor,
                      public VCurveModel
{
public:
    VFadeEnvelope();
    ~VFadeEnvelope() override;

    void curveChanged (const juce::Array<juce::Point<float>>& points, const juce::Array<float>& ratios) override;
    juce::Array<juce::Point<float>> getCurvePoints() const override;
    juce::Array<float> getCurveRatios() const override;

    /** The curve's value at a normalised position x: 1 with fewer than two points and before the
        first point, the last point's value from the last point on. */
    float getCurveValue (float x) const;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void resetParametersToDefault() override;
    std::unique_ptr<juce::XmlElement> saveSettingsToXml() override;
    /** Points and ratios from the element; a missing count gives an empty curve (every frame kept),
        a count beyond the points present reads only those, non-finite values count as missing. */
    void loadSettingsFromXml (const juce::XmlElement* element) override;

private:
    void setDefaultCurve();
    /** Frames the fade spans: the selection, the whole document without one, 1 s without a document. */
    juce::int64 getFadeLength (juce::int64& start) const;

    juce::Array<juce::Point<float>> points;
    juce::Array<float> ratios;
    juce::int64 framesDone = 0;   // applied: frames counted since preparing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFadeEnvelope)
};
