#pragma once

#include "dsp/ConvolutorPolyphase.h"
#include "dsp/Filter.h"
#include "dsp/LagrangeInterpolator.h"
#include "dsp/PhaseDotProduct.h"

#include <memory>
#include <vector>

namespace Orbalune::SignalProcessing::Resample
{
/** Converts one channel to another sample rate at a fixed ratio, sample by sample, for offline work.

    Qualities 1 and 2 (and any ratio that is no small fraction) upsample by a small factor L with a
    polyphase windowed-sinc low-pass run as FFT block convolution, then read the upsampled signal at
    the output rate with five-point Lagrange interpolation. That interpolation leaves images of
    about -80 dB near the top of the audio band, so quality 3 computes every output sample exactly
    on the rational grid instead when the ratio is a fraction p/q with p, q <= 4096 (every common
    pair of audio rates): the output sample n is the dot product of the input with phase
    (n q + D) mod p of a long Kaiser-windowed sinc (stop band 150 dB), with no interpolation.

    Driving: write the input into input channel 0, run processSample, then drain outputQueue
    (read index up to write index). Converted samples go only to outputQueue. The output is
    aligned with the input: output n lies at input time n / ratio. */
template <typename T, typename Traits = SignalTraits<T>>
class FixedSampleRateConverter : public Filter<T, Traits>
{
public:
    using Base = Filter<T, Traits>;

    static constexpr std::uint64_t outputQueueCapacity = 4096;

    /** ratio = output rate / input rate (above 0). manualBlockSize or signalLength must be given
        (the other -1): the FFT block size is either fixed or chosen for the signal's length; both
        -1 throws std::runtime_error. attenuation in dB (negative) and transitionWidth (relative to
        the upsampled Nyquist frequency) shape the low-pass of qualities 1 and 2. */
    FixedSampleRateConverter (float ratio, int qualityType, int manualBlockSize, int signalLength,
                              float attenuation, float transitionWidth);
    ~FixedSampleRateConverter() override = default;

    void reset() override;
    void step() override;

    /** On the exact grid (isExactRational), the same as writing each input and running
        processSample, except that the converted samples go to output (room for capacity) instead of
        outputQueue. Takes inputs while the outputs of one more input surely fit; returns the number
        taken (0 on the other paths) and sets produced to the number written. */
    int processExactBlock (const T* input, int count, T* output, int capacity, int& produced);

    /** Input samples of zeros that surely bring every pending output sample into outputQueue. */
    std::int64_t getTailInputBound() const noexcept;

    int getUpsamplingFactor() const noexcept { return upsamplingFactor; }
    float getUpsampledStep() const noexcept { return upsampledStep; }
    bool isIntegerStep() const noexcept { return integerStep; }
    bool isBypassed() const noexcept { return bypass; }
    /** True when quality 3 runs on the exact rational grid. */
    bool isExactRational() const noexcept { return exactPhases > 0; }
    int getFilterDelay() const noexcept { return filterDelay; }
    int getNumTaps() const noexcept { return numTaps; }

    CircularBuffer<T> outputQueue;
    T outputPeak = 0;
    T inputPeak = 0;

private:
    void buildInterpolatingPath (float ratio, int qualityType, int manualBlockSize, int signalLength,
                                 float attenuation, float transitionWidth);
    void buildExactPath (std::int64_t p, std::int64_t q);
    void stepInterpolating (T x);
    void stepExact (T x);
    void appendToHistory (T x);
    T nextExactOutput() noexcept;
    void emit (T value) noexcept;

    int upsamplingFactor = 1;
    float upsampledStep = 1.0f;
    Convolutor::ConvolutorPolyphase<T, Traits> polyphase;
    CircularBuffer<T> upsampled;
    std::unique_ptr<LagrangeInterpolator<CircularBuffer<T>, T, -2, 2>> interpolator;
    float fraction = 0.0f;
    int available = 0;
    int filterDelay = 0;
    int numTaps = 0;
    bool integerStep = false;
    bool bypass = false;

    // Exact rational grid (quality 3): output n is phase (n q + D) mod p at input (n q + D) / p.
    int exactPhases = 0;             // p, 0 when the interpolating path runs
    int exactStep = 0;               // q
    int phaseLength = 0;             // taps per phase
    int paddedLength = 0;            // phaseLength rounded up for the dot product, zeros in front
    std::vector<T> phaseTaps;        // phase after phase, each reversed for a forward dot product
    size_t firstTap = 0;             // index of the first phase's first tap, on a 64-byte boundary
    std::vector<T> history;          // the last paddedLength - 1 inputs and the newest ones
    PhaseDotProduct::Function dotProduct = nullptr;
    std::int64_t historyStart = 0;   // input index of history[0]
    std::int64_t inputCount = 0;
    std::int64_t nextInput = 0;      // input index that the next output needs as its newest sample
    int nextPhase = 0;
};

extern template class FixedSampleRateConverter<float>;
} // namespace Orbalune::SignalProcessing::Resample
