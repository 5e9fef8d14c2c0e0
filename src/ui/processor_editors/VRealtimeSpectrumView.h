#pragma once

#include "processors/analysis/VSpectrum.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"

#include <vector>

/** The Spectrum analyser's editor: the live spectrum of every channel on a logarithmic frequency
    axis (20 Hz to Nyquist, 10 to −140 dB), as lines or as bars with falling peak markers, the
    estimated pitch of the first two channels as frequency, note and cents, and the level and
    frequency under the mouse. Smooths the analyser's published spectra every 20 ms and estimates
    the pitch every 160 ms; follows the analyser's channel count and FFT size. Message thread only. */
class VRealtimeSpectrumView : public juce::AudioProcessorEditor,
                              private juce::MultiTimer,
                              private juce::ComboBox::Listener
{
public:
    static constexpr int viewWidth = 700, viewHeight = 410;
    static constexpr int pitchTimer = 0, smoothingTimer = 1;
    static constexpr int pitchTimerMs = 160, smoothingTimerMs = 20;
    static constexpr int lineId = 1, barId = 2;
    static constexpr double topLevel = 10.0, bottomLevel = -140.0;
    static constexpr int barWidth = 10, markerHeight = 2;
    static constexpr double silence = -300.0;

    explicit VRealtimeSpectrumView (VSpectrum&);
    ~VRealtimeSpectrumView() override;

    /** "440.00Hz (A4+0cents)": the frequency, the nearest note and the cents from it; empty for
        0, a negative (unreliable) estimate or a value that is not a finite number. */
    static juce::String pitchText (double hz);

    /** The drawing area, in the view. */
    juce::Rectangle<int> getArea() const noexcept { return area; }
    /** The y of a level in the drawing area: 10 dB at 0, −140 dB at 249. */
    int levelToY (double level) const noexcept;
    /** The level of every bar whose frequency lies below the last bin, left to right (the
        channels' displayed spectra averaged as amplitudes), or of its peak marker. */
    std::vector<double> getBarLevels (bool peaks) const;
    /** The bars bar mode draws now, left to right: the y of each bar's top. Drawing stops at the
        first bar at or below −140 dB. */
    std::vector<int> getBarTops() const;

    int getFftSize() const noexcept { return fftSize; }
    int getNumChannels() const noexcept { return numChannels; }
    const std::vector<double>& getDisplayed (int channel) const { return channels[(size_t) channel].displayed; }
    const std::vector<double>& getPeaks (int channel) const { return channels[(size_t) channel].peak; }
    double getPitch (int channel) const { return channels[(size_t) channel].pitch; }
    bool isCursorValid() const noexcept { return cursorValid; }
    float getCursorFrequency() const noexcept { return cursorFrequency; }
    double getCursorLevel (int channel) const { return channels[(size_t) channel].cursorLevel; }
    /** The texts painted in the readout rows now (channel headings, pitches, cursor). */
    juce::StringArray getReadoutTexts() const;

    juce::ComboBox& getGraphTypeBox() noexcept { return graphTypeBox; }
    juce::ComboBox& getFftLengthBox() noexcept { return fftLengthBox; }
    juce::Component& getSpectrumArea() noexcept { return inner; }
    VLabel& getEstimateLabel() noexcept { return estimateLabel; }
    VLabel& getCursorLabel() noexcept { return cursorLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The grid image follows the pixel density of the window the view lands in. */
    void parentHierarchyChanged() override { resized(); }
    void timerCallback (int timerId) override;

private:
    /** The drawing area over the grid: the curves or bars, and the cursor readout's source. */
    class InnerSpectrumView : public juce::Component
    {
    public:
        explicit InnerSpectrumView (VRealtimeSpectrumView& v) : owner (v) {}
        void paint (juce::Graphics& g) override { owner.paintSpectrum (g); }
        void mouseMove (const juce::MouseEvent& e) override { owner.cursorMoved (e.x, e.y); }

    private:
        VRealtimeSpectrumView& owner;
    };

    struct Channel
    {
        std::vector<double> current, displayed, peak;
        double pitch = 0.0;
        double cursorLevel = 0.0;
        juce::Colour colour;
    };

    void comboBoxChanged (juce::ComboBox*) override;
    void createChannelArrays();
    void followProcessor();
    double nyquist() const;
    double binPosition (double frequency) const;
    static double valueAt (const std::vector<double>& values, double bin);
    /** A bar's level at a fractional bin from the channels' arrays, averaged as amplitudes. */
    double barLevel (double bin, bool peaks) const;
    void paintSpectrum (juce::Graphics&);
    void cursorMoved (int x, int y);
    void drawGridImage();

    VSpectrum& processor;
    int fftSize = VSpectrum::defaultFftSize, numBins = VSpectrum::defaultFftSize / 2, numChannels = 0;
    std::vector<Channel> channels;
    double riseCoefficient = 0.0, fallCoefficient = 0.0, peakCoefficient = 0.0;
    const juce::Rectangle<int> area { 20, 20, 630, 250 };
    int zeroOffset = 0;
    double sampleRate = 44100.0;
    int cursorX = 0, cursorY = 0;
    float cursorFrequency = 0.0f;
    bool cursorValid = false;
    juce::Random random;
    juce::Image gridImage;

    VLabel graphTypeLabel, fftLengthLabel, estimateLabel, cursorLabel;
    VParamComboBox graphTypeBox, fftLengthBox;
    InnerSpectrumView inner { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VRealtimeSpectrumView)
};
