#include "VOscilloscopeView.h"

VOscilloscopeView::VOscilloscopeView (VOscilloscope& p)
    : juce::AudioProcessorEditor (p), processor (p), pixelValues ((size_t) viewWidth, 0.0f)
{
    followChannelCount();
    setOpaque (false);
    setSize (viewWidth, viewHeight);
    startTimer (timerIntervalMs);
}

VOscilloscopeView::~VOscilloscopeView()
{
    stopTimer();
}

int VOscilloscopeView::getLaneHeight() const noexcept
{
    return numChannels > 0 ? (getHeight() - bottomStrip) / numChannels : 0;
}

const std::vector<float>& VOscilloscopeView::getTrace (int channel) const
{
    static const std::vector<float> none;
    return juce::isPositiveAndBelow (channel, (int) traces.size()) ? traces[(size_t) channel] : none;
}

void VOscilloscopeView::followChannelCount()
{
    // The analyser rebuilds its captures when its layout changes; the lanes follow, and a trace
    // kept for a channel that is gone is dropped.
    const int count = processor.getNumChannels();
    if (count == numChannels && (int) traces.size() == count)
        return;
    numChannels = count;
    traces.resize ((size_t) juce::jmax (0, count));
    repaint();
}

void VOscilloscopeView::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    followChannelCount();
    if (! processor.isFull())
        return;

    const int length = processor.getCaptureLength();
    for (int c = 0; c < numChannels; ++c)
    {
        auto& trace = traces[(size_t) c];
        trace.resize ((size_t) length);
        if (length == 0 || ! processor.copyCaptureData (c, trace.data()))
            trace.clear();
    }
    ++traceCount;
    repaint();

    for (int c = 0; c < numChannels; ++c)
        processor.rearm (c);
}

void VOscilloscopeView::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (0, 0, width, getHeight() - bottomStrip);
    if (numChannels <= 0 || width <= 0)
        return;

    g.setColour (juce::Colour (traceColour));
    const int half = getLaneHeight() / 2;
    pixelValues.resize ((size_t) width);
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& trace = traces[(size_t) c];
        if (trace.empty())
            continue;
        const float centre = (float) (half + c * 2 * half);
        const double ratio = (double) trace.size() / (double) width;
        // Every trace starts from a rising crossing, so it starts from silence too: another
        // channel's history would put a step at the left edge. Bounded by the trace's length:
        // past its end the interpolator reads zeros.
        interpolator.reset();
        interpolator.process (ratio, trace.data(), pixelValues.data(), width, (int) trace.size(), 0);

        juce::Path path;
        path.startNewSubPath (0.0f, (float) (int) (centre - (float) half * pixelValues[0]));
        for (int x = 1; x < width; ++x)
            path.lineTo ((float) x, centre - (float) half * pixelValues[(size_t) x]);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}
