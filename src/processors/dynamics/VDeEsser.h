#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/dynamics/VDeEsserEngine.h"

#include <atomic>
#include <memory>
#include <vector>

/** Reduces sibilance ("DeEsser"): per channel a VDeEsserEngine, wide band (the whole signal is
    reduced) or split band (only the band above "Low_Cutoff"). With look-ahead the signal itself is
    delayed by the look-ahead and the detector hears the undelayed input, so the gain moves before
    the sibilant arrives; the delay is reported as the processor's latency. The side chain is thus
    always the audio just ahead of the frame being processed, in preview and in Apply alike, and
    processing never touches the document. */
class VDeEsser : public VInternalAudioProcessor
{
public:
    enum ParameterIndex
    {
        thresholdIndex = 0,       // "Treshold", dB
        reductionIndex = 1,       // dB; ratio = 10^(value / 20)
        lookAheadIndex = 2,       // ms
        lowCutoffIndex = 3,       // Hz: split frequency and lower edge of the detector band
        highCutoffIndex = 4,      // Hz: upper edge of the detector band
        wideBandIndex = 5,        // the editor's mode switches; they set the mode
        splitBandIndex = 6
    };

    static constexpr double maximumLookAheadMs = 15.0;
    static constexpr double cutoffRateLimit = 0.48;   // times the rate: higher cutoffs are ignored

    VDeEsser();
    ~VDeEsser() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    /** Wide band or split band: writes the two mode parameters, which switch every engine under
        the processor lock. No lock is held while the writes are announced. */
    void setWideBand (bool shouldBeWideBand);
    bool isWideBand() const;

    /** The side-chain level the last processed block left: 10 log10 of the engines' mean detector
        mean square, floored at -50; -300 while that mean is 0. Any thread, without a lock: the
        audio thread publishes it at the end of each block. */
    double getDetectorPowerDb() const;
    /** The gain reduction the last processed block left: the average over the channel engines of
        20 log10 of each engine's gain, each term floored at -100 dB. Any thread, without a lock. */
    double getDetectorLevelDb() const;

    int getLookAheadSamples() const noexcept { return lookAheadSamples; }
    int getNumEngines() const noexcept { return (int) engines.size(); }
    const VDeEsserEngine* getEngine (int channel) const;

private:
    void rebuildEngines();
    void clearDelays() noexcept;
    void updateLookAhead();
    /** Audio thread: publishes the meters' values for the block just processed. */
    void publishDetector() noexcept;

    std::vector<std::unique_ptr<VDeEsserEngine>> engines;
    std::vector<std::vector<float>> delayLines;   // per channel, room for the longest look-ahead
    int delayPosition = 0;
    double thresholdDb = -36.0;
    double reductionDb = 6.0;
    double lookAheadMs = 0.0;
    double lowCutoff = 7000.0;
    double highCutoff = 14000.0;
    bool wideBand = true;
    int lookAheadSamples = 0;
    std::atomic<double> publishedMeanSquare { 0.0 };
    std::atomic<double> publishedGainDb { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDeEsser)
};
