/*
 * Keeps a smoothed copy, in dB, of the spectrum a processor publishes per channel, and draws it as
 * lines over a logarithmic frequency axis. The timer callback fetches the source's arrays, blends
 * them into the copy and asks for a repaint; paint then works from the copy and the source's
 * current sample rate. The FFT size is read once at construction, so the bin count and array sizes
 * stay fixed for the life of the view.
 */
#include "VSpectrumView.h"

#include <cmath>

namespace
{
constexpr double minimumFrequency = 20.0;

/** exp (-1 / (fraction × T × R)) for the tick rate R and the base time T. */
double smoothingCoefficient (double fractionOfResponse)
{
    const double ticksPerSecond = 1000.0 / VSpectrumView::refreshMs;
    const double responseSeconds = VSpectrumView::responseMs / 1000.0;
    // With 50 ticks a second and a base time of 0.16 s, a fraction of 0.1 gives exp (-1 / 0.8),
    // about 0.29, and 0.6 gives exp (-1 / 4.8), about 0.81. The larger the result, the more of the
    // old level survives a tick.
    return std::exp (-1.0 / (fractionOfResponse * responseSeconds * ticksPerSecond));
}
} // namespace

VSpectrumView::VSpectrumView (VFftProcessor& s, int width, int height, float floor, int zeroLine)
    : source (s),
      floorDb (floor),
      topOffset (zeroLine),
      fftSize (juce::jmax (2, s.getFftSize())),
      numBins (fftSize / 2),
      riseCoefficient (smoothingCoefficient (0.1)),
      fallCoefficient (smoothingCoefficient (0.6))
{
    setInterceptsMouseClicks (false, false);
    setSize (width, height);

    const int numChannels = juce::jmax (0, source.getNumSpectrumChannels());
    // Only the first numBins entries of a channel are updated by the timer; the upper half stays
    // at emptyDb.
    smoothed.assign ((size_t) numChannels, std::vector<double> ((size_t) fftSize, emptyDb));

    juce::Random random;
    random.setSeedRandomly();
    for (int c = 0; c < numChannels; ++c)
    {
        if (c == 0)
            colours.emplace_back (firstChannelColour);
        else if (c == 1)
            colours.emplace_back (secondChannelColour);
        else
            colours.push_back (juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                             (juce::uint8) random.nextInt (256)));
    }

    startTimer (refreshMs);
}

VSpectrumView::~VSpectrumView()
{
    // No tick may run once the arrays it writes start being destroyed.
    stopTimer();
}

int VSpectrumView::zeroLineFor (int height, float topDb, float floor)
{
    // A height of 200 spanning 20 down to -80 dB gives 200 / 100 × 20 = 40 pixels above the zero
    // line. In paint that leaves 160 pixels for the 80 dB below it, so -40 dB lands on row 120.
    return (int) ((double) height / (double) (topDb - floor) * (double) topDb);
}

double VSpectrumView::getDisplayedLevel (int channel, int bin) const
{
    if (! juce::isPositiveAndBelow (channel, getNumChannels()) || ! juce::isPositiveAndBelow (bin, fftSize))
        return emptyDb;
    return smoothed[(size_t) channel][(size_t) bin];
}

juce::Colour VSpectrumView::getChannelColour (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) colours.size()) ? colours[(size_t) channel] : juce::Colour (firstChannelColour);
}

void VSpectrumView::timerCallback()
{
    for (int c = 0; c < getNumChannels(); ++c)
    {
        // Asked again every tick: the source may have moved to new arrays. A channel the source
        // no longer has keeps its last display.
        const double* spectrum = source.getSpectrumData (c);
        if (spectrum == nullptr)
            continue;

        auto& shown = smoothed[(size_t) c];
        for (int k = 0; k < numBins; ++k)
        {
            const double s = shown[(size_t) k], v = spectrum[k];
            // A level above the new one falls slowly, otherwise it rises fast: shown -60 dB
            // against a new -20 dB moves to about -31.5 dB in one tick.
            const double coefficient = s > v ? fallCoefficient : riseCoefficient;
            shown[(size_t) k] = (1.0 - coefficient) * v + coefficient * s;
        }
    }
    repaint();
}

void VSpectrumView::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const double rate = source.getSpectrumSampleRate();
    // The negated test also rejects a NaN rate. At 40 Hz or less the axis from 20 Hz to half the
    // rate would have no extent.
    if (width <= 0 || ! (rate > 2.0 * minimumFrequency))
        return;

    const double lowest = std::log10 (minimumFrequency), highest = std::log10 (rate / 2.0);
    const double drawnHeight = (double) (getHeight() - topOffset);
    const double lastBin = (double) (numBins - 1);
    const float bottomRow = (float) getHeight() - 0.5f;

    for (int c = 0; c < getNumChannels(); ++c)
    {
        const auto& shown = smoothed[(size_t) c];
        juce::Path path;
        for (int x = 0; x < width; ++x)
        {
            // Equal steps in x are equal frequency ratios: at 48 kHz the middle column stands for
            // about 693 Hz, the geometric mean of 20 and 24000.
            const double frequency = std::pow (10.0, lowest + x * (highest - lowest) / width);
            const double bin = frequency / rate * 2.0 * numBins;
            // Column 0 is exempt so that the path has a starting point even when a tiny FFT puts
            // 20 Hz beyond the last bin.
            if (x >= 1 && bin > lastBin)
                break;

            const int below = juce::jlimit (0, numBins - 1, (int) std::floor (bin));
            const int above = juce::jlimit (0, numBins - 1, (int) std::ceil (bin));
            const double fraction = bin - std::floor (bin);
            const double level = below == above ? shown[(size_t) below]
                                                : shown[(size_t) below] + fraction * (shown[(size_t) above] - shown[(size_t) below]);

            // Linear in dB: 0 dB on the zero line, the floor and below on the bottom edge. Whole
            // pixels, drawn through the pixel centres so a 1-pixel line fills one row; the bottom
            // edge is drawn in the last row, so a silent channel still shows.
            const int y = (int) (juce::jmax (level, (double) floorDb) / floorDb * drawnHeight) + topOffset;
            const juce::Point<float> p ((float) x + 0.5f, juce::jmin ((float) y + 0.5f, bottomRow));
            if (x == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (getChannelColour (c));
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::beveled));
    }
}
