#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VAudioFileIO.h"

#include <cmath>
#include <ostream>

using namespace klangorn::test;

namespace
{
enum Mode { constant = 0, variable = 1, average = 2 };

struct RateCase
{
    int channels;
    int sampleRate;
    int mode;
    const char* level;
    int bitRate;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    static const char* const modes[] = { "Constant", "Variable", "Average" };
    *os << (c.channels == 1 ? "Mono" : "Stereo") << c.sampleRate << modes[c.mode] << c.level;
}

// Noise asks an encoder for more than any of its rates; a quiet tone for far less. The noise is
// loud (-15 dBFS RMS) but not so loud that the average mode's lowest setting spends more than the
// rate (stereo at 192 kbit/s holds 211 on noise of -9.5 dBFS, where the constant mode cuts
// packets short).
juce::AudioBuffer<float> material (bool noise, int channels, int sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * sampleRate));
    juce::Random random (channels * 100003 + sampleRate);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, noise ? 0.25f * (random.nextFloat() * 2.0f - 1.0f)
                                          : 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));
    return buffer;
}

bool writeAll (const juce::File& file, const VAudioFileInfo& info, const juce::AudioBuffer<float>& audio)
{
    auto writer = VAudioFileIO::createWriter (file.getFullPathName(), info, {});
    if (writer == nullptr)
        return false;
    for (int p = 0; p < audio.getNumSamples(); p += 4096)
        if (! writer->writeFromAudioSampleBuffer (audio, p, juce::jmin (4096, audio.getNumSamples() - p)))
            return false;
    return true;
}

class VorbisRates : public ::testing::TestWithParam<RateCase>
{
};
} // namespace

// The stream is written in the mode and at the rate chosen, for its channel count and sample
// rate: constant and average state the chosen rate and hold to it, constant also on audio that
// needs far less; variable states the encoder's nominal rate nearest the chosen one.
TEST_P (VorbisRates, WrittenStreamHasTheChosenRate)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto info = VAudioFileInfo::make (codecVorbis, formatOgg, c.sampleRate, c.channels, 32, c.bitRate, c.mode);
    const double seconds = 6.0;

    const auto noisy = temp["noise.ogg"];
    ASSERT_TRUE (writeAll (noisy, info, material (true, c.channels, c.sampleRate, seconds)));
    const auto noise = readVorbisStreamRates (noisy);

    if (c.mode == variable)
    {
        // The quality is continuous, so some quality's nominal rate lies within a step of any
        // offered rate.
        EXPECT_NEAR (noise.nominal, c.bitRate, c.bitRate / 50);
        return;
    }
    EXPECT_EQ (noise.nominal, c.bitRate);
    EXPECT_NEAR (noise.actual, c.bitRate, c.bitRate / 20);

    if (c.mode == constant)
    {
        const auto tonal = temp["tone.ogg"];
        ASSERT_TRUE (writeAll (tonal, info, material (false, c.channels, c.sampleRate, seconds)));
        EXPECT_NEAR (readVorbisStreamRates (tonal).actual, c.bitRate, c.bitRate / 20);
    }
}

namespace
{
std::vector<RateCase> rateCases()
{
    struct Layout { int channels, sampleRate, low, middle, high; };
    const Layout layouts[] = {
        { 1, 22050, 16000, 48000, 80000 },  { 1, 44100, 32000, 96000, 224000 },  { 1, 48000, 32000, 128000, 224000 },
        { 2, 22050, 32000, 96000, 160000 }, { 2, 44100, 48000, 192000, 500000 }, { 2, 48000, 48000, 128000, 320000 },
    };
    std::vector<RateCase> cases;
    for (const auto& l : layouts)
        for (int mode : { constant, average, variable })
        {
            cases.push_back ({ l.channels, l.sampleRate, mode, "Low", l.low });
            cases.push_back ({ l.channels, l.sampleRate, mode, "Middle", l.middle });
            cases.push_back ({ l.channels, l.sampleRate, mode, "High", l.high });
        }
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Layouts, VorbisRates, ::testing::ValuesIn (rateCases()));
