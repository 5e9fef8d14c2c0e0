/*
 * Covers pitch correction from the choice of a note up to an edit applied to a document.
 * PitchCorrector turns a measured frequency into the ratio to the nearest allowed note, and
 * VAutotune measures each of its channels at fixed intervals and shifts the sound by that ratio.
 * Sine tones of known frequency make the expected ratio exact, and a tone already on a note shows
 * whether timing and level survive. The last test compares real-time with offline processing,
 * where the threading differs but the samples must not.
 */
#include "EditTestHelpers.h"
#include "SignalMeasures.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/PitchCorrector.h"
#include "processors/spectral/VAutotune.h"

#include <cstring>

using namespace klangorn::test;

namespace
{
// Notes count in semitones from an A at 27.5 Hz: note 48 is 440 Hz and note 96, four octaves
// higher, is 7040 Hz.
double noteFrequency (int n)
{
    return 440.0 * std::pow (2.0, n / 12.0 - 4.0);
}

juce::AudioBuffer<float> sine (int numChannels, int frames, double frequency, double rate)
{
    juce::AudioBuffer<float> buffer (numChannels, frames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return buffer;
}

// Processes the frames [from, to) in place, the last block being shorter if need be. The processor
// keeps its state between calls, so consecutive ranges act as one stream.
void runInBlocks (VAutotune& processor, juce::AudioBuffer<float>& buffer, int from, int to, int blockSize = 512)
{
    juce::MidiBuffer midi;
    for (int start = from; start < to; start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (blockSize, to - start));
        processor.processBlock (block, midi);
    }
}
} // namespace

TEST (PitchCorrector, SnapsToTheNearestNoteOfTheScale)
{
    PitchCorrector corrector (44100.0);
    corrector.setKey (3); // C
    struct Case { int scale; double frequency; int note; };
    // The out-of-scale cases sit 1 percent to either side of a note the scale lacks, so the nearer
    // neighbour in the scale decides. Frequencies beyond the range end at its outermost allowed
    // note: 20000 Hz still gives 96.
    const Case cases[] = {
        { PitchCorrector::chromatic, 450.0, 48 },
        { PitchCorrector::major, noteFrequency (52) * 1.01, 53 },  // above C sharp: D
        { PitchCorrector::major, noteFrequency (52) * 0.99, 51 },  // below C sharp: C
        { PitchCorrector::minor, noteFrequency (55) * 1.01, 56 },  // above E: F
        { PitchCorrector::minor, noteFrequency (55) * 0.99, 54 },  // below E: E flat
        { PitchCorrector::chromatic, 7200.0, 96 },
        { PitchCorrector::minor, 21.6, 1 },                        // below note 0 (A, outside C minor): one up
        { PitchCorrector::major, 20000.0, 96 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " scale " + juce::String (c.scale));
        corrector.setScale (c.scale);
        // No valid note is -1, so a call that fails to write the note is noticed.
        int note = -1;
        const float ratio = corrector.snapRatio (c.frequency, &note);
        EXPECT_EQ (note, c.note);
        EXPECT_FLOAT_EQ (ratio, (float) (noteFrequency (c.note) / c.frequency));
    }
}

TEST (VAutotune, AnalysesEveryTenthOfASecondPerChannel)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        VAutotune processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), 2047);
        const int interval = (int) (0.1 * rate);
        // The third channel is there to show that channels after the second pass through
        // untouched, without even the latency.
        auto buffer = sine (3, interval + 10, 450.0, rate);
        const auto third = buffer;

        // Blocks of 97 frames do not line up with the interval, 4410 or 4800 frames, so the count
        // has to run on across blocks. One frame short of it, nothing may have been analysed.
        runInBlocks (processor, buffer, 0, interval - 1, 97);
        EXPECT_EQ (processor.getNumAnalyses (0), 0);
        EXPECT_EQ (processor.getPitchRatio (0), 1.0f);
        // This single frame completes the interval and must set off the analysis on both channels.
        runInBlocks (processor, buffer, interval - 1, interval, 97);
        EXPECT_EQ (processor.getNumAnalyses (0), 1);
        EXPECT_EQ (processor.getNumAnalyses (1), 1);
        EXPECT_NEAR (processor.getPitchRatio (0), 440.0 / 450.0, 1e-3);

        runInBlocks (processor, buffer, interval, buffer.getNumSamples(), 97);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (2, i), third.getSample (2, i)) << i;
    }
}

TEST (VAutotune, A450HzToneComesOutAt440Hz)
{
    const double rate = 44100.0;
    VAutotune processor;
    processor.prepareToPlay (rate, 512);
    // Measuring starts at 0.3 s, frame 13230, well past the first analysis at 4410 plus the 2047
    // frames of lag.
    auto buffer = sine (2, 44100, 450.0, rate);
    runInBlocks (processor, buffer, 0, buffer.getNumSamples());
    // The ratio holds from the first analysis on; the output lags 2047 frames behind it.
    EXPECT_NEAR (zeroCrossingFrequency (buffer, 0, (int) (0.3 * rate), buffer.getNumSamples(), rate), 440.0, 2.0);
    EXPECT_NEAR (zeroCrossingFrequency (buffer, 1, (int) (0.3 * rate), buffer.getNumSamples(), rate), 440.0, 2.0);
}

TEST (VAutotune, ApplyOfAToneOnANoteStaysAligned)
{
    const double rate = 44100.0;
    const int frames = 60000;
    struct Case { juce::int64 start, end; };
    // The ranges touch the start, the middle and the end of the document, as the latency has to be
    // made up for in each place, even where no audio follows.
    for (const auto c : { Case { 0, 20000 }, Case { 20000, 40000 }, Case { 40000, frames } })
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.end));
        // 440 Hz is itself a note, so the correction has nothing to shift and the result can be
        // compared directly with the original.
        LoadedDocument doc (2, rate, frames, [] (int, int frame) {
            return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) frame / 44100.0f); });
        const auto before = readAll (*doc);
        const VAudioProcessor::Ptr element (new VAudioProcessor (new VAutotune(), "com.quellmooraudio.processor.Autotune"));
        doc->process (element.get(), { c.start, c.end });
        ASSERT_TRUE (waitForActions (*doc));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), frames);
        // One period is about 100 frames, so a search of up to 20 has a single best match. The 500
        // frames left out at both ends keep the edges of the edit from affecting it.
        EXPECT_LE (std::abs (bestLag (before, after, 0, (int) c.start + 500, (int) c.end - 500, 20)), 1);
        // The last 2047 frames are there, at full level.
        const int tailFrom = (int) c.end - 2047, tailTo = (int) c.end - 300;
        EXPECT_NEAR (rmsOf (after, 1, tailFrom, tailTo), rmsOf (before, 1, tailFrom, tailTo), 0.02);
        EXPECT_LE (std::abs (bestLag (before, after, 1, tailFrom, tailTo, 20)), 1);
    }
}

TEST (VAutotune, AppliedOfflineTheChannelsRunInParallelWithTheSameResult)
{
    // Channels with different pitches; one processor real-time (channels in turn, each vocoder
    // analysing its own hops), one offline (a thread per channel, the analyses run ahead on
    // helpers), in the apply path's long blocks and a short last one. Bit for bit the same.
    const double rate = 48000.0;
    for (const int numChannels : { 1, 3 })
    {
        SCOPED_TRACE (numChannels);
        juce::AudioBuffer<float> input (numChannels, 3 * 48000 + 777);
        // The channels get 430, 455 and 480 Hz, so a mix-up between the threads would show in the
        // ratios and samples.
        for (int c = 0; c < numChannels; ++c)
            input.copyFrom (c, 0, sine (1, input.getNumSamples(), 430.0 + 25.0 * c, rate), 0, 0, input.getNumSamples());

        juce::AudioBuffer<float> outputs[2] = { input, input };
        VAutotune processors[2];
        for (int offline = 0; offline < 2; ++offline)
        {
            processors[offline].setNonRealtime (offline == 1);
            processors[offline].prepareToPlay (rate, 48000);
            // Three full blocks of 48000 frames are followed by one of 777.
            runInBlocks (processors[offline], outputs[offline], 0, input.getNumSamples(), 48000);
        }
        for (int c = 0; c < numChannels; ++c)
        {
            EXPECT_EQ (processors[1].getNumAnalyses (c), processors[0].getNumAnalyses (c));
            EXPECT_EQ (processors[1].getPitchRatio (c), processors[0].getPitchRatio (c));
            ASSERT_EQ (std::memcmp (outputs[1].getReadPointer (c), outputs[0].getReadPointer (c),
                                    sizeof (float) * (size_t) input.getNumSamples()), 0) << "channel " << c;
        }
        // Without a real correction the comparison would say little, so the first channel must
        // have been retuned.
        EXPECT_NE (processors[0].getPitchRatio (0), 1.0f);
    }
}
