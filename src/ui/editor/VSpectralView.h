#pragma once

#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/lookandfeel/VPalette.h"

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

class VResponseCurveWorker;
class VSpectralRuler;

/** The spectrogram under the waveform: one lane per channel, time in step with the other views,
    frequency from 0 at a lane's bottom to half the sample rate at its top, level as colour. A pass
    on the "VSpectral Thread" computes one FFT per pixel column and channel of the visible range
    and renders an image that paint scales into the view; the frequency ruler beside it zooms and
    pans the frequency axis, which only re-colours the stored spectra. The FFT size is the setting
    "Spectral FftSize", a power of two within VSpectralFftSizes.

    Message thread only. A pass gets a copy of everything it needs when it starts and hands its
    result back through a change message: the view never waits for a pass, and a pass never
    touches the view's own state. */
class VSpectralView : public VTimeBasedFeatureView,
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

    /** Block positions lie fftSize / hopDivisor frames apart. */
    static constexpr int hopDivisor = 64;
    static constexpr int passDelayMs = 180;
    static constexpr int staleCheckIntervalMs = 2000;
    static constexpr float silentLevel = -300.0f;
    static constexpr juce::uint32 emptyBackgroundColour = VPalette::editorBackground;
    static constexpr juce::uint32 frameColour = VPalette::spectralFrame;
    static constexpr juce::uint32 playHeadOutlineColour = VPalette::playHead;

    /** The levels of one block, in dB, bins 0 .. N/2 - 1. Columns showing the same block share it;
        a column past the end of the audio (while recording) has none. */
    struct ColumnSpectrum
    {
        juce::int64 position = 0;
        std::shared_ptr<const std::vector<float>> levels;
    };

    explicit VSpectralView (VRangeUpdateManager& manager);
    ~VSpectralView() override;

    //==============================================================================
    /** Doubles (up) or halves the FFT size within VSpectralFftSizes. */
    void stepFftSize (bool up);
    /** Takes the power of two nearest to n within VSpectralFftSizes; a pass that is running keeps the
        transform it started with. */
    void setFftSize (int n);
    int getFftSize() const;
    int getHopSize() const;
    /** The power of two nearest to n (the larger on a tie), within VSpectralFftSizes. */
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
    /** Passes started since construction. */
    int getNumPassesRun() const noexcept { return passesRun; }
    /** A pass was started and its result has not arrived yet. */
    bool isPassRunning() const noexcept { return runningPass != 0; }
    /** The picture is current: no pass runs and the last one rendered the visible range with the
        current transform size (a new size, file or audio marks the rendered range stale). */
    bool isPictureCurrent() const;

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
    /** A pass's reads of the document, which end when the document closes. */
    class SourceReader;
    /** What a pass computes from: copies taken on the message thread when it starts. */
    struct PassInput;
    /** What a pass hands back. */
    struct PassResult;

    void schedulePass();
    /** Starts a pass over the visible range unless the stored result already shows it. */
    void startPass();
    /** On the worker: the spectra and the image, or nothing once the pass is cancelled. */
    std::unique_ptr<PassResult> computeSpectrogram (const PassInput& input) const;
    /** Takes the result a finished pass published, if it is the running pass's. */
    void takePassResult();
    void markStale();
    /** Drops the running pass without waiting for it; it stops at its next column. */
    void cancelPass();
    /** The channel lanes of an image of the given height. */
    std::vector<juce::Range<int>> lanesFor (int height) const;
    /** Colours the spectra into their lanes of the image for a frequency range (lower, upper):
        each pixel row in the colour of the strongest of its bins. */
    static void renderImage (juce::Image& image, const std::vector<std::vector<ColumnSpectrum>>& spectra,
                             const std::vector<juce::Range<int>>& lanes, juce::Range<double> range);
    /** The bins each row of a lane shows, top row first, for a frequency range (lower, upper). */
    static std::vector<juce::Range<int>> rowBinSpans (int laneHeight, int bins, juce::Range<double> range);

    std::shared_ptr<FftState> fftState;
    int fftSize = 0;
    int hopSize = 0;
    juce::Image spectrogramImage;
    std::vector<std::vector<ColumnSpectrum>> columnSpectra;
    juce::Range<double> frequencyRange { 0.0, 1.0 };         // (lower, upper)
    juce::Range<double> renderedFrequencyRange { 0.0, 1.0 };
    juce::Range<double> renderedRange { 1.0, 1.0 };           // (1, 1): stale
    /** Grows whenever results become stale; a result computed before a change is marked stale. */
    juce::uint32 contentGeneration = 0;
    VSpectralRuler* frequencyRuler = nullptr;
    juce::DrawableRectangle* playHeadMarker = nullptr;        // owned by the base
    int passesRun = 0;

    /** The pass whose result the view waits for (0: none); the worker reads it to stop a
        cancelled pass early. */
    std::atomic<juce::uint32> wantedPass { 0 };
    juce::uint32 runningPass = 0;
    juce::uint32 lastPassId = 0;
    /** The worker's hand-over, held only to move a result in or out. */
    juce::SpinLock publishLock;
    std::unique_ptr<PassResult> published;
    /** Last member: destroyed first, so a pass never outlives what it reads and publishes to. */
    std::unique_ptr<VResponseCurveWorker> worker;

    JUCE_DECLARE_NON_COPYABLE (VSpectralView)
};
