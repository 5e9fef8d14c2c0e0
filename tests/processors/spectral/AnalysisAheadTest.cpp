/*
 * Compares a phase vocoder that analyses its input as it goes with one whose analyses are run
 * ahead by AnalysisAhead, and demands identical bits. Both runs feed the same generated signal, in
 * the same chunks, to one vocoder per channel, with the channels in parallel. For each chunk the
 * order is retune, begin, feed every sample while draining the output, then end. The results are
 * collected per channel and compared afterwards on the test's own thread.
 */
#include "processors/core/ChannelThreads.h"
#include "processors/spectral/AnalysisAhead.h"
#include "processors/spectral/ChannelVocoders.h"
#include "processors/spectral/VPhaseVocoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using Orbalune::SignalProcessing::PhaseVocoder;

namespace
{
/** A chord gliding upwards plus noise, different on every channel. */
std::vector<float> makeSignal (int channel, int frames)
{
    // Seeding by channel gives each channel its own noise, yet the same noise in the sequential
    // run and the one ahead.
    std::mt19937 generator ((unsigned) channel + 7);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    std::vector<float> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        const double f = 220.0 * (1.0 + channel * 0.25) * (1.0 + 0.5 * t);
        x[(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * f * t) + 0.2 * std::sin (2.0 * M_PI * 2.7 * f * t)) + noise (generator);
    }
    return x;
}

/** Everything the channel's vocoder queues, fed in the given chunks, with (or without) the
    analyses run ahead; the pitch ratio changes before every chunk when retuned. */
std::vector<std::vector<float>> runVocoders (int numChannels, float timeRatio, float pitchRatio, bool retuned,
                                             const std::vector<int>& chunks, bool ahead)
{
    auto vocoders = ChannelVocoders::create (numChannels, VPhaseVocoder::hopSize, VPhaseVocoder::blockSize,
                                             VPhaseVocoder::padLength, false);
    std::vector<std::unique_ptr<AnalysisAhead>> analyses;
    std::vector<std::vector<float>> outputs ((size_t) numChannels);
    int total = 0;
    for (const int n : chunks)
        total += n;

    // Each channel touches its own vocoder, analysis and output vector, all sized beforehand, so
    // the threads need no lock.
    runChannelsInParallel (numChannels, [&] (int c)
    {
        auto& vocoder = *vocoders[(size_t) c];
        vocoder.setTimeAndPitchRatio (timeRatio, pitchRatio);
        AnalysisAhead analysis (3);
        const auto input = makeSignal (c, total);
        int start = 0, chunkIndex = 0;
        for (const int n : chunks)
        {
            // The retuning comes between the end of one chunk's analyses and the begin of the
            // next. The factor cycles through 1.00, 1.03, 1.06, 1.09 and 1.12, so a ratio of 1.2
            // goes to 1.236 on the second chunk.
            if (retuned)
                vocoder.setTimeAndPitchRatio (timeRatio, pitchRatio * (1.0f + 0.03f * (float) (chunkIndex++ % 5)));
            // begin sees the very samples the loop below writes, before the first of them is
            // written; input outlives the matching end.
            if (ahead)
                analysis.begin (vocoder, input.data() + start, n);
            for (int i = start; i < start + n; ++i)
            {
                vocoder.writeInput (0, input[(size_t) i]);
                vocoder.processSample();
                while (vocoder.getNumOutputSamples() > 0)
                    outputs[(size_t) c].push_back (vocoder.popOutput());
            }
            if (ahead)
                analysis.end();
            start += n;
        }
    });
    return outputs;
}
} // namespace

TEST (AnalysisAhead, VocoderOutputIsBitForBitTheSequentialOne)
{
    // Chunks of every phase against the hop, shorter and far longer than a block; the pitch
    // retuned between chunks as Pitch Correction does.
    const std::vector<int> chunks { 48000, 1, 511, 4095, 37, 144000, 513, 20000 };
    struct Case { float timeRatio, pitchRatio; bool retuned; };
    const Case cases[] = { { 0.5f, 1.0f, false }, { 1.0f, 1.0f, false }, { 2.0f, 1.0f, false },
                           { 1.0f, 1.5f, false }, { 1.0f, 1.2f, true } };
    for (const auto& c : cases)
    {
        for (const int numChannels : { 1, 2 })
        {
            SCOPED_TRACE ("T " + std::to_string (c.timeRatio) + " P " + std::to_string (c.pitchRatio)
                          + (c.retuned ? " retuned" : "") + ", channels " + std::to_string (numChannels));
            const auto expected = runVocoders (numChannels, c.timeRatio, c.pitchRatio, c.retuned, chunks, false);
            const auto actual = runVocoders (numChannels, c.timeRatio, c.pitchRatio, c.retuned, chunks, true);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto& e = expected[(size_t) ch];
                const auto& a = actual[(size_t) ch];
                // Guards against two nearly empty outputs passing as equal. The chunks add up to
                // 217157 frames, so even at time ratio 0.5 about 108500 are due.
                ASSERT_GT (e.size(), 100000u);
                ASSERT_EQ (a.size(), e.size()) << "channel " << ch;
                size_t firstDifference = 0;
                // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 for the same.
                while (firstDifference < e.size() && std::memcmp (&a[firstDifference], &e[firstDifference], sizeof (float)) == 0)
                    ++firstDifference;
                EXPECT_EQ (firstDifference, e.size()) << "channel " << ch << " differs from frame " << firstDifference;
            }
        }
    }
}
