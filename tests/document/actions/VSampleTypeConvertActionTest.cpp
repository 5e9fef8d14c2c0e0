#include "EditTestHelpers.h"

#include "document/actions/VSampleTypeConvertAction.h"
#include "document/settings/VSettings.h"
#include "document/conversion/VSincRateConverter.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

/** A document loaded from a WAV file written with the given content, and that content as decoded. */
struct Document : LoadedDocument
{
    Document (int channels, int frames, int bits, double rate, const std::function<float (int, int)>& value)
        : LoadedDocument (channels, rate, frames, value, bits),
          original (decodeWav (wavFile))
    {
    }

    VSampleTypeConvertAction* convert (double rate, int channels, int bits, int quality, int dither,
                                       std::uint64_t seed = 1)
    {
        auto* action = new VSampleTypeConvertAction (file.get(), rate, channels, bits, quality, dither);
        action->setDitherSeed (seed);
        apply (action, 60000);
        return action;
    }

    juce::AudioBuffer<float> original;
};

// 441000 frames at 44100 Hz make exactly 480000 at 48000 Hz; the channels keep their places and
// each holds its own tone at the new rate. Undo brings back the original bit for bit.
TEST (VSampleTypeConvertAction, RateChangeKeepsChannelsGivesTheExactLengthAndUndoes)
{
    const int frames = 441000;
    Document doc (2, frames, 24, 44100.0, [] (int c, int i) {
        return c == 0 ? (float) (0.5 * std::sin (twoPi * 1000.0 * i / 44100.0)) : (float) (-0.25 * std::sin (twoPi * 3000.0 * i / 44100.0));
    });
    auto& file = *doc.file;
    ASSERT_EQ (file.getStatus(), statusReady);
    const auto before = readAll (file);
    const auto formatBefore = file.getInfo();

    auto* action = doc.convert (48000.0, 2, 24, 3, 0);
    EXPECT_TRUE (action->isWholeFile());
    EXPECT_EQ (action->getType(), actionProcess);
    ASSERT_EQ (file.getHistoryIndex(), 1);

    EXPECT_EQ (file.getLength(), 480000);
    EXPECT_EQ (file.getSampleRate(), 48000);
    EXPECT_EQ (file.getNumChannels(), 2);
    EXPECT_EQ (file.getInfo().bitsPerSample, 24);
    // No per-channel files are left in the cache folder.
    ASSERT_EQ (action->getOutputCache().getSampleFile().getParentDirectory(), VSettings::getCacheFolder());
    EXPECT_EQ (VSettings::getCacheFolder().findChildFiles (juce::File::findFiles, false, "*-Temp-Channel-*").size(), 0);
    EXPECT_EQ (action->getOutputCache().getNumChannels(), 2);

    const auto after = readAll (file);
    double worst = 0.0;
    for (int i = 1000; i < 479000; ++i)
    {
        worst = std::max (worst, std::abs (after.getSample (0, i) - 0.5 * std::sin (twoPi * 1000.0 * i / 48000.0)));
        worst = std::max (worst, std::abs (after.getSample (1, i) + 0.25 * std::sin (twoPi * 3000.0 * i / 48000.0)));
    }
    EXPECT_LT (worst, 1e-6); // the 24-bit source itself is only that exact

    ASSERT_TRUE (file.undo());
    waitForActions (file);
    EXPECT_EQ (file.getInfo(), formatBefore);
    EXPECT_TRUE (sameSamples (readAll (file), before));

    ASSERT_TRUE (file.redo());
    waitForActions (file);
    EXPECT_EQ (file.getLength(), 480000);
}

struct MappingCase
{
    int sourceChannels;
    int targetChannels;
    std::vector<std::vector<float>> weights; // target channel d = sum of weights[d][s] x source s
};

// The case in the test's name ("2to1"): gtest would print the bytes, pointers included.
void PrintTo (const MappingCase& c, std::ostream* os)
{
    *os << c.sourceChannels << "to" << c.targetChannels;
}

class ConversionMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P (ConversionMapping, MapsChannelsAtTheSameRate)
{
    const auto& param = GetParam();
    Document doc (param.sourceChannels, 3000, 32, 8000.0,
                  [] (int c, int i) { return (float) ((i * 7 + c * 50) % 101 - 50) / 64.0f; });
    doc.convert (8000.0, param.targetChannels, 32, 3, 0);

    auto& file = *doc.file;
    ASSERT_EQ (file.getNumChannels(), param.targetChannels);
    const auto result = readAll (file);
    ASSERT_EQ (result.getNumSamples(), 3000);
    for (int d = 0; d < param.targetChannels; ++d)
        for (int i = 0; i < 3000; ++i)
        {
            float expected = 0.0f;
            for (int s = 0; s < param.sourceChannels; ++s)
                expected += param.weights[(size_t) d][(size_t) s] * doc.original.getSample (s, i);
            ASSERT_FLOAT_EQ (result.getSample (d, i), expected) << "channel " << d << " frame " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (Layouts, ConversionMapping,
    ::testing::Values (MappingCase { 2, 1, { { 0.5f, 0.5f } } },
                       MappingCase { 1, 2, { { 1.0f }, { 1.0f } } },
                       MappingCase { 4, 2, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 } } },
                       MappingCase { 2, 3, { { 1, 0 }, { 0, 1 }, { 0, 0 } } }));

// Samples beyond full scale are clipped, with and without a rate change.
TEST (VSampleTypeConvertAction, ClipsBeyondFullScale)
{
    for (double targetRate : { 8000.0, 16000.0 })
    {
        Document doc (1, 4000, 32, 8000.0, [] (int, int i) { return i < 2000 ? 1.5f : -2.0f; });
        doc.convert (targetRate, 1, 32, 3, 0);
        const auto result = readAll (*doc.file);
        const int half = result.getNumSamples() / 2;
        EXPECT_EQ (result.getSample (0, half / 2), 1.0f) << targetRate;
        EXPECT_EQ (result.getSample (0, half + half / 2), -1.0f) << targetRate;
        EXPECT_LE (result.findMinMax (0, 0, result.getNumSamples()).getEnd(), 1.0f);
        EXPECT_GE (result.findMinMax (0, 0, result.getNumSamples()).getStart(), -1.0f);
    }
}

// Longer than one mixing block and than what a channel job may run ahead: stereo 8 kHz to mono
// 16 kHz is, frame for frame, the mean of the two channels each converted on its own.
TEST (VSampleTypeConvertAction, MixDownOverManyBlocksIsTheMeanOfTheConvertedChannels)
{
    const int frames = 600123;
    Document doc (2, frames, 32, 8000.0, [] (int c, int i) { return (float) (0.4 * std::sin (0.001 * (c + 1) * i)); });
    doc.convert (16000.0, 1, 32, 3, 0);
    const auto result = readAll (*doc.file);
    const auto length = VSincRateConverter::getConvertedLength (frames, 8000.0, 16000.0);
    ASSERT_EQ ((juce::int64) result.getNumSamples(), length);

    std::vector<std::vector<float>> converted (2);
    for (int c = 0; c < 2; ++c)
    {
        VSincRateConverter converter (8000.0, 16000.0, 3, frames);
        auto& out = converted[(size_t) c];
        out.resize ((size_t) length + 4);
        int produced = 0;
        const int consumed = converter.process (doc.original.getReadPointer (c), frames, out.data(), (int) out.size(), produced);
        ASSERT_EQ (consumed, frames);
        juce::AudioBuffer<float> tail (1, 0);
        converter.flush (tail, length - produced);
        std::copy (tail.getReadPointer (0), tail.getReadPointer (0) + tail.getNumSamples(), out.begin() + produced);
    }
    for (int i = 0; i < (int) length; ++i)
    {
        float expected = 0.0f;
        expected += converted[0][(size_t) i] * 0.5f;
        expected += converted[1][(size_t) i] * 0.5f;
        ASSERT_EQ (result.getSample (0, i), expected) << i;
    }
}

// A stop while the channel jobs are busy (and wait on the mixing) ends the conversion at once and
// leaves the document as it was.
TEST (VSampleTypeConvertAction, StopEndsTheRunningJobsAndKeepsTheDocument)
{
    Document doc (2, 8000 * 600, 16, 8000.0, [] (int c, int i) { return (float) (0.3 * std::sin (0.01 * i + c)); });
    const auto before = readAll (*doc.file);
    doc.file->addAction (std::unique_ptr<VAction> (new VSampleTypeConvertAction (doc.file.get(), 192000.0, 2, 16, 3, 0)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return doc.file->getStatus() == statusBusy; }));
    juce::Thread::sleep (200);
    doc.file->cancelAllActions();
    ASSERT_TRUE (waitForActions (*doc.file, 10000));
    EXPECT_EQ (doc.file->getSampleRate(), 8000);
    EXPECT_TRUE (sameSamples (readAll (*doc.file), before));
}

struct DitherCase
{
    int targetBits;
    int dither;
    double largestNoise; // 0: no dither stage
};

void PrintTo (const DitherCase& c, std::ostream* os)
{
    *os << c.targetBits << "bit-dither" << c.dither;
}

class ConversionDither : public ::testing::TestWithParam<DitherCase> {};

// Dither runs only when the depth goes down, scaled to one step of the target depth.
TEST_P (ConversionDither, AddsNoiseOfTheTargetDepthOnlyWhenTheDepthGoesDown)
{
    const auto param = GetParam();
    Document doc (2, 8000, 24, 8000.0, [] (int c, int i) { return (float) (0.3 * std::sin (0.01 * i + c)); });
    auto* action = doc.convert (8000.0, 2, param.targetBits, 3, param.dither);
    EXPECT_EQ (action->willDither(), param.largestNoise > 0.0);
    EXPECT_EQ (doc.file->getInfo().bitsPerSample, param.targetBits);

    const auto result = readAll (*doc.file);
    if (param.largestNoise == 0.0)
    {
        EXPECT_TRUE (sameSamples (result, doc.original));
        return;
    }

    double largest = 0.0, sumSquares = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8000; ++i)
        {
            const double d = result.getSample (c, i) - doc.original.getSample (c, i);
            largest = std::max (largest, std::abs (d));
            sumSquares += d * d;
        }
    EXPECT_LE (largest, param.largestNoise * 1.0001);
    // The noise fills a good part of its range: it is scaled to the target depth, not to 16 bits.
    EXPECT_GT (largest, param.largestNoise * 0.5);
    EXPECT_GT (sumSquares, 0.0);
}

INSTANTIATE_TEST_SUITE_P (Depths, ConversionDither,
    ::testing::Values (DitherCase { 16, 1, 1.0 / 65536 }, DitherCase { 16, 2, 1.0 / 65536 },
                       DitherCase { 8, 2, 1.0 / 256 }, DitherCase { 8, 3, 1.0 / 256 },
                       DitherCase { 16, 0, 0.0 }, DitherCase { 24, 2, 0.0 }, DitherCase { 32, 2, 0.0 }));

TEST (VSampleTypeConvertAction, SameDitherSeedGivesTheSameResult)
{
    auto run = [] (std::uint64_t seed) {
        Document doc (1, 2000, 24, 8000.0, [] (int, int i) { return (float) (0.3 * std::sin (0.02 * i)); });
        doc.convert (8000.0, 1, 16, 3, 2, seed);
        return readAll (*doc.file);
    };
    const auto first = run (99);
    EXPECT_TRUE (sameSamples (run (99), first));
    const auto other = run (100);
    bool differs = false;
    for (int i = 0; i < 2000 && ! differs; ++i)
        differs = other.getSample (0, i) != first.getSample (0, i);
    EXPECT_TRUE (differs);
}
} // namespace

// The document's own entry point queues one undoable conversion.
TEST (VSampleTypeConvertAction, DocumentConvertsThroughItsOwnCall)
{
    Document doc (2, 4410, 16, 44100.0, [] (int c, int i) { return (float) (0.25 * std::sin (0.02 * i + c)); });
    auto& file = *doc.file;
    doc.file->convertSampleType (48000.0, 1, 16, conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (file, 60000));
    EXPECT_EQ (file.getHistoryIndex(), 1);
    EXPECT_EQ (file.getSampleRate(), 48000);
    EXPECT_EQ (file.getNumChannels(), 1);
    EXPECT_EQ (file.getLength(), 4800);
    ASSERT_TRUE (file.undo());
    EXPECT_EQ (file.getSampleRate(), 44100);
}

// Positions keep their time across a change of rate, the conversion's undo and its redo.
TEST (VSampleTypeConvertAction, PlayHeadAndSelectionKeepTheirTimeAcrossTheRate)
{
    Document doc (1, 96000, 16, 48000.0, [] (int, int i) { return (float) (0.25 * std::sin (0.02 * i)); });
    auto& file = *doc.file;
    file.setSelection ({ 24000, 72000 });
    file.setPlayHead (96000 - 4800, false);

    struct Step { const char* name; std::function<bool()> run; int rate; juce::int64 playHead; juce::Range<juce::int64> selection; };
    const Step steps[] = {
        { "converted", [&] { file.convertSampleType (44100.0, 1, 16, conversionQualityHigh, ditherOff); return waitForActions (file, 60000); },
          44100, 88200 - 4410, { 22050, 66150 } },
        { "undone", [&] { return file.undo(); }, 48000, 96000 - 4800, { 24000, 72000 } },
        { "redone", [&] { return file.redo(); }, 44100, 88200 - 4410, { 22050, 66150 } },
    };
    for (const auto& step : steps)
    {
        ASSERT_TRUE (step.run()) << step.name;
        EXPECT_EQ (file.getSampleRate(), step.rate) << step.name;
        EXPECT_EQ (file.getPlayHead(), step.playHead) << step.name;
        EXPECT_EQ (file.getSelection(), step.selection) << step.name;
    }
}

// A pair of rates the converter cannot handle fails with a message; the document stays as it was.
TEST (VSampleTypeConvertAction, UnusableTargetFailsWithAMessageAndKeepsTheDocument)
{
    struct Case { double rate; int channels; };
    const Case cases[] = { { 0.0, 2 }, { -8000.0, 2 }, { 1.0e7, 2 }, { std::nan (""), 2 }, { 48000.0, 0 }, { 48000.0, 33 } };
    Document doc (2, 4410, 16, 44100.0, [] (int c, int i) { return (float) (0.25 * std::sin (0.02 * i + c)); });
    MessageRecorder messages;
    for (const auto& c : cases)
    {
        const int shownBefore = messages.count();
        doc.file->addAction (std::unique_ptr<VAction> (new VSampleTypeConvertAction (doc.file.get(), c.rate, c.channels, 16, 3, 0)));
        ASSERT_TRUE (waitForActions (*doc.file, 60000)) << c.rate;
        pumpMessagesUntil ([&] { return messages.count() > shownBefore; }, 2000);
        EXPECT_EQ (messages.count(), shownBefore + 1) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_EQ (doc.file->getHistoryIndex(), 0);
        EXPECT_EQ (doc.file->getSampleRate(), 44100);
        EXPECT_TRUE (sameSamples (readAll (*doc.file), doc.original));
    }
}
