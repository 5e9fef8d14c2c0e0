// Converts 10 minutes of stereo 44.1 kHz audio to 48 kHz at each converter quality and prints the
// time beside sox's very-high-quality rate conversion of the same input.
//
//     src_benchmark [minutes]     (default 10)
//
// Not a test: it asserts nothing and only reports times.

#include "document/conversion/VSincRateConverter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// The two rates stand as 147 to 160, so every 147 input frames become 160 output frames.
// makeSignal, convertChannel and writeWav all read these constants, but the sox command spells out
// 48000 itself and must be changed along with targetRate.
constexpr double sourceRate = 44100.0;
constexpr double targetRate = 48000.0;
constexpr int outputBlock = 4096;

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** A music-like test signal: a few tones, a slow sweep and a little noise, different per channel. */
std::vector<std::vector<float>> makeSignal (juce::int64 frames)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) frames));
    // The fixed seed gives the same noise on each run, so timings compare like with like. Channel
    // 1 draws on from where channel 0 stopped and so gets different noise.
    juce::Random random (1234);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int c = 0; c < 2; ++c)
        for (juce::int64 i = 0; i < frames; ++i)
        {
            const double t = (double) i / sourceRate;
            // The frequency is the derivative of the phase, 100 + 30 t / (c + 1) Hz: after 10
            // minutes channel 0 has reached 18100 Hz and channel 1 9100 Hz. Beyond about 12
            // minutes channel 0 passes half the source rate and folds back.
            const double sweep = std::sin (twoPi * (100.0 * t + 15.0 * t * t / (double) (c + 1)));
            // The peaks add up to at most 0.3 + 0.2 + 0.2 + 0.05 = 0.75, which stays below full
            // scale.
            channels[(size_t) c][(size_t) i] = (float) (0.3 * std::sin (twoPi * (440.0 + 110.0 * c) * t)
                                                      + 0.2 * std::sin (twoPi * 5000.0 * t) + 0.2 * sweep
                                                      + 0.05 * (random.nextFloat() * 2.0f - 1.0f));
        }
    return channels;
}

/** Converts one channel the way the conversion action does and returns the number of frames made. */
juce::int64 convertChannel (const std::vector<float>& input, int quality)
{
    const auto length = (juce::int64) input.size();
    const auto expected = VSincRateConverter::getConvertedLength (length, sourceRate, targetRate);
    // Each call builds its own converter, so its setup is part of the measured time and two
    // channels can run at once without sharing state.
    VSincRateConverter converter (sourceRate, targetRate, quality, length);
    std::vector<float> block (outputBlock);
    // 44100 / 48000 * 4096 * 2 gives 7526 frames, about twice what one full output block uses up,
    // so the room in the output block limits a call rather than the input.
    const int inputBlock = (int) (sourceRate / targetRate * outputBlock * 2);

    juce::int64 position = 0, written = 0;
    while (position < length)
    {
        int produced = 0;
        const int count = (int) std::min<juce::int64> (inputBlock, length - position);
        // A call may take fewer frames than offered, so position moves by the returned count and
        // the rest is offered again. The block is overwritten each time, as only the number of
        // frames matters here.
        position += converter.process (input.data() + position, count, block.data(), outputBlock, produced);
        written += produced;
    }
    juce::AudioBuffer<float> tail (1, 0);
    // The flush is asked for just the frames still lacking from the expected length.
    converter.flush (tail, expected - written);
    return written + tail.getNumSamples();
}

bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels)
{
    // A JUCE file stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sourceRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created. Releasing it earlier would leak it when
    // creation fails, and not releasing it would delete it twice.
    stream.release();
    const float* pointers[] = { channels[0].data(), channels[1].data() };
    return writer->writeFromFloatArrays (pointers, 2, (int) channels[0].size());
}
} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const auto frames = (juce::int64) (minutes * 60.0 * sourceRate);
    std::printf ("Converting %.1f minutes of stereo %.0f Hz to %.0f Hz (%lld frames per channel)\n",
                 minutes, sourceRate, targetRate, (long long) frames);

    const auto signal = makeSignal (frames);
    const auto expected = VSincRateConverter::getConvertedLength (frames, sourceRate, targetRate);

    std::printf ("%-34s %10s %10s %12s\n", "converter", "1 thread", "2 threads", "frames");
    for (int quality = 1; quality <= 3; ++quality)
    {
        auto start = Clock::now();
        juce::int64 made = 0;
        for (const auto& channel : signal)
            made = convertChannel (channel, quality);
        const double serial = secondsSince (start);

        // The conversion action runs one job per channel in parallel.
        start = Clock::now();
        juce::int64 madeParallel[2] = {};
        std::thread first ([&] { madeParallel[0] = convertChannel (signal[0], quality); });
        madeParallel[1] = convertChannel (signal[1], quality);
        // The join comes before the clock is read and before madeParallel[0] is used, so the time
        // covers the slower channel and the count is complete.
        first.join();
        const double parallel = secondsSince (start);

        std::printf ("VSincRateConverter quality %d       %9.2fs %9.2fs %12lld%s\n", quality, serial, parallel,
                     (long long) made, made == expected && madeParallel[0] == expected ? "" : "  (length mismatch)");
    }

    // An unused name keeps the recursive delete at the end to this run's own files.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("src_benchmark", "");
    folder.createDirectory();
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    if (! writeWav (input, signal))
    {
        std::printf ("could not write %s\n", input.getFullPathName().toRawUTF8());
        folder.deleteRecursively();
        return 1;
    }

    // Buffered rows would otherwise appear after sox's own messages when the output goes to a file
    // or pipe.
    std::fflush (stdout);
    const auto command = "sox -V1 \"" + input.getFullPathName() + "\" \"" + output.getFullPathName() + "\" rate -v 48000";
    // This time also covers starting the process and reading and writing the WAV files, while the
    // converter rows work purely in memory.
    const auto start = Clock::now();
    const int result = std::system (command.toRawUTF8());
    const double soxSeconds = secondsSince (start);
    if (result == 0)
        std::printf ("%-34s %9.2fs %10s %12s\n", "sox rate -v 48000 (libsoxr VHQ)", soxSeconds, "", "");
    else
        std::printf ("sox failed (exit %d); is it installed?\n", result);

    folder.deleteRecursively();
    return 0;
}
