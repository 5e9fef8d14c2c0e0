/*
 * Blends audio around edit points along a three-point curve and works out how long such blends may
 * be. Both blending methods take a weight v from getValue and mix two signals by v and 1 - v. The
 * static length methods use no curve state: they turn milliseconds into frames and cap them by the
 * lengths of the audio around the edit.
 */
#include "document/storage/VCrossfadeCurve.h"

#include "document/settings/VSettings.h"
#include "document/VSettingKeys.h"
#include "dsp/CurveInterpolation.h"

VCrossfadeCurve::VCrossfadeCurve()
    : points { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } },
      curvatures { 0.5f, 2.0f, 1.0f }
{
}

float VCrossfadeCurve::getValue (double x) const
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        // Segments are half-open, so 0.5 belongs to the second one, and an x below 0 or from 1
        // upwards matches none and yields 1.
        if (a.x <= x && x < b.x)
            return Orbalune::SignalProcessing::interpolateCurve ((float) ((x - a.x) / (b.x - a.x)), curvatures[i], a.y, b.y);
    }
    return 1.0f;
}

void VCrossfadeCurve::crossfadeJoin (juce::AudioBuffer<float>& result,
                                     const juce::AudioBuffer<float>& leftInner, const juce::AudioBuffer<float>& rightInner,
                                     const juce::AudioBuffer<float>& leftOuter, const juce::AudioBuffer<float>& rightOuter,
                                     int n) const
{
    const int channels = leftOuter.getNumChannels();
    // The resize and clear come before the inputs are read, so result must not be one of them.
    result.setSize (channels, 2 * n, false, false, true);
    result.clear();
    if (n <= 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        float* out = result.getWritePointer (c);
        for (int j = 0; j < 2 * n; ++j)
        {
            const float outgoing = j < n ? leftOuter.getSample (c, j) : leftInner.getSample (c, j - n);
            const float incoming = j < n ? rightInner.getSample (c, j) : rightOuter.getSample (c, j - n);
            // With n = 2 the positions are 0, 0.25, 0.5 and 0.75; the midpoint falls at j = n,
            // where both sources change buffers.
            const float v = getValue ((double) j / (double) (2 * n));
            out[j] = (1.0f - v) * outgoing + v * incoming;
        }
    }
}

void VCrossfadeCurve::applyFade (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& other, int n, bool fadeIn) const
{
    n = juce::jmin (n, target.getNumSamples(), other.getNumSamples());
    const int channels = juce::jmin (target.getNumChannels(), other.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        float* t = target.getWritePointer (c);
        const float* o = other.getReadPointer (c);
        for (int j = 0; j < n; ++j)
        {
            const double x = (double) j / (double) n;
            // v weighs target. With n = 4 a fade in looks up 0, 0.25, 0.5, 0.75 and a fade out 1,
            // 0.75, 0.5, 0.25.
            const float v = getValue (fadeIn ? x : 1.0 - x);
            t[j] = (1.0f - v) * o[j] + v * t[j];
        }
    }
}

int VCrossfadeCurve::getEditCrossfadeMs()
{
    return VSettings::getInstance()->getIntValue (VSettingKeys::editCrossfadeTime, defaultEditCrossfadeMs);
}

int VCrossfadeCurve::getEditCrossfadeLength (int a, int b, double sampleRate)
{
    return getEditCrossfadeLength (a, b, sampleRate, getEditCrossfadeMs());
}

int VCrossfadeCurve::getEditCrossfadeLength (int a, int b, double sampleRate, int milliseconds)
{
    // For a = 1000, b = 1000 and 5 ms at 48000 Hz the candidates are 400, 200 and 240, giving 200.
    return juce::jmax (0, juce::jmin ((int) (a * 0.4), (int) ((b / 2) * 0.4),
                                      (int) (milliseconds / 1000.0 * sampleRate)));
}

int VCrossfadeCurve::getDeleteCrossfadeLength (int a, int b, int c, double sampleRate)
{
    return getDeleteCrossfadeLength (a, b, c, sampleRate,
                                     VSettings::getInstance()->getIntValue (VSettingKeys::deleteCrossfadeTime, defaultDeleteCrossfadeMs));
}

int VCrossfadeCurve::getDeleteCrossfadeLength (int a, int b, int c, double sampleRate, int milliseconds)
{
    // The time limit is halved: 2 ms at 48000 Hz is 96 frames, so at most 48.
    return juce::jmax (0, juce::jmin ((int) (a * 0.4), (int) (b * 0.4), (int) ((c / 2) * 0.4),
                                      ((int) (milliseconds / 1000.0 * sampleRate)) / 2));
}
