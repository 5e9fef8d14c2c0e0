/*
 * Feeds the meter engine synthetic signals and compares its readings with known values and with
 * libebur128. The largest test runs a table of sine programmes: each block goes planar to the
 * engine and interleaved to the reference, both are read after every full 100 ms block, and the
 * gated values are compared once the programme has ended. The other tests look at one property at
 * a time: true and sample peak, the filter curve, block counting, floor values, channel weights
 * and channel limits. An engine keeps its measurement between processLoudness calls, so a new case
 * gets a new engine or another setup call.
 */
#include "processors/meters/VMeterEngine.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Stays minus infinity when a finite segment level is added, so the gain calculation can recognise
// a muted channel with isfinite and give it a gain of exactly 0.
constexpr double silent = -std::numeric_limits<double>::infinity();
// NaN cannot collide with a real expected value. It is unequal even to itself, so it has to be
// tested with isnan, never with ==.
constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

// A stretch of constant level. Consecutive segments share one running sine, so only the gain jumps
// at a border, not the phase.
struct Segment
{
    double dbfs;
    double seconds;
};

/** A measurement case: sine segments (peak level in dBFS), each channel offset from it. */
struct LoudnessCase
{
    const char* name;
    std::vector<double> channelDb;   // per channel, added to the segment level; silent for none
    bool surround;                   // 5.1 layout (L R C LFE Ls Rs) instead of discrete channels
    std::vector<Segment> segments;
    double integrated;               // expected, or unchecked
    // Both tolerances are in loudness units and are read only when the expected value beside them
    // is not NaN, which is why unchecked entries can pass 0.
    double integratedTolerance;
    double range;                    // expected loudness range, or unchecked
    double rangeTolerance;
    double finalMomentaryAndShortTerm;   // expected at the end, or unchecked
};

struct Ebur128Deleter
{
    // ebur128_destroy wants the address of a pointer and sets that pointer to null. Here it is the
    // address of the by-value parameter, which is enough because unique_ptr gives up its own copy.
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};
using Ebur128 = std::unique_ptr<ebur128_state, Ebur128Deleter>;

// Builds a libebur128 state with explicit channel roles, so that it weights channels as the engine
// is expected to. The roles must be in place before the first frames are added. With surround set,
// at most six channels are allowed, because map51 has six entries.
Ebur128 makeReference (unsigned channels, unsigned long rate, bool surround, int mode)
{
    Ebur128 state (ebur128_init (channels, rate, mode));
    // EBUR128_UNUSED keeps the LFE out of the loudness sum, and the two surround roles carry the
    // higher weight of 1.41.
    const int map51[] = { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED,
                          EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND };
    for (unsigned c = 0; c < channels; ++c)
        ebur128_set_channel (state.get(), c, surround ? map51[c] : (c == 0 ? EBUR128_LEFT : EBUR128_RIGHT));
    return state;
}

// Takes the libebur128 query as a function pointer so that momentary and short-term share one
// path. The library reports silence as minus infinity, which becomes the engine's floor value here
// and keeps later subtractions finite.
double referenceValue (int (*query) (ebur128_state*, double*), ebur128_state* state)
{
    double v = 0.0;
    query (state, &v);
    return std::isfinite (v) ? v : VMeterEngine::floorLoudness;
}

/** Sine generator by rotation, so long signals cost no sin() per sample. */
class Sine
{
public:
    Sine (double frequency, double rate, double phase = 0.0)
        : step (std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * frequency / rate)),
          z (std::polar (1.0, phase))
    {
    }

    // Returns the imaginary part before rotating, so the first value is sin(phase) and not the
    // sample after it.
    double next()
    {
        const double v = z.imag();
        z *= step;
        // Repeated multiplication lets rounding errors change the length of z slowly, which would
        // show up as a level drift. Scaling back to length 1 every 4096 samples stops that without
        // touching the phase.
        if (++count % 4096 == 0)
            z /= std::abs (z);
        return v;
    }

private:
    // z is the current point on the unit circle and step the rotation per sample. Both are double,
    // since the phase error adds up over millions of samples.
    std::complex<double> step, z;
    int count = 0;
};

// Converts JUCE's one-array-per-channel layout to the frame order libebur128 reads. With 2
// channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7. The vector is resized to exactly
// this block, so a short block leaves no old samples at its end.
void writeInterleaved (const juce::AudioBuffer<float>& buffer, std::vector<float>& interleaved)
{
    const int channels = buffer.getNumChannels(), n = buffer.getNumSamples();
    interleaved.resize ((size_t) (channels * n));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = buffer.getSample (c, i);
}

// The test parameter is the sample rate in Hz. The cases are looped over inside the test rather
// than being parameters themselves.
class VMeterEngineLoudness : public ::testing::TestWithParam<double>
{
};

// The table is built on the first call and shared by the runs at both rates. The returned
// reference stays valid until the program ends.
const std::vector<LoudnessCase>& loudnessCases()
{
    // A sine at level L in both stereo channels reads L LUFS: each channel has a mean square 3.01
    // dB below its peak, and two channels add 3.01 dB. In "-36 -23 -36" the ungated mean is about
    // -24.2, so the relative gate sits near -34.2 and drops the -36 parts, leaving -23. In the 5.1
    // cases the weighted channels sum to about -23.0, while a counted LFE at 0 dB would push the
    // reading to about -3.
    static const std::vector<LoudnessCase> cases = {
        { "stereo -23", { 0, 0 }, false, { { -23, 20 } }, -23.0, 0.1, unchecked, 0, -23.0 },
        { "stereo -33", { 0, 0 }, false, { { -33, 20 } }, -33.0, 0.1, unchecked, 0, -33.0 },
        { "-36 -23 -36", { 0, 0 }, false, { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0, 0.1, unchecked, 0, unchecked },
        { "-72 -36 -23 -36 -72", { 0, 0 }, false,
          { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0, 0.1, unchecked, 0, unchecked },
        { "-26 -20 -26", { 0, 0 }, false, { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0, 0.1, unchecked, 0, unchecked },
        { "5.1 LFE silent", { -28, -28, -24, silent, -30, -30 }, true, { { 0, 20 } }, -23.0, 0.1, unchecked, 0, unchecked },
        { "5.1 LFE loud", { -28, -28, -24, 0, -30, -30 }, true, { { 0, 20 } }, -23.0, 0.1, unchecked, 0, unchecked },
        { "range -20 -30", { 0, 0 }, false, { { -20, 20 }, { -30, 20 } }, unchecked, 0, 10.0, 1.0, unchecked },
        { "range -20 -15", { 0, 0 }, false, { { -20, 20 }, { -15, 20 } }, unchecked, 0, 5.0, 1.0, unchecked },
        { "range -40 -20", { 0, 0 }, false, { { -40, 20 }, { -20, 20 } }, unchecked, 0, 20.0, 1.0, unchecked },
        { "range -50 -35 -20 -35 -50", { 0, 0 }, false,
          { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, unchecked, 0, 15.0, 1.0, unchecked },
        // Blocks under -70 LUFS stay out of the integrated value even when the relative gate is lower.
        { "below the absolute gate", { 0, 0 }, false, { { -62, 40 }, { -71, 10 } }, -62.0, 0.1, unchecked, 0, unchecked },
        { "steady 20 s", { 0, 0 }, false, { { -23, 20 } }, -23.0, 0.05, 0.0, 0.05, unchecked },
        { "steady 3 s", { 0, 0 }, false, { { -23, 3 } }, -23.0, 0.05, 0.0, 0.05, unchecked },
    };
    return cases;
}

// Every case against the EBU tolerances and, at each 100 ms boundary, against libebur128.
TEST_P (VMeterEngineLoudness, MeetsTheEbuCasesAndAgreesWithTheReference)
{
    const double rate = GetParam();
    const int blockLength = (int) (rate / 10.0);   // 100 ms: every block ends on a gating step
    // The K-weighting gain at 997 Hz is +0.69 dB and cancels the -0.691 constant of the loudness
    // formula, so levels in dBFS can be compared directly with LUFS. The frequency does not divide
    // either rate, so the samples keep falling on new points of the wave.
    const double frequency = 997.0;

    for (const auto& c : loudnessCases())
    {
        SCOPED_TRACE (c.name);
        const int channels = (int) c.channelDb.size();
        VMeterEngine engine;
        // The 5.1 cases need the overload that takes a layout, because only the speaker roles tell
        // the engine to ignore channel 3 and to raise channels 4 and 5.
        if (c.surround)
            engine.setup (rate, juce::AudioChannelSet::create5point1());
        else
            engine.setup (rate, channels);

        // The short-term mode of libebur128 includes the momentary one, so both queries in the
        // loop are covered by these flags.
        auto reference = makeReference ((unsigned) channels, (unsigned long) rate, c.surround,
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S);
        Sine sine (frequency, rate);
        juce::AudioBuffer<float> block (channels, blockLength);
        std::vector<float> interleaved;
        // The worst deviation over the whole programme is kept and checked once, so a bad case
        // gives one failure and not one per block.
        double maxMomentaryError = 0.0, maxShortTermError = 0.0;

        for (const auto& segment : c.segments)
        {
            std::vector<double> gains;
            // A level of -23 dBFS becomes a gain of 10^(-23/20) = 0.0708, while a silent channel
            // becomes 0.
            for (const double offset : c.channelDb)
                gains.push_back (std::isfinite (segment.dbfs + offset) ? std::pow (10.0, (segment.dbfs + offset) / 20.0) : 0.0);

            // 20.1 has no exact binary form, so its product with the rate may fall just under a
            // whole number. Truncating would then lose one sample and shift every later block off
            // the 100 ms grid.
            const auto total = (juce::int64) std::llround (segment.seconds * rate);
            for (juce::int64 done = 0; done < total;)
            {
                const int n = (int) std::min<juce::int64> (blockLength, total - done);
                // The last argument keeps the allocated memory, as n never exceeds the first size.
                // Old content is not cleared, which is fine because the loop below writes every
                // sample of every channel.
                block.setSize (channels, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const double s = sine.next();
                    for (int ch = 0; ch < channels; ++ch)
                        block.setSample (ch, i, (float) (s * gains[(size_t) ch]));
                }

                // Engine and reference must receive the identical float samples, and both must
                // have them before either is read below.
                engine.processLoudness (block);
                writeInterleaved (block, interleaved);
                ebur128_add_frames_float (reference.get(), interleaved.data(), (size_t) n);
                done += n;

                // A shorter remainder would end between two gating steps, where the two
                // implementations need not cover the same stretch of signal.
                if (n == blockLength)
                {
                    const double m = referenceValue (ebur128_loudness_momentary, reference.get());
                    const double s = referenceValue (ebur128_loudness_shortterm, reference.get());
                    // Boundaries at which the reference holds practically no signal are passed
                    // over, as a difference between two near-silent readings says nothing.
                    if (m > -200.0)
                        maxMomentaryError = std::max (maxMomentaryError, std::abs (engine.getMomentaryLoudness() - m));
                    if (s > -200.0)
                        maxShortTermError = std::max (maxShortTermError, std::abs (engine.getShortTermLoudness() - s));
                }
            }
        }

        EXPECT_LE (maxMomentaryError, 0.02);
        EXPECT_LE (maxShortTermError, 0.02);

        double referenceIntegrated = 0.0, referenceRange = 0.0;
        ebur128_loudness_global (reference.get(), &referenceIntegrated);
        ebur128_loudness_range (reference.get(), &referenceRange);
        // The gated values depend on the whole programme, so they are compared only after its last
        // block. Loudness range gets the wider limit of 0.2.
        EXPECT_NEAR (engine.getIntegratedLoudness(), referenceIntegrated, 0.05);
        EXPECT_NEAR (engine.getLoudnessRange(), referenceRange, 0.2);

        // Checking against the table as well catches an error that engine and reference might
        // share, for instance through a wrong channel map.
        if (! std::isnan (c.integrated))
            EXPECT_NEAR (engine.getIntegratedLoudness(), c.integrated, c.integratedTolerance);
        if (! std::isnan (c.range))
            EXPECT_NEAR (engine.getLoudnessRange(), c.range, c.rangeTolerance);
        // Filled in only for programmes of one steady 20 s level. There the 400 ms and the 3 s
        // window at the end both lie inside the tone, so both must read its level.
        if (! std::isnan (c.finalMomentaryAndShortTerm))
        {
            EXPECT_NEAR (engine.getMomentaryLoudness(), c.finalMomentaryAndShortTerm, 0.1);
            EXPECT_NEAR (engine.getShortTermLoudness(), c.finalMomentaryAndShortTerm, 0.1);
        }
    }
}

// Each rate becomes its own test that runs the full table. Both rates give a whole number of
// samples per 100 ms: 4800 and 4410.
INSTANTIATE_TEST_SUITE_P (Rates, VMeterEngineLoudness, ::testing::Values (48000.0, 44100.0));

// One channel at full scale has a mean square of 0.5, and 10 log10(0.5) = -3.01. The silent second
// channel must add nothing and must not lead to averaging over two channels, which would read
// about -6.
TEST (VMeterEngine, FullScaleSineInOneOfTwoChannelsReadsMinusThreeLufs)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        VMeterEngine engine;
        engine.setup (rate, 2);
        // Exactly one momentary window: 19200 frames at 48 kHz, 17640 at 44.1 kHz.
        const int n = (int) (rate * 0.4);
        juce::AudioBuffer<float> buffer (2, n);
        // A new AudioBuffer is not zeroed, and channel 1 is never written after this.
        buffer.clear();
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate));

        engine.processLoudness (buffer);
        EXPECT_NEAR (engine.getMomentaryLoudness(), -3.01, 0.05) << rate;
    }
}

// For amplitudes, hence the factor 20. Zero gives minus infinity.
double dbOf (double linear)
{
    return 20.0 * std::log10 (linear);
}

// At a quarter of the rate with a 45 degree phase, the samples fall at 0.707 of the crest on
// either side of it. The true peak is then 3.01 dB above the highest sample: samples at 0 dBFS
// need an amplitude of 1.414. At 1 kHz a cycle has 48 samples and sample 12 hits the crest, so
// both peaks agree.
TEST (VMeterEngine, TruePeakWithinTolerancesAndNearTheReference)
{
    struct Case
    {
        const char* name;
        double frequencyRatio;   // of the sample rate
        double phase;
        double samplePeakDb;
        double expectedDb;
    };
    const Case cases[] = {
        { "fs/4 at 45 degrees, 0 dBFS", 0.25, juce::MathConstants<double>::pi / 4.0, 0.0, 3.01 },
        { "fs/4 at 45 degrees, -6 dBFS", 0.25, juce::MathConstants<double>::pi / 4.0, -6.0, -2.99 },
        { "1 kHz at -6 dBFS", 1000.0 / 48000.0, 0.0, -6.0, -6.0 },
    };

    const double rate = 48000.0;
    const int n = 48000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The amplitude that puts the highest sample at the asked peak.
        const double amplitude = c.frequencyRatio == 0.25 ? std::pow (10.0, c.samplePeakDb / 20.0) * std::sqrt (2.0)
                                                          : std::pow (10.0, c.samplePeakDb / 20.0);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            const float v = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * c.frequencyRatio * i + c.phase));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        VMeterEngine engine;
        engine.setup (rate, 2);
        engine.processLoudness (buffer);

        auto reference = makeReference (2, (unsigned long) rate, false, EBUR128_MODE_TRUE_PEAK);
        std::vector<float> interleaved;
        writeInterleaved (buffer, interleaved);
        ebur128_add_frames_float (reference.get(), interleaved.data(), (size_t) n);
        double referencePeak = 0.0;
        // The library returns a linear amplitude, like the engine, so both go through dbOf before
        // they are compared.
        ebur128_true_peak (reference.get(), 0, &referencePeak);

        const double measured = dbOf (engine.getTruePeak (0));
        // The band is wider below than above, because interpolating at a limited number of points
        // can miss the crest and read low.
        EXPECT_LE (measured, c.expectedDb + 0.2);
        EXPECT_GE (measured, c.expectedDb - 0.4);
        EXPECT_NEAR (measured, dbOf (referencePeak), 0.2);
        EXPECT_NEAR (engine.getSamplePeak (0), std::pow (10.0, c.samplePeakDb / 20.0), 0.01);
    }
}

// The pattern is again a quarter-rate sine sampled 45 degrees off its crest: 0.707 * 1.414 = 1.0.
// The sample peak must stay at the stored value while the true peak finds the crest between the
// samples.
TEST (VMeterEngine, QuarterRateSineAtPointSevenOhSevenHasTruePeakOne)
{
    VMeterEngine engine;
    engine.setup (48000.0, 1);
    juce::AudioBuffer<float> buffer (1, 4800);
    const float pattern[] = { 0.707f, 0.707f, -0.707f, -0.707f };
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, pattern[i % 4]);

    engine.processLoudness (buffer);
    EXPECT_FLOAT_EQ ((float) engine.getSamplePeak (0), 0.707f);
    EXPECT_NEAR (engine.getTruePeak (0), 1.0, 0.05);
}

// Evaluates the filter's transfer function on the unit circle, with z1 standing for a delay of one
// sample. The leading 1.0 in the denominator means the coefficients must already be divided by a0.
std::complex<double> response (const VMeterEngine::Biquad& s, double frequency, double rate)
{
    const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
}

// The two stages run in series, so their complex responses multiply and the magnitude of the
// product is the whole curve. No engine needs to be set up for this.
double kWeightingDb (double frequency, double rate)
{
    const auto k = VMeterEngine::designKWeighting (rate);
    return dbOf (std::abs (response (k.preFilter, frequency, rate) * response (k.highPass, frequency, rate)));
}

// The sweep compares the two rates with each other in steps of 5 percent, so it would miss an
// error present at both. The fixed points below tie the curve to absolute values: a small boost at
// 997 Hz, about 4 dB at the top and a strong cut at 20 Hz.
TEST (VMeterEngine, KWeightingAt44100MatchesThe48kHzMagnitude)
{
    for (double f = 20.0; f <= 10000.0; f *= 1.05)
        EXPECT_NEAR (kWeightingDb (f, 44100.0), kWeightingDb (f, 48000.0), 0.01) << f;

    const struct { double frequency, db; } points[] = { { 997.0, 0.690 }, { 10000.0, 4.042 }, { 20.0, -13.275 } };
    for (const auto& p : points)
        for (const double rate : { 48000.0, 44100.0 })
            EXPECT_NEAR (kWeightingDb (p.frequency, rate), p.db, 0.01) << p.frequency << " Hz at " << rate;
}

TEST (VMeterEngine, SubBlocksAndPeakWindowFollowTheRate)
{
    VMeterEngine engine;
    engine.setup (44100.0, 2);
    // A sub-block is 50 ms, 0.05 * 44100 = 2205, and the peak window 30 ms, 0.03 * 44100 = 1323.
    EXPECT_EQ (engine.getSubBlockLength(), 2205);
    EXPECT_EQ (engine.getPeakWindow(), 1323);

    engine.setup (48000.0, 2);
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    engine.processLoudness (buffer);
    // At 48 kHz a sub-block has 2400 samples, so 4096 samples complete sub-block 0 and leave 4096
    // - 2400 = 1696 in sub-block 1.
    EXPECT_EQ (engine.getCurrentSubBlock(), 1);
    EXPECT_EQ (engine.getSamplesInSubBlock(), 1696);
}

TEST (VMeterEngine, SilenceAndQuietSignalsLeaveTheFloorValues)
{
    VMeterEngine engine;
    engine.setup (48000.0, 2);
    juce::AudioBuffer<float> buffer (2, 48000);
    buffer.clear();
    engine.processLoudness (buffer);
    // Exact comparison is intended: without signal the readings must be the floor constant itself,
    // not merely a very low number.
    EXPECT_EQ (engine.getIntegratedLoudness(), VMeterEngine::floorLoudness);
    EXPECT_EQ (engine.getMomentaryLoudness(), VMeterEngine::floorLoudness);
    EXPECT_EQ (engine.getShortTermLoudness(), VMeterEngine::floorLoudness);
    EXPECT_EQ (engine.getLoudnessRange(), 0.0);
    EXPECT_EQ (engine.getTruePeak (0), 0.0);
    EXPECT_EQ (engine.getSamplePeak (1), 0.0);

    // -80 dBFS stays below the absolute gate; a louder 400 ms block then counts.
    Sine sine (997.0, 48000.0);
    // Only channel 0 gets the tone, which puts it near -83 LUFS. The momentary value has no gate
    // and leaves the floor, while the integrated value must not move.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (sine.next() * 1.0e-4));
    engine.processLoudness (buffer);
    EXPECT_EQ (engine.getIntegratedLoudness(), VMeterEngine::floorLoudness);
    EXPECT_GT (engine.getMomentaryLoudness(), -100.0);

    // At -20 dBFS in one channel this reads about -23 LUFS. The engine is not set up again, so the
    // quiet second is still part of the measurement and only the gates keep it from pulling the
    // result down.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (sine.next() * 0.1));
    engine.processLoudness (buffer);
    EXPECT_GT (engine.getIntegratedLoudness(), -30.0);
}

TEST (VMeterEngine, ChannelWeightsFollowTheLayout)
{
    using CS = juce::AudioChannelSet;
    struct Case
    {
        CS layout;
        std::vector<double> weights;
    };
    // In named layouts the weight follows the speaker role, so the LFE at index 3 counts 0.
    // Discrete channels have no roles and go by position: indices 3 and 4 get 1.41, all others 1.
    const Case cases[] = {
        { CS::stereo(), { 1, 1 } },
        { CS::create5point1(), { 1, 1, 1, 0, 1.41, 1.41 } },
        { CS::create7point1(), { 1, 1, 1, 0, 1.41, 1.41, 1.41, 1.41 } },
        { CS::discreteChannels (7), { 1, 1, 1, 1.41, 1.41, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        VMeterEngine engine;
        engine.setup (48000.0, c.layout);
        // Has to stop the test on failure, because the loop below uses the engine's channel count
        // to index the weights.
        ASSERT_EQ (engine.getNumChannels(), (int) c.weights.size());
        for (int ch = 0; ch < engine.getNumChannels(); ++ch)
            EXPECT_DOUBLE_EQ (engine.getChannelWeight (ch), c.weights[(size_t) ch]) << c.layout.getDescription() << " " << ch;
    }
}

TEST (VMeterEngine, BuffersWiderThanTheEngineMeasureOnlyItsChannels)
{
    VMeterEngine engine;
    engine.setup (48000.0, 2);
    juce::AudioBuffer<float> buffer (VMeterEngine::maximumChannels + 4, 4800);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());

    engine.processLoudness (buffer);
    EXPECT_GT (engine.getSamplePeak (1), 0.49);
    // The buffer does hold 0.5 in channel 2, so a reading of 0 shows that the engine stopped at
    // its own two channels.
    EXPECT_EQ (engine.getSamplePeak (2), 0.0);

    // A request above the limit is clamped, not refused. The next block is then measured on all
    // the channels without another setup call.
    engine.setNumChannels (1000);
    EXPECT_EQ (engine.getNumChannels(), VMeterEngine::maximumChannels);
    engine.processLoudness (buffer);
    EXPECT_GT (engine.getSamplePeak (VMeterEngine::maximumChannels - 1), 0.49);
}
} // namespace
