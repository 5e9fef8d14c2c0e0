#pragma once

#include "processors/core/VFftProcessor.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A transparent overlay that draws the live magnitude spectrum of a processor, one line per
    channel, on a logarithmic axis from 20 Hz to half the sample rate, linear in dB from topDb at
    the top edge to floorDb at the bottom one. Every 20 ms it smooths the source's spectra (fast
    rise, slow fall) into arrays of its own; painting reads only those. */
class VSpectrumView : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int refreshMs = 20;
    /** The base time of the smoothing: rise in a tenth of it, fall in six tenths. */
    static constexpr int responseMs = 160;
    static constexpr double emptyDb = -300.0;
    static constexpr juce::uint32 firstChannelColour = VPalette::firstChannel;
    static constexpr juce::uint32 secondChannelColour = VPalette::secondChannel;

    /** Sized width × height; 0 dB is drawn topOffset pixels below the top edge. The source outlives
        the view. */
    VSpectrumView (VFftProcessor& source, int width, int height, float floorDb, int topOffset);
    ~VSpectrumView() override;

    /** The zero line of a display of the height spanning topDb (above 0) down to floorDb. */
    static int zeroLineFor (int height, float topDb, float floorDb);

    /** Smooths the newest spectra into the displayed ones and repaints. */
    void timerCallback() override;
    void paint (juce::Graphics&) override;

    double getRiseCoefficient() const noexcept { return riseCoefficient; }
    double getFallCoefficient() const noexcept { return fallCoefficient; }
    /** The channels drawn: the source's count at the last tick. */
    int getNumChannels() const noexcept { return shownChannels; }
    int getTopOffset() const noexcept { return topOffset; }
    float getFloorDb() const noexcept { return floorDb; }
    /** The displayed level of a bin, in dB. */
    double getDisplayedLevel (int channel, int bin) const;
    juce::Colour getChannelColour (int channel) const;

private:
    /** Displays for every channel the source has now (kept when it has fewer). */
    void followChannelCount (int count);

    static constexpr int maximumChannels = 64;

    VFftProcessor& source;
    const float floorDb;
    const int topOffset;
    const int fftSize;
    const int numBins;
    const double riseCoefficient, fallCoefficient;
    std::vector<std::vector<double>> smoothed;
    std::vector<juce::Colour> colours;
    int shownChannels = 0;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSpectrumView)
};
