/*
 * Estimates pitch by upsampling the window with a bank of windowed-sinc filters and feeding the
 * result to a YinFFT detector. The bank and the detector are kept between calls and rebuilt when
 * window length, rate or threshold changes.
 */
#include "processors/analysis/PitchEstimator.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// Taps on each side of an interpolated position (a Blackman-windowed sinc).
constexpr int interpolationHalfLength = 24;
// The shortest period to analyse, in upsampled samples.
constexpr double samplesPerShortestPeriod = 8.0;

// The largest length up to n whose only prime factors are 2, 3 and 5: the transforms' fast sizes.
std::uint64_t largestSmoothLength (std::uint64_t n)
{
    // Counts down until dividing out 2, 3 and 5 leaves 1: 14 leaves 7, 13 leaves 13, and 12 is
    // returned. An n of 0 gives 1.
    for (; n > 1; --n)
    {
        auto m = n;
        for (const std::uint64_t p : { 2u, 3u, 5u })
            while (m % p == 0)
                m /= p;
        if (m == 1)
            return n;
    }
    return 1;
}
} // namespace

int PitchEstimator::windowLengthFor (double sampleRate, int minimumLength)
{
    // At 48000 Hz two periods of 45 Hz need 2134 samples, plus 48 for the taps: 2182, rounded up
    // to 4096.
    const int needed = (int) std::ceil (2.0 * sampleRate / lowestPitch) + 2 * interpolationHalfLength;
    return juce::nextPowerOfTwo (juce::jmax (needed, minimumLength));
}

void PitchEstimator::prepare (int numSamples, double sampleRate, double threshold)
{
    if (numSamples == inputLength && sampleRate == preparedRate && threshold == preparedThreshold && detector != nullptr)
        return;
    inputLength = numSamples;
    preparedRate = sampleRate;
    preparedThreshold = threshold;
    // At 48000 Hz this is 8 * 16000 / 48000 = 2.67, rounded up to 3; from 128000 Hz on no
    // upsampling is needed.
    factor = juce::jmax (1, (int) std::ceil (samplesPerShortestPeriod * highestPitch / sampleRate));

    phases.assign ((size_t) factor, std::vector<float> (2 * interpolationHalfLength));
    for (int phase = 0; phase < factor; ++phase)
        for (int j = 0; j < 2 * interpolationHalfLength; ++j)
        {
            // Tap j weighs input sample (position - halfLength + 1 + j) for an output phase/factor
            // of a sample after position.
            const double u = (double) (j - interpolationHalfLength + 1) - (double) phase / factor;
            const double x = juce::MathConstants<double>::pi * u;
            const double sinc = u == 0.0 ? 1.0 : std::sin (x) / x;
            const double w = u / interpolationHalfLength;
            const double blackman = std::abs (w) >= 1.0 ? 0.0
                                  : 0.42 + 0.5 * std::cos (juce::MathConstants<double>::pi * w) + 0.08 * std::cos (2.0 * juce::MathConstants<double>::pi * w);
            phases[(size_t) phase][(size_t) j] = (float) (sinc * blackman);
        }

    // The taps cost 48 samples of the window: 4096 samples at factor 3 leave 4048 * 3 = 12144,
    // shortened to 12000. The detector is told the upsampled rate, here 144000 Hz, so its result
    // is in Hz of the original signal.
    const auto usable = (std::uint64_t) juce::jmax (0, numSamples - 2 * interpolationHalfLength) * (std::uint64_t) factor;
    detector = std::make_unique<YinFFT> (largestSmoothLength (usable), (std::uint64_t) std::llround (sampleRate * factor), threshold);
}

double PitchEstimator::estimate (const std::vector<float>& samples, double sampleRate, double threshold)
{
    if (sampleRate <= 0.0 || (int) samples.size() <= 2 * interpolationHalfLength)
        return 0.0;
    prepare ((int) samples.size(), sampleRate, threshold);

    detector->reset();
    const auto length = detector->getBufferSize();
    for (std::uint64_t k = 0; k < length; ++k)
    {
        // With factor 3, k = 7 gives position 2 + 23 = 25 and phase 1, the value at 25 1/3, from
        // input samples 2 to 49.
        const auto position = (size_t) (k / (std::uint64_t) factor) + interpolationHalfLength - 1;
        const auto& taps = phases[(size_t) (k % (std::uint64_t) factor)];
        const float* x = samples.data() + position - (interpolationHalfLength - 1);
        float sum = 0.0f;
        for (size_t j = 0; j < taps.size(); ++j)
            sum += taps[j] * x[j];
        detector->pushSample (sum);
    }
    return detector->getRefinedPitch();
}
