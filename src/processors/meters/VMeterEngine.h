#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The measuring core of the level meter and the loudness meter. Per channel it finds the sample
    peak and the true peak (4x oversampling with the BS.1770-4 Annex 2 interpolator); for the whole
    signal the BS.1770-4 / EBU R 128 loudness: momentary (400 ms), short-term (3 s), integrated
    (absolute gate -70 LUFS, relative gate -10 LU) and the loudness range (short-term values gated at
    -70 LUFS and -20 LU, 10th to 95th percentile).

    State for up to maximumChannels channels is kept from construction, the gating histograms are
    fixed arrays of 0.1 LU bins and blocks are worked through in place, so processing allocates
    nothing and accepts blocks of any length. The audio thread processes; readers on other threads
    take the published peaks under the engine's lock and the loudness values from atomics.
*/
class VMeterEngine
{
public:
    static constexpr int maximumChannels = 32;
    static constexpr double floorLoudness = -300.0;
    static constexpr double absoluteGate = -70.0;
    static constexpr double histogramFloor = -100.0;   // the lowest bin of the histograms
    static constexpr double histogramTop = 30.0;       // the top bin takes anything louder
    static constexpr int numSubBlocks = 60;            // 3 s of 50 ms sub-blocks
    static constexpr int momentarySubBlocks = 8;       // 400 ms
    static constexpr int subBlocksPerUpdate = 2;       // gating every 100 ms
    static constexpr int firTaps = 12;
    static constexpr int oversampling = 4;

    /** The two K-weighting stages for a sample rate: b0 b1 b2 a1 a2 each (a0 = 1). */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct KWeighting
    {
        Biquad preFilter;
        Biquad highPass;
    };
    static KWeighting designKWeighting (double sampleRate);

    /** The channel weights of BS.1770 for a layout: left, right, centre 1.0; surround, side and
        rear channels 1.41; LFE 0; discrete channels by position (L R C Ls Rs), 1.0 beyond. */
    static double getChannelWeight (const juce::AudioChannelSet& layout, int channel);

    VMeterEngine();

    /** Sample rate and channel count, with discrete channel weights; clears everything. Not on the
        audio thread while it processes. */
    void setup (double sampleRate, int numChannels);
    /** The same with the weights taken from a layout's channel types. */
    void setup (double sampleRate, const juce::AudioChannelSet& layout);

    /** Audio thread: uses another channel count (at most maximumChannels) with discrete weights;
        clears the measurement when the count changes. Allocates nothing. */
    void setNumChannels (int numChannels) noexcept;

    /** Clears every measured value and all filter and gating state. Allocates nothing. */
    void reset() noexcept;

    /** Audio thread: true peaks only. Channels beyond the engine's count are ignored. */
    void processTruePeak (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Audio thread: sample and true peaks and loudness. */
    void processLoudness (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The published peaks (linear), read under the lock; 0 for a channel out of range. */
    double getTruePeak (int channel) const;
    double getSamplePeak (int channel) const;

    double getMomentaryLoudness() const noexcept  { return momentaryLoudness.load (std::memory_order_relaxed); }
    double getShortTermLoudness() const noexcept  { return shortTermLoudness.load (std::memory_order_relaxed); }
    double getIntegratedLoudness() const noexcept { return integratedLoudness.load (std::memory_order_relaxed); }
    double getRangeLow() const noexcept           { return rangeLow.load (std::memory_order_relaxed); }
    double getRangeHigh() const noexcept          { return rangeHigh.load (std::memory_order_relaxed); }
    /** rangeHigh - rangeLow; 0 until the range has been measured. */
    double getLoudnessRange() const noexcept;

    double getSampleRate() const noexcept   { return sampleRate; }
    int getNumChannels() const noexcept     { return numChannels; }
    int getSubBlockLength() const noexcept  { return subBlockLength; }
    int getPeakWindow() const noexcept      { return peakWindow; }
    int getCurrentSubBlock() const noexcept { return currentSubBlock; }
    int getSamplesInSubBlock() const noexcept { return samplesInSubBlock; }
    double getChannelWeight (int channel) const noexcept;

    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    struct BiquadState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    static constexpr int histogramBottomBin = -1000;
    static constexpr int histogramTopBin = 300;
    static constexpr int numBins = histogramTopBin - histogramBottomBin + 1;

    /** The blocks one gating has admitted: in 0.1 LU bins how many and their summed power, and
        the relative gate from the mean power of all of them. Integrated loudness and loudness
        range each keep one. */
    struct Histogram
    {
        std::array<juce::uint32, numBins> counts;
        std::array<double, numBins> powers;
        int highestBin = -1;   // index of the highest occupied bin, -1 when empty
        double sum = 0.0;      // power of every admitted block
        juce::int64 count = 0;
        double relativeGate = absoluteGate;

        void clear() noexcept;
        void add (double loudness, double power) noexcept;
        /** Admits a block of this power (> 0) when it is above the absolute gate, relativeGateLu
            below the mean then setting the relative gate. Returns the first bin above the relative
            gate, or -1 when no admitted block is above it. */
        int admit (double power, double relativeGateLu) noexcept;
    };

    void configure();
    void updatePeaks (const juce::AudioBuffer<float>& buffer, int channels, bool withSamplePeak) noexcept;
    void publishPeaks (bool withSamplePeak) noexcept;
    void weightSubBlockPart (const juce::AudioBuffer<float>& buffer, int channels, int start, int length) noexcept;
    void finishSubBlock() noexcept;
    void updateGating (double momentaryPower, double shortTermPower) noexcept;
    static int binFor (double loudness) noexcept;

    mutable juce::CriticalSection lock;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int subBlockLength = 2400;
    int peakWindow = 1440;     // input frames; the oversampled window is 4 times as long
    KWeighting kWeighting;
    std::array<double, maximumChannels> channelWeights {};

    std::array<BiquadState, maximumChannels> preState {};
    std::array<BiquadState, maximumChannels> highPassState {};
    std::array<std::array<double, numSubBlocks>, maximumChannels> subBlockEnergy {};
    int currentSubBlock = 0;
    int samplesInSubBlock = 0;
    int subBlocksSeen = 0;     // up to numSubBlocks: how many sub-blocks hold measured audio
    int updateCounter = 1;

    Histogram integratedHistogram;
    Histogram rangeHistogram;

    std::atomic<double> momentaryLoudness { floorLoudness };
    std::atomic<double> shortTermLoudness { floorLoudness };
    std::atomic<double> integratedLoudness { floorLoudness };
    std::atomic<double> rangeLow { floorLoudness };
    std::atomic<double> rangeHigh { floorLoudness };

    // Doubled ring of single-precision inputs: the 12 newest start at firPosition, newest first.
    std::array<std::array<float, 2 * firTaps>, maximumChannels> firHistory {};
    int firPosition = 0;
    std::array<double, maximumChannels> truePeak {}, truePeakHold {};
    std::array<double, maximumChannels> samplePeak {}, samplePeakHold {};
    int peakCount = 0;

    JUCE_DECLARE_NON_COPYABLE (VMeterEngine)
};
