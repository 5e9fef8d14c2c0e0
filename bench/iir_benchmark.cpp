// IIR filter benchmark: real-time factor of an order-8 elliptic band-pass and an order-100
// Butterworth low-pass on 60 s of stereo at 48 kHz, and the worst time of one 512-frame block
// while the cutoff glides across the whole audio range.
//
// Usage: iir_benchmark [seconds]   (default 60)

#include "processors/filters/VCascadeFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

using Clock = std::chrono::steady_clock;

// One filter design to measure. The type is the number handed to setType, and upperCutoff is the
// upper band edge; the low-pass setup passes 0 for it.
struct Setup
{
    const char* name;
    int type;
    int order;
    double cutoff;
    double upperCutoff;
};

/** Two channels, as a processor keeps them: channel 0 designs, channel 1 copies. */
struct StereoFilter
{
    VCascadeFilter channels[numChannels];

    // Designs both channels in full at the starting cutoffs. The 1.0 and 0.7 are repeated in
    // measureGlide, so only the cutoffs differ between this design and the glide's target.
    explicit StereoFilter (const Setup& s)
    {
        for (auto& f : channels)
        {
            f.setOrder (s.order);
            f.setType (s.type);
            f.setParameters (s.cutoff, s.upperCutoff, 1.0, 0.7, sampleRate, VCascadeFilter::all);
        }
    }

    /** One block of planar audio in place, gliding channel 0 and copying it to channel 1. */
    void processBlock (std::vector<float>* audio, int start, int frames)
    {
        for (int n = start; n < start + frames; ++n)
        {
            // The glide moves on once per frame, before either channel filters that frame, so both
            // use the same coefficients for it. The copy is made only when something changed,
            // which keeps a settled filter free of that cost.
            if (channels[0].advanceGlides())
                channels[1].copyFrom (channels[0]);

            for (int c = 0; c < numChannels; ++c)
                audio[c][(size_t) n] = (float) channels[c].processSample (audio[c][(size_t) n]);
        }
    }
};

void fillTestSignal (std::vector<float>* audio, size_t length)
{
    // The fixed seed gives the same signal on every run, so checksums can be compared. The state
    // carries on from channel 0 to channel 1: the sine is the same in both, the noise is not.
    uint32_t noise = 1;
    for (int c = 0; c < numChannels; ++c)
    {
        audio[c].resize (length);
        for (size_t n = 0; n < length; ++n)
        {
            // Unsigned overflow wraps at 2^32, and dividing by 2^32 then gives a value from -0.5
            // up to 0.5. The first step yields 1015568748, so white is about -0.264. With the
            // sine, samples stay within 0.625.
            noise = noise * 1664525u + 1013904223u;
            const double white = (double) noise / 4294967296.0 - 0.5;
            audio[c][n] = (float) (0.5 * std::sin (2.0 * pi * 440.0 * (double) n / sampleRate) + 0.25 * white);
        }
    }
}

void measureThroughput (const Setup& s, double seconds)
{
    std::vector<float> audio[numChannels];
    const size_t length = (size_t) (seconds * sampleRate);
    fillTestSignal (audio, length);

    StereoFilter filter (s);
    const auto begin = Clock::now();

    // The last block may be shorter: one second is 48000 frames, 93 full blocks and one of 384.
    for (size_t start = 0; start < length; start += blockSize)
        filter.processBlock (audio, (int) start, (int) std::min<size_t> (blockSize, length - start));

    const double elapsed = std::chrono::duration<double> (Clock::now() - begin).count();
    // Summed after the clock has stopped. It uses every output sample, so the filtering has a
    // visible result and a change in the output shows up.
    double checksum = 0.0;
    for (auto& channel : audio)
        for (float v : channel)
            checksum += std::abs (v);

    std::printf ("%-34s %3d sections  %6.3f s for %.0f s stereo  real-time factor %8.1f  (checksum %.3f)\n",
                 s.name, filter.channels[0].getNumSections(), elapsed, seconds, seconds / elapsed, checksum);
}

// Times each block by itself. Half a second is 24000 frames, or 47 blocks, while the glide lasts
// about 2400 frames, or 5 blocks: the worst time shows the cost of gliding, the mean is mostly the
// settled filter.
void measureGlide (const Setup& s, double fromHz, double toHz, double upperFromHz, double upperToHz)
{
    // Long enough for the glide (0.05 s) and the blocks around it.
    const size_t length = (size_t) (0.5 * sampleRate);
    std::vector<float> audio[numChannels];
    fillTestSignal (audio, length);

    Setup start = s;
    start.cutoff = fromHz;
    start.upperCutoff = upperFromHz;
    StereoFilter filter (start);
    // Sets only the target; the cutoff then moves inside processBlock. The copy lets channel 1
    // start from the same state.
    filter.channels[0].setParameters (toHz, upperToHz, 1.0, 0.7, sampleRate, VCascadeFilter::glide);
    filter.channels[1].copyFrom (filter.channels[0]);

    double worst = 0.0, total = 0.0;
    int blocks = 0;

    for (size_t begin = 0; begin < length; begin += blockSize)
    {
        const auto t0 = Clock::now();
        filter.processBlock (audio, (int) begin, (int) std::min<size_t> (blockSize, length - begin));
        const double t = std::chrono::duration<double> (Clock::now() - t0).count();
        worst = std::max (worst, t);
        total += t;
        ++blocks;
    }

    // The time 512 frames last at 48 kHz, about 10.667 ms. A worst block above 100% of it could
    // not keep up with real time.
    const double budget = blockSize / sampleRate;
    std::printf ("%-34s glide %5.0f -> %5.0f Hz: worst 512-frame block %8.3f ms, mean %7.3f ms "
                 "(budget %.3f ms, worst uses %.0f%%), ends at %.1f Hz\n",
                 s.name, fromHz, toHz, worst * 1e3, total / blocks * 1e3, budget * 1e3, 100.0 * worst / budget,
                 filter.channels[0].getCutoff());
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 60.0;

    const Setup elliptic { "elliptic band-pass, order 8", 21, 8, 500.0, 4000.0 };
    const Setup butterworth { "Butterworth low-pass, order 100", 7, 100, 2000.0, 0.0 };
    const Setup ellipticHigh { "elliptic band-pass, order 100", 21, 100, 500.0, 4000.0 };

    measureThroughput (elliptic, seconds);
    measureThroughput (butterworth, seconds);

    // Both band edges move by the same factor, so the upper stays at twice the lower, and 20000 Hz
    // is still below half the sample rate.
    measureGlide (elliptic, 20.0, 10000.0, 40.0, 20000.0);
    measureGlide (elliptic, 10000.0, 20.0, 20000.0, 40.0);
    measureGlide (butterworth, 20.0, 20000.0, 0.0, 0.0);
    measureGlide (butterworth, 20000.0, 20.0, 0.0, 0.0);
    measureGlide (ellipticHigh, 20.0, 10000.0, 40.0, 20000.0);
    measureGlide (ellipticHigh, 10000.0, 20.0, 20000.0, 40.0);
    return 0;
}
