#pragma once

#include "dsp/BlockwiseFilter.h"
#include "dsp/PhaseVocoderSynthesizer.h"
#include "dsp/RealFft.h"
#include "dsp/Rational.h"
#include "dsp/ResamplingLowPass.h"
#include "dsp/RunningQuantile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** The half of a phase vocoder's hop that depends only on the input block. */
struct PhaseVocoderAnalysis
{
    Eigen::VectorXf magnitudes, phases;
    /** Ascending bin numbers. */
    std::vector<std::int32_t> peaks;
};

/** A phase vocoder's analysis of one block: the windowed frame's zero-padded transform in
    zero-phase arrangement, in polar form, and the spectral peaks standing out of a smoothed
    running-median envelope. It holds its own work storage, so each thread needs one. */
class PhaseVocoderAnalyser
{
public:
    PhaseVocoderAnalyser (std::uint64_t blockSize, std::uint64_t padLength, Eigen::VectorXf analysisWindow);

    /** block: blockSize samples, oldest first. Allocates nothing once result has been analysed
        into before. */
    void analyse (const float* block, PhaseVocoderAnalysis& result);

private:
    void findPeaks (PhaseVocoderAnalysis& result);

    Eigen::VectorXf window;
    std::uint64_t blockSize, fftSize, numBins;
    RealFft<float> fft;
    std::vector<float> frame, padded;
    std::vector<std::complex<float>> spectrum;
    Eigen::VectorXf smoothed, medians, envelope, excess;
    RunningQuantile envelopeQuantile;
};

/** Hands a phase vocoder the analyses of its coming hops, computed elsewhere (see
    PhaseVocoder::setAnalysisSource). */
class PhaseVocoderAnalysisSource
{
public:
    virtual ~PhaseVocoderAnalysisSource() = default;
    /** The analysis of the block the vocoder's next hop ends, valid until the next call; null
        when the source has none, and the vocoder analyses that block itself. */
    virtual const PhaseVocoderAnalysis* nextAnalysis() = 0;
};

/** Stretches time (T, output duration / input duration) and shifts pitch (P, output frequency /
    input frequency) of one channel independently. Every hop it analyses the last block with a
    zero-padded real transform, propagates phases with identity phase locking around spectral
    peaks, and synthesises ceil (T P / maxFramesPerHop) frames, each rate-changed by P and
    overlap-added at an exact rational output position.

    Output goes either to a queue (popOutput) or, for T = 1 only, into the filter's own output
    ring (readOutput (0) after each processSample), where it lags the input by blockSize - 1.
    Per-hop work allocates nothing; the queue grows only beyond its initial capacity. */
class PhaseVocoder : public BlockwiseFilter<float>
{
public:
    PhaseVocoder (std::int64_t hopSize, std::uint64_t blockSize, std::uint64_t padLength,
                  Eigen::VectorXf analysisWindow, Eigen::VectorXf synthesisWindow,
                  float timeRatio, float pitchRatio, float frameGrowthLimit);

    /** Keeps phases, rings and the queue; restarts the fractional output position. */
    void setTimeAndPitchRatio (float timeRatio, float pitchRatio);
    float getTimeRatio() const noexcept { return timeRatio; }
    float getPitchRatio() const noexcept { return pitchRatio; }

    void reset() override;
    void processBlock() override;

    std::uint64_t getNumOutputSamples() const noexcept { return queueSize; }
    /** The oldest queued sample; throws std::runtime_error in internal-buffer mode. */
    float popOutput();

    /** Output mode: false for the queue, true for the filter's own output ring (T = 1 only). */
    bool outputToInternalBuffer = false;

    /** Output samples between two synthesised frames, as an exact fraction. */
    Rational getSynthesisHop() const noexcept { return synthesisHop; }
    float getMaxFramesPerHop() const noexcept { return maxFramesPerHop; }
    /** The peaks found in the last analysed frame, ascending bin numbers. */
    const std::vector<std::int32_t>& getPeaks() const noexcept { return previousPeaks; }

    /** Takes each hop's analysis from source while it has one (null: always analyses itself).
        The results are the same as long as the source's analyses are of the same blocks. */
    void setAnalysisSource (PhaseVocoderAnalysisSource* source) noexcept { analysisSource = source; }
    /** Samples to process until the next hop, which analyses the block ending at the last of
        them: 1 ... hopSize. */
    std::int64_t getSamplesToNextHop() const noexcept { return hopSize - sampleCounter; }
    /** The last blockSize - 1 input samples, oldest first: followed by the input to come, they
        hold the blocks of the coming hops. */
    void getRecentInput (float* destination) const noexcept;
    /** An analyser giving the same analyses as this vocoder's own, for another thread. */
    std::unique_ptr<PhaseVocoderAnalyser> createAnalyser() const;

private:
    void synthesizeFrame (const Eigen::VectorXf& magnitudes);
    void pushQueue (float value);
    void flushToInternalBuffer() noexcept;

    Eigen::VectorXf analysisWindow, synthesisWindow, windowProduct;
    PhaseVocoderAnalyser analyser;
    PhaseVocoderAnalysis ownAnalysis;
    PhaseVocoderAnalysisSource* analysisSource = nullptr;
    Internal::PhaseVocoderSynthesizer<float> frameAccumulator, normAccumulator;
    RealFft<float> fft;
    Eigen::VectorXf previousPhases, synthesisPhases;
    bool resetPhasesPending = true;
    std::vector<std::int32_t> previousPeaks;
    ResamplingLowPass frameResampler;
    float timeRatio, pitchRatio;
    float maxFramesPerHop;
    Rational synthesisHop;
    Rational outputPosition;

    // Output queue: a ring that doubles when full.
    std::vector<float> queue;
    std::uint64_t queueHead = 0, queueSize = 0;

    // Work storage of one hop, sized once.
    std::uint64_t fftSize, numBins;
    std::vector<float> frame, synthesised, resampled;
    // The rate-changed window product depends only on the fraction and the pitch ratio.
    std::vector<float> resampledWindow;
    float resampledWindowFraction = -1.0f, resampledWindowPitch = 0.0f;
    std::vector<std::complex<float>> spectrum;
    // Phase advances are kept in double: a float rounding of these large values would repeat in
    // every frame and drift the phases.
    Eigen::VectorXd advance, binFrequencies;
    std::vector<double> rotationBase, rotationStep;
};
} // namespace Orbalune::SignalProcessing
