#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The S-shaped curve of every edit crossfade (two mirrored parabolas: 2x^2 below 0.5,
    1 - 2(1 - x)^2 above) and the crossfade lengths of edits, which follow the settings
    "Edit Crossfade Time" and "Delete Crossfade Time" (milliseconds, read at every call). */
class VCrossfadeCurve
{
public:
    static constexpr int defaultEditCrossfadeMs = 5;
    static constexpr int defaultDeleteCrossfadeMs = 2;

    VCrossfadeCurve();
    virtual ~VCrossfadeCurve() = default;

    /** Curve value at x in [0, 1); 1 outside. */
    float getValue (double x) const;

    /** Outgoing = leftOuter + leftInner, incoming = rightInner + rightOuter (each n frames);
        result becomes 2n frames blending from outgoing to incoming. */
    void crossfadeJoin (juce::AudioBuffer<float>& result,
                        const juce::AudioBuffer<float>& leftInner, const juce::AudioBuffer<float>& rightInner,
                        const juce::AudioBuffer<float>& leftOuter, const juce::AudioBuffer<float>& rightOuter,
                        int n) const;

    /** Blends the first n frames of target from other (fade in), or the first n frames of target
        towards other (fade out). */
    void applyFade (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& other, int n, bool fadeIn) const;

    /** The setting "Edit Crossfade Time" in milliseconds. */
    static int getEditCrossfadeMs();
    /** Crossfade of an insert or process: a = frames on one side, b = inserted or processed length. */
    static int getEditCrossfadeLength (int a, int b, double sampleRate);
    static int getEditCrossfadeLength (int a, int b, double sampleRate, int milliseconds);
    /** Crossfade of a remove: a = frames before, b = frames after, c = removed length. */
    static int getDeleteCrossfadeLength (int a, int b, int c, double sampleRate);
    static int getDeleteCrossfadeLength (int a, int b, int c, double sampleRate, int milliseconds);

private:
    struct Point { float x, y; };
    std::vector<Point> points;
    std::vector<float> curvatures;
};
