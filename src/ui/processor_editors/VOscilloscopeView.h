#pragma once

#include "processors/analysis/VOscilloscope.h"
#include "ui/lookandfeel/VPalette.h"

#include <vector>

/** The Oscilloscope's editor: the last triggered 25 ms trace of every channel, one lane per
    channel across 700 pixels, redrawn each time the first channel's capture completes (polled
    every 16 ms), after which every channel is re-armed. Reads only the traces the analyser
    publishes, and follows a change of its channel count on the next tick. Message thread only. */
class VOscilloscopeView : public juce::AudioProcessorEditor,
                          private juce::Timer
{
public:
    static constexpr int viewWidth = 700, viewHeight = 300;
    /** The strip at the bottom that the view leaves to the window. */
    static constexpr int bottomStrip = 32;
    static constexpr int timerIntervalMs = 16;
    static constexpr juce::uint32 backgroundColour = VPalette::plotBackground, traceColour = VPalette::curve;

    explicit VOscilloscopeView (VOscilloscope&);
    ~VOscilloscopeView() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    int getNumLanes() const noexcept { return numChannels; }
    /** Height of one channel's lane: (height − 32) / channels. */
    int getLaneHeight() const noexcept;
    /** Traces taken from the analyser so far (each one a repaint). */
    int getTraceCount() const noexcept { return traceCount; }
    /** The trace shown for a channel (empty before the first one). */
    const std::vector<float>& getTrace (int channel) const;

    /** One poll: takes the traces and re-arms when the first channel's capture is complete. */
    void timerCallback() override;

private:
    void followChannelCount();

    VOscilloscope& processor;
    int numChannels = 0;
    int traceCount = 0;
    std::vector<std::vector<float>> traces;
    std::vector<float> pixelValues;
    juce::LagrangeInterpolator interpolator;   // reset for every trace

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VOscilloscopeView)
};
