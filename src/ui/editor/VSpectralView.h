#pragma once

#include "ui/editor/VTimeBasedFeatureView.h"

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

class VSpectralRuler;

/** The spectrogram under the waveform: one lane per channel, time in step with the other views,
    frequency from 0 at a lane's bottom to half the sample rate at its top, level as colour. A pass
    on the "VSpectral Thread" computes one FFT per pixel column and channel of the visible range
    and renders an image that paint scales into the view; the frequency ruler beside it zooms and
    pans the frequency axis, which only re-colours the stored spectra. The FFT size is the setting
    "Spectral FftSize", a power of two in 64..16384. */
class VSpectralView : public VTimeBasedFeatureView,
                      private juce::Thread,
                      public juce::ChangeListener,
                      public juce::ChangeBroadcaster
{
public:
    /** Timers of the base's MultiTimer beyond its own two. */
    enum SpectralTimerId : int
    {
        passTimer = 2,       // one shot: starts a pass
        staleCheckTimer = 3  // while visible: a range that moved without a pass
    };

    static constexpr int minimumFftSize = 64;
    static constexpr int maximumFftSize = 16384;
    static constexpr int defaultFftSize = 1024;
    /** Block positions lie fftSize / hopDivisor frames apart. */
    static constexpr int hopDivisor = 64;
    static constexpr int passDelayMs = 180;
    static constexpr int staleCheckIntervalMs = 2000;
    static constexpr float silentLevel = -300.0f;
    static constexpr juce::uint32 emptyBackgroundColour = 0xff232527;
    static constexpr juce::uint32 frameColour = 0xff555555;
    static constexpr juce::uint32 playHeadOutlineColour = 0xfff5df18;

    /** The levels of one block, in dB, bins 0 .. N/2 - 1. Columns showing the same block share it. */
    struct ColumnSpectrum
    {
        juce::int64 position = 0;
        std::shared_ptr<const std::vector<float>> levels;
    };

    explicit VSpectralView (VRangeUpdateManager& manager);
    ~VSpectralView() override;

    //==============================================================================
    /** Doubles (up) or halves the FFT size within 64..16384. */
    void stepFftSize (bool up);
    /** Takes the power of two nearest to n within 64..16384; a pass that is running keeps the
        transform it started with. */
    void setFftSize (int n);
    int getFftSize() const;
    int getHopSize() const;
    /** The power of two nearest to n (the larger on a tie), limited to 64..16384. */
    static int normaliseFftSize (int n);

    /** The colour a level in dB is drawn in: black up to -108 dB, then from violet (hue 310)
        through red to yellow-green (hue 89 at 0 dB). */
    static juce::Colour levelToColour (float levelDb);

    /** The fraction of half the sample rate shown at a lane's bottom and top. */
    juce::Range<double> getFrequencyRange() const;
    /** Re-colours the stored spectra for a new frequency range (fractions of half the rate), now
        when no pass runs, else after it. */
    void frequencyRangeChanged (juce::Range<double> range);
    /** The ruler whose zoom range the passes render with; the composite sets it. */
    void setFrequencyRuler (VSpectralRuler* ruler);

    /** Copies of the last pass's results, for drawing checks. */
    std::vector<ColumnSpectrum> getColumnSpectra (int channel) const;
    juce::Image getSpectrogramImage() const;
    juce::Range<double> getRenderedRange() const;
    /** Passes run since construction (each computed at least one column or found nothing to do). */
    int getNumPassesRun() const noexcept { return passesRun.load(); }
    bool isPassRunning() const { return isThreadRunning(); }

    //==============================================================================
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void audioFileChanged() override;
    void visibleRangeChanged (juce::int64 startFrame, juce::int64 endFrame) override;
    bool keepsPlayHeadCentred() const override { return true; }
    void audioDataChanged() override;
    void setPlayHeadPosition (float x) override;
    void timerCallback (int timerId) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** What one transform size needs; a pass holds the state it started with. */
    struct FftState;

    void run() override;
    void computeSpectrogram();
    void schedulePass();
    void markStale();
    /** Stops a running pass and waits for it (it may be reading the file being replaced). */
    void stopPass();
    /** The channel lanes of an image of the given height; the caller holds the view's lock. */
    std::vector<juce::Range<int>> lanesFor (int height) const;
    /** Colours the spectra into their lanes of the image for a frequency range (lower, upper). */
    static void renderImage (juce::Image& image, const std::vector<std::vector<ColumnSpectrum>>& spectra,
                             const std::vector<juce::Range<int>>& lanes, juce::Range<double> range);

    /** Guards what a pass shares with the message thread (below); taken after the view's lock. */
    mutable juce::CriticalSection resultLock;
    std::shared_ptr<FftState> fftState;
    juce::Point<int> viewSize;                    // what a pass renders for
    int fftSize = 0;
    int hopSize = 0;
    juce::Image spectrogramImage;                
    std::vector<std::vector<ColumnSpectrum>> columnSpectra;  
    juce::Range<double> frequencyRange { 0.0, 1.0 };         // (lower, upper)
    juce::Range<double> renderedFrequencyRange { 0.0, 1.0 };
    juce::Range<double> renderedRange { 1.0, 1.0 };           // (1, 1): stale
    /** Grows whenever results become stale; a pass that saw it change marks its own result stale. */
    juce::uint32 contentGeneration = 0;
    VSpectralRuler* frequencyRuler = nullptr;
    juce::DrawableRectangle* playHeadMarker = nullptr;        // owned by the base
    std::atomic<int> passesRun { 0 };

    JUCE_DECLARE_NON_COPYABLE (VSpectralView)
};
