#include "KlangornTestSupport.h"

#include "document/conversion/VSincRateConverter.h"
#include "dsp/RealFft.h"

#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

/** Runs a whole signal through a converter the way the conversion action does (blocks in, a
    bounded output block, the tail by flush up to the expected length). */
std::vector<float> convertSignal (const std::vector<float>& input, double sourceRate, double targetRate, int quality)
{
    constexpr int outputBlock = 4096;
    const auto length = (juce::int64) input.size();
    const auto expected = VSincRateConverter::getConvertedLength (length, sourceRate, targetRate);
    VSincRateConverter converter (sourceRate, targetRate, quality, length);

    std::vector<float> output;
    std::vector<float> block (outputBlock);
    const int inputBlock = (int) (sourceRate / targetRate * outputBlock * 2);
    juce::int64 position = 0;
    while (position < length)
    {
        int produced = 0;
        const int count = (int) std::min<juce::int64> (inputBlock, length - position);
        position += converter.process (input.data() + position, count, block.data(), outputBlock, produced);
        output.insert (output.end(), block.begin(), block.begin() + produced);
    }

    juce::AudioBuffer<float> tail (1, 0);
    converter.flush (tail, expected - (juce::int64) output.size());
    output.insert (output.end(), tail.getReadPointer (0), tail.getReadPointer (0) + tail.getNumSamples());
    return output;
}

std::vector<float> sine (double frequency, double rate, int length, double amplitude)
{
    std::vector<float> signal ((size_t) length);
    for (int i = 0; i < length; ++i)
        signal[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * i / rate));
    return signal;
}

TEST (VSincRateConverter, ConvertedLengthIsTheExactCeiling)
{
    struct Case { juce::int64 length; double source, target; juce::int64 expected; };
    const Case cases[] = {
        { 441000, 44100, 48000, 480000 },   // a single-precision ratio made this 480001
        { 480000, 48000, 44100, 441000 },
        { 100001, 44100, 48000, 108845 },   // 108844.625
        { 12345, 48000, 96000, 24690 },
        { 96001, 96000, 44100, 44101 },     // 44100.46
        { 96000, 96000, 44100, 44100 },
        { 1234, 8000, 192000, 29616 },
        { 24001, 192000, 8000, 1001 },
        { 24000, 192000, 8000, 1000 },
        { 0, 44100, 48000, 0 },
        { 26460000000LL, 44100, 48000, 28800000000LL }, // 10 000 minutes: no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ (VSincRateConverter::getConvertedLength (c.length, c.source, c.target), c.expected)
            << c.length << " " << c.source << " -> " << c.target;
}

struct ConversionCase
{
    double source, target;
};

// The rates in the test's name ("44100to48000"), where gtest would print the bytes.
void PrintTo (const ConversionCase& c, std::ostream* os)
{
    *os << (int) c.source << "to" << (int) c.target;
}

class RateConversion : public ::testing::TestWithParam<std::tuple<ConversionCase, int>> {};

// Every rate pair at every quality: exactly the expected number of frames, and a tone comes out at
// the same time and level it went in (so the delay is compensated to the sample).
TEST_P (RateConversion, GivesTheExactLengthAndAnAlignedTone)
{
    const auto [rates, quality] = GetParam();
    const int length = (int) (rates.source * 0.75) + 7;
    const double frequency = std::min (rates.source, rates.target) / 160.0;
    const double amplitude = 0.9;
    const auto output = convertSignal (sine (frequency, rates.source, length, amplitude), rates.source, rates.target, quality);

    ASSERT_EQ ((juce::int64) output.size(), VSincRateConverter::getConvertedLength (length, rates.source, rates.target));

    double worst = 0.0;
    const int n = (int) output.size();
    for (int i = n / 4; i < 3 * n / 4; ++i)
        worst = std::max (worst, std::abs (output[(size_t) i] - amplitude * std::sin (twoPi * frequency * i / rates.target)));
    // Quality 3 is exact up to single-precision rounding; 1 and 2 interpolate the upsampled signal.
    const double allowedDb = quality == 3 ? -120.0 : -60.0;
    EXPECT_LT (20.0 * std::log10 (worst), allowedDb);
}

INSTANTIATE_TEST_SUITE_P (Rates, RateConversion,
    ::testing::Combine (::testing::Values (ConversionCase { 44100, 48000 }, ConversionCase { 48000, 44100 },
                                           ConversionCase { 48000, 96000 }, ConversionCase { 96000, 44100 },
                                           ConversionCase { 8000, 192000 }, ConversionCase { 192000, 8000 },
                                           ConversionCase { 44100, 192000 }, ConversionCase { 8000, 44100 },
                                           ConversionCase { 44100, 8000 }, ConversionCase { 11025, 192000 }),
                        ::testing::Values (1, 2, 3)));

// A 20 Hz to 20 kHz sweep at full scale, 44.1 to 48 kHz at quality 3: in short-time spectra every
// component away from the sweep's own frequencies (aliases, images, distortion) stays at or below
// -140 dB relative to full scale.
TEST (VSincRateConverter, SweepAliasesAndImagesStayBelowMinus140Db)
{
    constexpr double sourceRate = 44100.0, targetRate = 48000.0;
    constexpr double seconds = 4.0, startFrequency = 20.0, endFrequency = 20000.0;
    const int length = (int) (sourceRate * seconds);
    const double slope = (endFrequency - startFrequency) / seconds;

    std::vector<float> sweep ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sourceRate;
        sweep[(size_t) i] = (float) std::sin (twoPi * (startFrequency * t + 0.5 * slope * t * t));
    }
    const auto output = convertSignal (sweep, sourceRate, targetRate, 3);

    constexpr int frameSize = 8192, hop = 4096;
    constexpr double beta = 26.0; // Kaiser window: side lobes far below what is measured
    Orbalune::SignalProcessing::RealFft<double> fft (frameSize);
    Eigen::VectorXd window (frameSize), frame (frameSize);
    double windowSum = 0.0;
    auto i0 = [] (double x) { double sum = 1, term = 1; for (int k = 1; k < 200; ++k) { term *= x / (2 * k); sum += term * term; } return sum; };
    for (int i = 0; i < frameSize; ++i)
    {
        const double r = 2.0 * i / (frameSize - 1) - 1.0;
        window[i] = i0 (beta * std::sqrt (1.0 - r * r)) / i0 (beta);
        windowSum += window[i];
    }
    const double fullScale = windowSum / 2.0 / std::sqrt ((double) frameSize);
    const double binWidth = targetRate / frameSize;
    const double guard = 60 * binWidth;

    double worstDb = -400.0, worstFrequency = 0.0;
    int frames = 0;
    for (int start = hop; start + frameSize + hop < (int) output.size(); start += hop)
    {
        for (int i = 0; i < frameSize; ++i)
            frame[i] = output[(size_t) (start + i)] * window[i];
        const auto bins = fft.forward (frame);
        const double low = startFrequency + slope * start / targetRate - guard;
        const double high = startFrequency + slope * (start + frameSize) / targetRate + guard;
        for (int k = 1; k < frameSize / 2; ++k)
        {
            const double f = k * binWidth;
            if (f >= low && f <= high)
                continue;
            const double db = 20.0 * std::log10 (std::abs (bins[k]) / fullScale + 1e-30);
            if (db > worstDb)
                worstDb = db, worstFrequency = f;
        }
        ++frames;
    }
    EXPECT_GT (frames, 40);
    EXPECT_LE (worstDb, -140.0) << "at " << worstFrequency << " Hz";
    std::cout << "worst spurious component " << worstDb << " dBFS at " << worstFrequency << " Hz\n";
}

// Pass-band gain at quality 3 is flat to within a micro-decibel-scale ripple up to 20 kHz.
TEST (VSincRateConverter, PassBandIsFlatTo20Khz)
{
    constexpr double sourceRate = 44100.0, targetRate = 48000.0;
    double lowest = 1e9, highest = -1e9;
    for (double frequency : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 19000.0, 20000.0, 20500.0 })
    {
        const auto output = convertSignal (sine (frequency, sourceRate, 44100, 0.5), sourceRate, targetRate, 3);
        // Least-squares amplitude of the tone over the middle of the output.
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (size_t i = output.size() / 4; i < 3 * output.size() / 4; ++i)
        {
            const double s = std::sin (twoPi * frequency * (double) i / targetRate), c = std::cos (twoPi * frequency * (double) i / targetRate);
            ss += s * s, cc += c * c, sc += s * c, ys += output[i] * s, yc += output[i] * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        const double gainDb = 20.0 * std::log10 (std::sqrt (a * a + b * b) / 0.5);
        lowest = std::min (lowest, gainDb);
        highest = std::max (highest, gainDb);
    }
    std::cout << "pass band gain " << lowest << " ... " << highest << " dB\n";
    EXPECT_LT (std::abs (lowest), 1e-5);
    EXPECT_LT (std::abs (highest), 1e-5);
}

TEST (VSincRateConverter, FullTargetKeepsConvertedSamplesQueued)
{
    VSincRateConverter converter (44100.0, 48000.0, 3, -1);
    const auto input = sine (1000.0, 44100.0, 4000, 0.5);

    // No room at all: returns as soon as a converted sample is waiting, having written nothing.
    float none[1];
    int produced = -1;
    const int consumed = converter.process (input.data(), 4000, none, 0, produced);
    EXPECT_EQ (produced, 0);
    EXPECT_GT (consumed, 0);
    EXPECT_LT (consumed, 4000);

    // The waiting samples come first next time; together nothing is lost or repeated.
    VSincRateConverter reference (44100.0, 48000.0, 3, -1);
    std::vector<float> expected (8000), actual (8000);
    int expectedCount = 0, actualCount = 0;
    reference.process (input.data(), 4000, expected.data(), 8000, expectedCount);
    converter.process (input.data() + consumed, 4000 - consumed, actual.data(), 8000, actualCount);
    ASSERT_EQ (actualCount, expectedCount);
    for (int i = 0; i < actualCount; ++i)
        ASSERT_EQ (actual[(size_t) i], expected[(size_t) i]) << i;

    juce::AudioBuffer<float> tail (2, 100);
    converter.flush (tail, 0);
    EXPECT_EQ (tail.getNumSamples(), 0);
    EXPECT_EQ (tail.getNumChannels(), 2);
    converter.flush (tail, 50);
    ASSERT_EQ (tail.getNumSamples(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (tail.getSample (0, i), tail.getSample (1, i));
}
} // namespace
