#include "dsp/FixedSampleRateConverter.h"

#include "dsp/Rational.h"
#include "dsp/SincLowPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Orbalune::SignalProcessing::Resample
{
namespace
{
constexpr std::int64_t rationalLimit = 400;
// The exact grid takes fractions with larger terms, so that pairs such as 44100 -> 192000
// (640/147) and 8000 -> 44100 (441/80) are exact too; the filter grows with the larger term.
constexpr std::int64_t exactRationalLimit = 4096;
constexpr int rationalTerms = 40;
constexpr int maximumUpsamplingFactor = 8;
constexpr int fastQualityMaximumFactor = 4;
constexpr std::uint64_t historyChunk = 4096;

// The exact grid's low-pass: pass band up to 15/16 of the lower Nyquist frequency, stop band from
// that Nyquist frequency on, 150 dB down (with a little margin for the single-precision taps).
constexpr double exactPassBandFraction = 15.0 / 16.0;
constexpr double exactAttenuationDb = 156.0;

std::uint32_t nextPowerOfTwo (std::uint64_t n)
{
    std::uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return (std::uint32_t) p;
}
} // namespace

template <typename T, typename Traits>
FixedSampleRateConverter<T, Traits>::FixedSampleRateConverter (float ratio, int qualityType, int manualBlockSize,
                                                               int signalLength, float attenuation, float transitionWidth)
    : Base (1, 1, 1, 1), outputQueue (outputQueueCapacity), upsampled (1024)
{
    bypass = (ratio == 1.0f);
    if (bypass)
        return;

    if (qualityType >= 3)
    {
        const auto r = approximateRational ((double) ratio, exactRationalLimit, rationalTerms);
        if (r.numerator > 0 && std::abs (r.toDouble() - (double) ratio) <= 1.2e-7 * (double) ratio)
        {
            if (manualBlockSize == -1 && signalLength == -1)
                throw std::runtime_error ("SRC: you should choose between optimal block size or manually assigned block size");
            buildExactPath (r.numerator, r.denominator);
            return;
        }
    }

    buildInterpolatingPath (ratio, qualityType, manualBlockSize, signalLength, attenuation, transitionWidth);
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::buildInterpolatingPath (float ratio, int qualityType, int manualBlockSize,
                                                                  int signalLength, float attenuation, float transitionWidth)
{
    int L = 1;
    if (qualityType > 0)
    {
        const auto p = (int) approximateRational ((double) ratio, rationalLimit, rationalTerms).numerator;
        L = qualityType == 1 ? 1 : qualityType == 2 ? std::min (p, fastQualityMaximumFactor) : p;
    }
    upsamplingFactor = std::max (1, std::min (L, maximumUpsamplingFactor));
    L = upsamplingFactor;

    upsampledStep = (float) L / ratio;
    integerStep = (upsampledStep == (float) (int) upsampledStep);

    const float cutoff = std::min ((float) (1.0 / (double) upsampledStep), (float) (1.0 / L)) - 2.0f * transitionWidth;
    auto taps = designSincLowPass (attenuation, transitionWidth, cutoff);
    numTaps = (int) taps.size();
    filterDelay = (numTaps - 1) / 2;

    if (manualBlockSize == -1 && signalLength == -1)
        throw std::runtime_error ("SRC: you should choose between optimal block size or manually assigned block size");

    // Inserting L - 1 zeros per input sample loses a factor L of gain; c L restores it.
    const auto gain = (float) ((double) cutoff * (double) L);
    for (auto& tap : taps)
        tap *= gain;

    const int P = numTaps / L + 1;
    std::vector<std::vector<T>> branches ((size_t) L, std::vector<T> ((size_t) P, T (0)));
    for (int k = 0; k < L; ++k)
        for (int i = k, j = 0; i < numTaps; i += L, ++j)
            branches[(size_t) k][(size_t) j] = taps[(size_t) i];

    const int B = manualBlockSize != -1 ? manualBlockSize : findOptimalBlockSize (P, signalLength);
    polyphase = Convolutor::ConvolutorPolyphase<T, Traits> (B, branches);

    upsampled.resize (nextPowerOfTwo ((std::uint64_t) (int) (upsampledStep * 4096.0f + 512.0f)));
    interpolator = std::make_unique<LagrangeInterpolator<CircularBuffer<T>, T, -2, 2>> (upsampled);
    fraction = 0.0f;
    // The block convolver answers an input B - 1 samples later, the filter D upsampled samples
    // later: the first output falls on upsampled sample (B - 1) L + D, input time 0.
    available = L - B * L - filterDelay;
    upsampled.moveWriteIndex (available);
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::buildExactPath (std::int64_t p, std::int64_t q)
{
    exactPhases = (int) p;
    exactStep = (int) q;
    upsamplingFactor = (int) p;
    upsampledStep = (float) q;
    integerStep = true;

    const double m = (double) std::max (p, q);
    const auto prototype = designKaiserLowPass (exactAttenuationDb, exactPassBandFraction / m, 1.0 / m);
    numTaps = (int) prototype.size();
    filterDelay = (numTaps - 1) / 2;

    // Unity gain through the zero-stuffed upsampling: the taps sum to p.
    double sum = 0.0;
    for (double tap : prototype)
        sum += tap;
    const double gain = (double) p / sum;

    // Each phase is padded in front (its oldest end) to a length the dot product takes; the
    // padding taps are zeros and add nothing.
    phaseLength = (numTaps + exactPhases - 1) / exactPhases;
    const int step = PhaseDotProduct::lengthStep;
    paddedLength = (phaseLength + step - 1) / step * step;
    const int padding = paddedLength - phaseLength;
    // Phases are a whole number of 64-byte lines long; aligned, no tap load straddles two lines.
    constexpr size_t lineValues = 64 / sizeof (T);
    phaseTaps.assign ((size_t) exactPhases * (size_t) paddedLength + lineValues, T (0));
    const auto address = reinterpret_cast<std::uintptr_t> (phaseTaps.data());
    firstTap = (lineValues - (size_t) (address % 64) / sizeof (T)) % lineValues;
    for (int phase = 0; phase < exactPhases; ++phase)
        for (int m2 = 0; m2 < phaseLength; ++m2)
        {
            const std::int64_t index = phase + (std::int64_t) (phaseLength - 1 - m2) * exactPhases;
            if (index < numTaps)
                phaseTaps[firstTap + (size_t) phase * (size_t) paddedLength + (size_t) (padding + m2)] = (T) (prototype[(size_t) index] * gain);
        }
    dotProduct = PhaseDotProduct::best();

    history.reserve ((size_t) paddedLength - 1 + historyChunk);
    reset();
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::reset()
{
    Base::reset();
    outputQueue.resize (outputQueueCapacity);
    outputPeak = 0;
    inputPeak = 0;

    if (bypass)
        return;

    if (exactPhases > 0)
    {
        history.assign ((size_t) paddedLength - 1, T (0));
        historyStart = -(std::int64_t) (paddedLength - 1);
        inputCount = 0;
        nextInput = filterDelay / exactPhases;
        nextPhase = filterDelay % exactPhases;
        return;
    }

    // Back to the state after construction, so that a reset converter keeps its alignment.
    polyphase.reset();
    upsampled.resize (upsampled.getCapacity());
    fraction = 0.0f;
    const auto L = upsamplingFactor;
    available = L - (int) polyphase.getBlockSize() * L - filterDelay;
    upsampled.moveWriteIndex (available);
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::emit (T value) noexcept
{
    outputPeak = std::max (outputPeak, std::abs (value));
    outputQueue.push (value);
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::step()
{
    const T x = this->inputs[0].atWrite();

    if (bypass)
    {
        inputPeak = std::max (inputPeak, std::abs (x));
        outputPeak = inputPeak;
        outputQueue.push (x);
        return;
    }

    inputPeak = std::max (inputPeak, std::abs (x));
    if (exactPhases > 0)
        stepExact (x);
    else
        stepInterpolating (x);
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::stepInterpolating (T x)
{
    polyphase.filterSample (x);
    for (int k = 0; k < upsamplingFactor; ++k)
        upsampled.push (polyphase.readOutput ((std::uint64_t) k));
    available += upsamplingFactor;

    while ((float) available >= fraction + 2.0f)
    {
        const T value = integerStep ? upsampled.atRead ((std::int64_t) fraction) : interpolator->interpolateAt (fraction);
        emit (value);
        const int e = (int) (upsampledStep + fraction);
        fraction = (upsampledStep - (float) e) + fraction;
        available -= e;
        upsampled.moveReadIndex (e);
    }
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::appendToHistory (T x)
{
    if (history.size() == history.capacity())
    {
        // Keep the last paddedLength - 1 inputs, the oldest that any coming output reads.
        const auto keep = (size_t) paddedLength - 1;
        const auto drop = history.size() - keep;
        std::copy (history.end() - (std::ptrdiff_t) keep, history.end(), history.begin());
        history.resize (keep);
        historyStart += (std::int64_t) drop;
    }
    history.push_back (x);
    ++inputCount;
}

/** The output due next (call only while nextInput < inputCount), moving on to the one after it. */
template <typename T, typename Traits>
T FixedSampleRateConverter<T, Traits>::nextExactOutput() noexcept
{
    const auto first = (size_t) (nextInput - historyStart) - ((size_t) paddedLength - 1);
    const T value = dotProduct (history.data() + first, phaseTaps.data() + firstTap + (size_t) nextPhase * (size_t) paddedLength, paddedLength);

    nextPhase += exactStep;
    nextInput += nextPhase / exactPhases;
    nextPhase %= exactPhases;
    return value;
}

template <typename T, typename Traits>
void FixedSampleRateConverter<T, Traits>::stepExact (T x)
{
    appendToHistory (x);
    while (nextInput < inputCount)
        emit (nextExactOutput());
}

template <typename T, typename Traits>
int FixedSampleRateConverter<T, Traits>::processExactBlock (const T* input, int count, T* output, int capacity, int& produced)
{
    produced = 0;
    if (exactPhases <= 0)
        return 0;

    // One input brings at most ceil (p / q) outputs.
    const int mostPerInput = (exactPhases + exactStep - 1) / exactStep;
    int taken = 0;
    for (; taken < count && capacity - produced >= mostPerInput; ++taken)
    {
        const T x = input[taken];
        inputPeak = std::max (inputPeak, std::abs (x));
        appendToHistory (x);
        while (nextInput < inputCount)
        {
            const T value = nextExactOutput();
            outputPeak = std::max (outputPeak, std::abs (value));
            output[produced++] = value;
        }
    }
    return taken;
}

template <typename T, typename Traits>
std::int64_t FixedSampleRateConverter<T, Traits>::getTailInputBound() const noexcept
{
    if (bypass)
        return 0;
    if (exactPhases > 0)
        return (filterDelay + exactStep) / exactPhases + 3;
    return filterDelay + polyphase.getHopSize() + (std::int64_t) polyphase.getBlockSize()
         + (std::int64_t) polyphase.getFftSize() - polyphase.getSampleCounter() + 3;
}

template class FixedSampleRateConverter<float>;
} // namespace Orbalune::SignalProcessing::Resample
