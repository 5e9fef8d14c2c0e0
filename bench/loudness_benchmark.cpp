// Loudness of one hour of stereo 48 kHz audio through VMeterEngine::processLoudness beside
// libebur128 measuring the same quantities (integrated loudness, loudness range, sample and true
// peak) in the same process. Runs the two in turn (A B A B, 5 pairs) and prints the medians and
// ranges, the ratio pair by pair and both results.

#include "BenchSupport.h"

#include "processors/meters/VMeterEngine.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int channels = 2;
// 100 ms at 48 kHz. The loops below pass full blocks only, so this must divide the minute evenly:
// 2,880,000 frames make 600 blocks.
constexpr int blockFrames = 4800;
constexpr int pieceSeconds = 60;
constexpr int hourPieces = 60;   // the generated minute, 60 times

/** A minute of programme-like material: noise and tones whose level moves between -40 and -10 dBFS. */
juce::AudioBuffer<float> makeMinute()
{
    const int frames = (int) rate * pieceSeconds;
    juce::AudioBuffer<float> buffer (channels, frames);
    // A fixed seed, so every start of the program measures the same material.
    juce::Random random (1);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        // One swing of the level takes 17 s, which does not divide 60, so the minute ends at about
        // -27.8 dB and not at the -25 dB it starts with.
        const double levelDb = -25.0 + 15.0 * std::sin (2.0 * juce::MathConstants<double>::pi * t / 17.0);
        const double gain = std::pow (10.0, levelDb / 20.0);
        for (int c = 0; c < channels; ++c)
        {
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t);
            // The weights add up to 1, so no sample exceeds the gain, which peaks near 0.316 (-10
            // dB).
            buffer.setSample (c, i, (float) (gain * (0.6 * tone + 0.4 * (2.0 * random.nextDouble() - 1.0))));
        }
    }
    return buffer;
}

} // namespace

int main()
{
    const auto minute = makeMinute();
    // libebur128 takes interleaved frames. Converting them here, before any timing, keeps that
    // cost out of the peer's figure.
    std::vector<float> interleaved ((size_t) (minute.getNumSamples() * channels));
    for (int i = 0; i < minute.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = minute.getSample (c, i);

    double ours = 0.0, oursRange = 0.0, oursPeak = 0.0, oursTruePeak = 0.0;
    const auto klangorn = [&] {
        // A new engine for each run, so no loudness history carries over. Its construction and
        // setup are timed, as are init and destroy on the other side.
        VMeterEngine engine;
        engine.setup (rate, channels);
        juce::AudioBuffer<float> block (channels, blockFrames);
        for (int piece = 0; piece < hourPieces; ++piece)
            for (int start = 0; start < minute.getNumSamples(); start += blockFrames)
            {
                // Refers to the minute's samples without copying.
                const float* pointers[channels] = { minute.getReadPointer (0, start), minute.getReadPointer (1, start) };
                // The const_cast is there only because the constructor wants non-const channel
                // pointers. The view itself is const, and the minute must stay unchanged because
                // every piece and every run reads it again.
                const juce::AudioBuffer<float> view (const_cast<float* const*> (pointers), channels, blockFrames);
                engine.processLoudness (view);
            }
        ours = engine.getIntegratedLoudness();
        oursRange = engine.getLoudnessRange();
        oursPeak = std::max (engine.getSamplePeak (0), engine.getSamplePeak (1));
        oursTruePeak = std::max (engine.getTruePeak (0), engine.getTruePeak (1));
    };

    double reference = 0.0, referenceRange = 0.0, referencePeak = 0.0, referenceTruePeak = 0.0;
    const auto peer = [&] {
        // Each quantity read below needs its mode flag here.
        ebur128_state* state = ebur128_init (channels, (unsigned long) rate,
                                             EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        for (int piece = 0; piece < hourPieces; ++piece)
            for (int start = 0; start < minute.getNumSamples(); start += blockFrames)
                ebur128_add_frames_float (state, interleaved.data() + (size_t) start * channels, blockFrames);
        ebur128_loudness_global (state, &reference);
        ebur128_loudness_range (state, &referenceRange);
        // Reused for both kinds of peak, so the sample peak's maximum has to be taken before the
        // true peak calls overwrite them.
        double p0 = 0.0, p1 = 0.0;
        ebur128_sample_peak (state, 0, &p0);
        ebur128_sample_peak (state, 1, &p1);
        referencePeak = std::max (p0, p1);
        ebur128_true_peak (state, 0, &p0);
        ebur128_true_peak (state, 1, &p1);
        referenceTruePeak = std::max (p0, p1);
        ebur128_destroy (&state);
    };

    klangorn::bench::Result r { "loudness_1h_stereo_48k" };
    // No setup and no command line: both sides are callables that build their own state. The
    // results they leave behind are those of the last run.
    klangorn::bench::interleave (r, 5, {}, klangorn, {}, peer);

    std::printf ("loudness_1h_stereo_48k      Klangorn %.3f s (%.3f-%.3f)   libebur128 %.3f s (%.3f-%.3f)   ratio %.2f (%.2f-%.2f; must be <= 1.0, goal 0.5)\n",
                 r.klangornRange.median, r.klangornRange.minimum, r.klangornRange.maximum, r.peerRange.median,
                 r.peerRange.minimum, r.peerRange.maximum, r.ratio.median, r.ratio.minimum, r.ratio.maximum);
    std::printf ("  integrated  Klangorn %.3f LUFS   libebur128 %.3f LUFS\n", ours, reference);
    std::printf ("  range       Klangorn %.2f LU     libebur128 %.2f LU (short-term values every 100 ms here, every 1 s there)\n", oursRange, referenceRange);
    // The peaks are not expected to agree. The material's last 30 ms have a gain of about 0.041,
    // while the loudest part of the whole reaches about 0.316.
    std::printf ("  peaks       Klangorn %.4f / %.4f   libebur128 %.4f / %.4f (sample / true, last 30 ms window vs whole)\n",
                 oursPeak, oursTruePeak, referencePeak, referenceTruePeak);
    return 0;
}
