#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "processors/analysis/PitchEstimator.h"
#include "processors/analysis/PublishedRing.h"
#include "processors/core/VFftProcessor.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VSpectrumFrame.h"
#include "processors/spectral/YinFFT.h"

#include <memory>
#include <vector>

/** The spectrum analyser: audio passes unchanged while each channel feeds a VSpectrumFrame and a
    YinFFT pitch detector. When the play head of its document moves (and when it is prepared on
    the message thread) it analyses the window of the document centred on the play head, so the
    display shows the spectrum and pitch there also while nothing plays. Without a document, or
    once its document has closed, the play-head analysis does nothing.

    Displays read the spectra and estimate the pitch from copies that the audio thread publishes
    under the publish lock, which it only tries: a reader never holds up the audio. Parameter 1
    ("FFTLength_ComboBoxSelectedId": 1 is 1024, 2 is 2048) sets the FFT size. */
class VSpectrum : public VInternalAudioProcessor,
                  public VFftProcessor,
                  private VChangeListener
{
public:
    static constexpr int defaultFftSize = 1024;
    static constexpr double pitchThreshold = 0.15;

    VSpectrum();
    ~VSpectrum() override;

    /** Follows the document's play head from now on. */
    void setAudioFile (VAudioFile* file) override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    /** Parameter 1 sets the FFT size when it names another one. */
    void parameterChanged (int index, double plainValue) override;
    /** setFftSize takes the locks it needs. */
    bool parameterChangesTakeLock() const override { return false; }

    /** The FFT size parameter 1's plain value names (1 is 1024, anything else 2048). */
    static int fftSizeForParameter (float plainValue) noexcept { return plainValue >= 1.5f ? 2048 : 1024; }

    /** Message thread: every spectrum frame to the new size (cleared); the pitch detectors keep
        their size until the next rate or layout change. */
    void setFftSize (int newSize);
    /** A channel's pitch in Hz (signs as YinFFT::getPitch) over the pitch window last published:
        the window around the play head, or once playing the latest played samples. 0 for a
        channel out of range and while the window still joins the play-head window to played
        samples. Estimated on the calling thread (PitchEstimator), outside the audio's locks. */
    double getPitch (int channel);
    /** The channel count of the last processed block, as published. */
    int getNumChannels();
    /** Copies a channel's last published spectrum (getFftSize() values in dB) into destination,
        resized to fit; false for a channel out of range. */
    bool copySpectrum (int channel, std::vector<double>& destination);
    /** The readers' lock: held by a reader, it delays the publishing, never the audio. */
    juce::CriticalSection& getPublishLock() noexcept { return publishLock; }
    /** The pitch detectors' window length. */
    int getPitchBufferSize();
    /** The length of the window getPitch analyses: two periods of the lowest pitch at the rate. */
    int getPitchWindowLength();
    /** A channel's detector, whose ring holds the latest window; for tests, under the lock. */
    const YinFFT* getPitchDetector (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, (int) detectors.size()) ? detectors[(size_t) channel].get() : nullptr;
    }
    /** Reads the window around the document's play head and analyses it at once. */
    void analysePlayHead();

    // VFftProcessor
    const double* getSpectrumData (int channel) override;
    int getFftSize() override;
    int getNumSpectrumChannels() override;
    double getSpectrumSampleRate() override;

private:
    void audioFileClosed() override;
    /** The document's play head moved: the window there is analysed. */
    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;
    void createFrames();
    void createDetectors();
    /** Under the processor lock: the frames' spectra and the pitch windows into the published
        copies when the publish lock is free (blocking when wait is set). */
    void publish (bool wait) noexcept;

    int fftSize = defaultFftSize;
    double detectorRate = 44100.0;
    std::vector<std::unique_ptr<VSpectrumFrame>> frames;
    std::vector<std::unique_ptr<YinFFT>> detectors;
    juce::AudioBuffer<float> window, pitchWindow;
    // Set by the play-head analysis; the next played block starts the window afresh, and until it
    // has filled the window is not one piece of audio.
    bool windowFromPlayHead = false;
    int playedSinceWindow = 0;
    VAudioFile* listenedFile = nullptr;

    juce::CriticalSection publishLock;
    std::vector<std::vector<double>> publishedSpectra;
    std::vector<PublishedRing> pitchWindows;
    int publishedChannelCount = 2;
    double publishedDetectorRate = 44100.0;
    bool publishedWindowWhole = false;

    /** getPitch's own estimator and window, for callers other than the audio thread. */
    juce::CriticalSection estimateLock;
    PitchEstimator estimator;
    std::vector<float> estimateWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSpectrum)
};
