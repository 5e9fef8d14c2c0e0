#pragma once

#include "dsp/BlockwiseFilter.h"
#include "dsp/PhaseVocoderSynthesizer.h"
#include "dsp/RealFft.h"
#include "dsp/Rational.h"
#include "dsp/ResamplingLowPass.h"
#include "dsp/RunningQuantile.h"

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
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

private:
    void findPeaks();
    void synthesizeFrame();
    void pushQueue (float value);
    void flushToInternalBuffer() noexcept;

    Eigen::VectorXf analysisWindow, synthesisWindow, windowProduct;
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
    std::vector<float> frame, padded, synthesised, resampled;
    // The rate-changed window product depends only on the fraction and the pitch ratio.
    std::vector<float> resampledWindow;
    float resampledWindowFraction = -1.0f, resampledWindowPitch = 0.0f;
    std::vector<std::complex<float>> spectrum;
    Eigen::VectorXf magnitudes, phases, smoothed, medians, envelope, excess;
    // Phase advances are kept in double: a float rounding of these large values would repeat in
    // every frame and drift the phases.
    Eigen::VectorXd advance, binFrequencies;
    std::vector<std::int32_t> peaks;
    std::vector<double> rotationBase, rotationStep;
    RunningQuantile envelopeQuantile;
};
} // namespace Orbalune::SignalProcessing
