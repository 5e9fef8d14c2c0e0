/*
 * Turns a drawn curve into a gain for each frame of a fade and keeps that curve in the processor's
 * settings. The curve lives in two parallel arrays, where ratios[i] bends the segment from
 * points[i] to points[i + 1], so both are replaced together under the processor lock. An edit, a
 * reset and a settings load write them; processBlock holds the same lock while it takes the span
 * from getFadeLength and each gain from getCurveValue. The notices to host and editor go out after
 * the lock is released, so the audio thread does not wait for them.
 */
#include "processors/effects/VFadeEnvelope.h"

#include "document/VAudioFile.h"
#include "dsp/CurveInterpolation.h"
#include "processors/core/VEditorStateReload.h"
#include "processors/core/VPreviewGate.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
const char* const countAttribute = "N_DragPoints";

juce::String pointAttribute (int index, const char* suffix)
{
    return "DragPoint_" + juce::String (index) + suffix;
}

/** A finite attribute value, or the fallback when it is missing or not finite. */
double finiteAttribute (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    if (! element.hasAttribute (name))
        return fallback;
    const double value = element.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? value : fallback;
}
} // namespace

VFadeEnvelope::VFadeEnvelope()
    : VInternalAudioProcessor ("Fade", VProcessorIds::fadeEnvelope)
{
    setDefaultCurve();
}

VFadeEnvelope::~VFadeEnvelope() = default;

// Takes no lock itself: in the constructor nothing else can reach the arrays yet, and
// resetParametersToDefault already holds it. Two points have one segment, so the second ratio only
// keeps the arrays equally long.
void VFadeEnvelope::setDefaultCurve()
{
    points.clearQuick();
    points.add (juce::Point<float> (0.0f, 0.0f), juce::Point<float> (1.0f, 1.0f));
    ratios.clearQuick();
    ratios.add (1.0f, 1.0f);
}

void VFadeEnvelope::curveChanged (const juce::Array<juce::Point<float>>& newPoints, const juce::Array<float>& newRatios)
{
    {
        const juce::ScopedLock sl (lock);
        points = newPoints;
        ratios = newRatios;
    }
    updateHostDisplay();
}

juce::Array<juce::Point<float>> VFadeEnvelope::getCurvePoints() const
{
    const juce::ScopedLock sl (lock);
    return points;
}

juce::Array<float> VFadeEnvelope::getCurveRatios() const
{
    const juce::ScopedLock sl (lock);
    return ratios;
}

// Takes no lock while it reads the arrays; processBlock holds it for the whole block.
float VFadeEnvelope::getCurveValue (float x) const
{
    const int numPoints = points.size();
    if (numPoints < 2)
        return 1.0f;
    // The end of the curve holds its last value: a fade-out ends at silence, not with a click.
    if (x >= points.getReference (numPoints - 1).x)
        return points.getReference (numPoints - 1).y;

    float value = 1.0f;
    for (int i = 0; i + 1 < numPoints; ++i)
    {
        const auto& a = points.getReference (i);
        const auto& b = points.getReference (i + 1);
        // The half-open test gives a shared border to the segment on its right and passes over two
        // points at the same x, so the division never meets a zero width. For x = 0.25 between (0,
        // 0) and (0.5, 1) the position handed on is 0.5.
        if (a.x <= x && x < b.x)
            value = Orbalune::SignalProcessing::interpolateCurve ((x - a.x) / (b.x - a.x), ratios[i], a.y, b.y);
    }
    return value;
}

// Also sets start, the document frame where the span begins, which can be above 0 only with a
// selection.
juce::int64 VFadeEnvelope::getFadeLength (juce::int64& start) const
{
    start = 0;
    if (audioFile == nullptr)
        return (juce::int64) currentSampleRate;

    const auto selection = audioFile->getSelectionWithoutLocking();
    if (selection.getStart() >= 0 && ! selection.isEmpty())
    {
        start = selection.getStart();
        return selection.getLength();
    }
    return audioFile->getCacheMap().getLengthWithoutLocking();
}

void VFadeEnvelope::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentSampleRate = sampleRate;
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
    framesDone = 0;
}

// Lets the next applied run begin at the start of the curve. Without it the count would carry on
// from the last run, and frames past the length would stay unfaded.
void VFadeEnvelope::reset()
{
    const juce::ScopedLock sl (lock);
    framesDone = 0;
}

void VFadeEnvelope::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int numFrames = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    juce::int64 start = 0;
    const juce::int64 length = getFadeLength (start);
    // An empty span leaves the block as it came and keeps the division by length below from
    // meeting zero.
    if (length <= 0)
        return;

    juce::int64 gateStart = 0, gateEnd = 0;
    const bool hasRange = getPreviewRange (gateStart, gateEnd);
    const VPreviewGate gate (*this, hasRange, gateStart, gateEnd);
    // Applied, the frames are counted from the first; previewed, their place comes from the play head.
    const bool counting = isNonRealtime() || getPlayHead() == nullptr;

    for (int j = 0; j < numFrames; ++j)
    {
        if (! counting && ! gate.passes (j))
            continue;

        // framesDone carries the place from one block to the next and rises only while counting.
        // In preview, a block at position 1000 with a selection from 900 puts frame j = 5 at k =
        // 105.
        const juce::int64 k = counting ? framesDone++ : gate.getBlockPosition() + j - start;
        if (k < 0 || k >= length)
            continue;

        // The position runs from 1 / length to exactly 1: over four frames the default curve gives
        // 0.25, 0.5, 0.75 and 1. Dividing as double keeps large frame counts precise until the
        // cast.
        const float gain = getCurveValue ((float) ((double) (k + 1) / (double) length));
        for (int c = 0; c < numChannels; ++c)
            buffer.getWritePointer (c)[j] *= gain;
    }
}

void VFadeEnvelope::resetParametersToDefault()
{
    VInternalAudioProcessor::resetParametersToDefault();
    {
        const juce::ScopedLock sl (lock);
        setDefaultCurve();
        framesDone = 0;
    }
    updateHostDisplay();
    VEditorStateReload::tellEditorOf (*this);
}

std::unique_ptr<juce::XmlElement> VFadeEnvelope::saveSettingsToXml()
{
    // Held for the whole write, so the count and the points come from the same curve.
    const juce::ScopedLock sl (lock);
    auto element = VInternalAudioProcessor::saveSettingsToXml();
    element->setAttribute (countAttribute, points.size());
    for (int i = 0; i < points.size(); ++i)
    {
        element->setAttribute (pointAttribute (i, "_normed_X"), (double) points.getReference (i).x);
        element->setAttribute (pointAttribute (i, "_normed_Y"), (double) points.getReference (i).y);
        element->setAttribute (pointAttribute (i, "_curve_ratio"), (double) ratios[i]);
    }
    return element;
}

void VFadeEnvelope::loadSettingsFromXml (const juce::XmlElement* element)
{
    // An element with another tag changes nothing, and the present curve stays.
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getSettingsTagFor (name)))
        return;

    {
        const juce::ScopedLock sl (lock);
        VInternalAudioProcessor::loadSettingsFromXml (element);
        points.clearQuick();
        ratios.clearQuick();

        // A shared preset may claim any count: read only the points it holds.
        const int count = element->getIntAttribute (countAttribute, 0);
        for (int i = 0; i < count; ++i)
        {
            const auto x = pointAttribute (i, "_normed_X");
            const auto y = pointAttribute (i, "_normed_Y");
            const auto ratio = pointAttribute (i, "_curve_ratio");
            // Reading ends at the first index with none of its three attributes, so a count of
            // 1000000 over two stored points takes three rounds. A point with only some of them is
            // kept, with 0 for a missing coordinate and 1 for a missing ratio.
            if (! element->hasAttribute (x) && ! element->hasAttribute (y) && ! element->hasAttribute (ratio))
                break;
            points.add ({ (float) finiteAttribute (*element, x, 0.0), (float) finiteAttribute (*element, y, 0.0) });
            ratios.add ((float) finiteAttribute (*element, ratio, 1.0));
        }
        framesDone = 0;
    }
    updateHostDisplay();
    VEditorStateReload::tellEditorOf (*this);
}
