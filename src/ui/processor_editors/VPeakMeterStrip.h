#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The per-channel peak bars shared by the level meter and the loudness meter views: the smoothed
    levels and falling peak markers, one clip indicator button per channel, the dB scale's ticks and
    their pre-rendered image, and the drawing of bars and markers. The owning view holds the lock
    that serialises painting with rebuilds and calls everything from the message thread, except
    clearLevels and setDecayInterval, which only touch numbers. */
class VPeakMeterStrip
{
public:
    static constexpr double bottomDb = -60.0;
    static constexpr float minimumDb = -100.0f;
    static constexpr juce::uint32 backgroundColour = VPalette::wellBackground;
    static constexpr juce::uint32 markerColour = VPalette::peakMarker;
    static constexpr juce::uint32 clipOnColour = VPalette::clip;
    static constexpr juce::uint32 scaleColour = VPalette::scaleText;
    static constexpr float scaleFontHeight = 12.0f;
    static constexpr int minimumColumnWidth = 5;
    static constexpr int clipButtonY = 32, clipButtonHeight = 6;

    /** The clip buttons become children of owner, with listener told of their clicks. */
    VPeakMeterStrip (juce::Component& owner, juce::Button::Listener& listener);
    ~VPeakMeterStrip();

    /** Smoothing factors for a timer of this period: attack 90 ms, release 150 ms, marker 1 s. */
    void setDecayInterval (int timerIntervalMs);
    float getAttackCoefficient() const noexcept  { return attack; }
    float getReleaseCoefficient() const noexcept { return release; }
    float getMarkerCoefficient() const noexcept  { return marker; }

    /** numChannels zeroed channels with fresh clip buttons, all off. */
    void rebuild (int numChannels);
    /** Bars and markers to zero. */
    void clearLevels();
    /** Every clip indicator off, without notification. */
    void resetClipIndicators();
    bool isClipButton (const juce::Button*) const;

    /** One ballistic step per channel from a linear magnitude; lights the clip indicator of a
        channel whose level is above 0 dB. */
    void advance (const std::vector<float>& values);
    /** True when every marker is below bottomDb. */
    bool allMarkersBelowBottom() const;

    /** Places the clip buttons above an area whose columns are columnWidth apart. */
    void layoutClipButtons (juce::Rectangle<int> meterArea, int columnWidth);
    /** The bars with their gradient and the markers, column by column across meterArea. */
    void drawBars (juce::Graphics&, juce::Rectangle<int> meterArea, int columnWidth) const;

    int getNumChannels() const noexcept { return (int) level.size(); }
    float getLevel (int channel) const       { return level[(size_t) channel]; }
    float getPeakMarker (int channel) const  { return peakMarker[(size_t) channel]; }
    juce::Button* getClipButton (int channel) const { return clipButtons[channel]; }

    /** 20 log10 (x), never below -100; -100 for x <= 0. */
    static float toDb (float linear);
    /** Height in pixels of a level on a scale from bottom (dB) to 0 over areaHeight. */
    static float heightFor (float linear, double bottom, int areaHeight);

    struct Ticks
    {
        juce::Array<int> y;
        juce::StringArray labels;
        double step = 0.0;
    };
    /** The ticks of a scale from 0 dB down to -rangeDb over an area: the first step giving at least
        5 pixels per step, then coarser ones while fewer than two 12-point text heights fit per
        label (the list's last step is never taken in that search). */
    static Ticks computeTicks (int areaTop, int areaHeight, double rangeDb, const std::vector<double>& steps);
    /** A tick value as text: six significant digits, no trailing zeros, no "-0". */
    static juce::String tickLabel (double value);
    /** The peak scale drawn into an image of width x height view pixels at a pixel density:
        per tick a mark (0, y, 5, 1) and its label in (9, y - 6, labelWidth, 12), left-justified. */
    static juce::Image renderScale (int width, int height, float pixelScale, const Ticks&, int labelWidth);
    /** The pixel density of the display a component shows on (1 when it is on none). */
    static float pixelScaleFor (const juce::Component&);
    /** The ceiling of the width of a text in a 12-point font. */
    static int textWidth (const juce::String& text);

private:
    juce::Component& owner;
    juce::Button::Listener& listener;
    std::vector<float> level, peakMarker;
    float attack = 0.0f, release = 0.0f, marker = 0.0f;
    juce::OwnedArray<juce::TextButton> clipButtons;

    JUCE_DECLARE_NON_COPYABLE (VPeakMeterStrip)
};
