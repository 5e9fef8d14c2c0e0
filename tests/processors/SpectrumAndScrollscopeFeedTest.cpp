/*
 * Feeds known samples to VSpectrumFrame and VScrollscopeRecorder and checks what a reader gets
 * back. Both collect pushes until a unit is full, by default 1024 samples for a spectrum and 441
 * pushes for a history point, and a partly filled unit must not show. The getters hand out
 * pointers to arrays that a later read can refresh, so the threaded tests copy the values right
 * after each call. Those tests run a writer on a second thread and compare each copy with the
 * states that a whole update can produce.
 */
#include "dsp/WindowFunctions.h"
#include "processors/analysis/VScrollscopeRecorder.h"
#include "processors/core/VSpectrumFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The tone makes exactly bin cycles in fftSize samples, so its energy is centred on that bin. A
// block of fftSize samples also ends where the next copy begins, without a jump in phase.
std::vector<float> sineAtBin (int bin, int fftSize, int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) std::sin (2.0 * pi * bin * i / fftSize);
    return samples;
}
} // namespace

TEST (SpectrumFrame, FullScaleSineAtABinCentreReadsTheWindowMean)
{
    for (const int bin : { 10, 100, 300 })
    {
        VSpectrumFrame frame;
        const auto samples = sineAtBin (bin, 1024, 1024);
        frame.pushSamples (samples.data(), 1024);
        // The level is the window's mean and not 0 dB: 20 * log10 (0.35875) is about -8.9 dB. A
        // change of window or of scaling moves this number.
        EXPECT_NEAR (frame.getSpectrum()[bin], 20.0 * std::log10 (0.35875), 0.01) << bin;
        // The main lobe of a four-term Blackman-Harris window reaches four bins to either side, so
        // five bins away just side lobes remain.
        EXPECT_LT (frame.getSpectrum()[bin + 5], -60.0);
        // The upper half mirrors the lower.
        EXPECT_EQ (frame.getSpectrum()[1023 - bin], frame.getSpectrum()[bin]);
    }
}

TEST (SpectrumFrame, FramesCompleteAtTheirSizeAndDropTheRestOfTheCall)
{
    struct Case { int blockSize; int calls; bool expectSpectrum; };
    // One block of 512 or 1000 leaves the 1024-sample frame unfinished; a second one fills it, the
    // 512s exactly and the 1000s with samples to spare.
    const Case cases[] = { { 512, 1, false }, { 512, 2, true }, { 1000, 1, false }, { 1000, 2, true } };
    for (const auto& c : cases)
    {
        VSpectrumFrame frame;
        const auto samples = sineAtBin (64, 1024, c.blockSize);
        for (int i = 0; i < c.calls; ++i)
            frame.pushSamples (samples.data(), c.blockSize);
        // Until a frame completes the spectrum stays at the -300 dB floor, so -100 separates no
        // spectrum from one holding the tone.
        EXPECT_EQ (frame.getSpectrum()[64] > -100.0, c.expectSpectrum) << c.blockSize << " x " << c.calls;
    }

    // Blocks of 1000: the second call completes the frame with 24 samples and drops 976, so the
    // third call starts a new frame and a fourth completes it.
    VSpectrumFrame frame;
    const std::vector<float> silence (1000, 0.0f);
    const auto tone = sineAtBin (64, 1024, 1000);
    frame.pushSamples (tone.data(), 1000);
    frame.pushSamples (tone.data(), 1000);
    frame.pushSamples (silence.data(), 1000);
    // The new frame holds 1000 of its 1024 samples, so the spectrum of the tone is still the one
    // shown.
    EXPECT_GT (frame.getSpectrum()[64], -100.0);
    frame.pushSamples (silence.data(), 1000);
    // An exact match, which one leftover tone sample in the new frame would spoil.
    EXPECT_EQ (frame.getSpectrum()[64], VSpectrumFrame::silenceDb);
}

TEST (SpectrumFrame, SilenceAndAFreshFrameReadMinus300)
{
    VSpectrumFrame frame;
    frame.setSize (256);
    EXPECT_EQ (frame.getSize(), 256);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (frame.getSpectrum()[k], -300.0);
    // One push of exactly the frame size replaces the initial values with computed ones. The
    // logarithm of zero would be minus infinity, so the floor must be applied here too.
    const std::vector<float> silence (256, 0.0f);
    frame.pushSamples (silence.data(), 256);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (frame.getSpectrum()[k], -300.0) << k;
}

TEST (BlackmanHarrisWindow, SymmetricWithItsPeakOfOneAndTinyEnds)
{
    // Filled with -1, a value the window does not contain, so an entry that was not written shows
    // up.
    std::vector<float> w (9, -1.0f);
    Orbalune::SignalProcessing::fillBlackmanHarrisWindow (w.data(), 9);
    // At the ends the four terms nearly cancel, 0.35875 - 0.48829 + 0.14128 - 0.01168 = 0.00006;
    // in the middle they add up to 1.
    EXPECT_NEAR (w[0], 0.00006f, 1e-6f);
    EXPECT_NEAR (w[4], 1.0f, 1e-6f);
    // Entries i and 8 - i match, which makes this the symmetric form; a periodic window would pair
    // i with 9 - i.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ (w[(size_t) i], w[(size_t) (8 - i)]);

    // With one point the usual divisor n - 1 is zero, so this length needs its own result, 1.
    float single = -1.0f;
    Orbalune::SignalProcessing::fillBlackmanHarrisWindow (&single, 1);
    EXPECT_EQ (single, 1.0f);
}

TEST (ScrollscopeRecorder, APointHoldsTheExtremesAndTheMeanOfItsPushes)
{
    VScrollscopeRecorder recorder (2);
    EXPECT_EQ (recorder.getNumPoints(), 600);
    // Taken before the first push on purpose: the same pointers are read at the end to show that
    // the arrays are updated in place.
    const auto traces = recorder.copyTraces();
    ASSERT_EQ (traces.size(), 2u);

    double sum = 0.0;
    // 441 pushes fill exactly one point. The first trace averages 0 to 440, which is 97020 / 441 =
    // 220.
    for (int i = 0; i < 441; ++i)
    {
        const float a = (float) std::sin (0.1 * i);
        const float values[] = { (float) i, -1.0f };
        sum += i;
        recorder.push (a, 2.0f * a, values);
    }
    const auto* minMax = recorder.getMinMaxA();
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 441; ++i)
    {
        lowest = std::min (lowest, (float) std::sin (0.1 * i));
        highest = std::max (highest, (float) std::sin (0.1 * i));
    }
    // Minimum and maximum are interleaved, point k at 2k and 2k + 1. The newest point is the last
    // of 600, number 599, so it sits at 1198 and 1199.
    EXPECT_EQ (minMax[1198], lowest);
    EXPECT_EQ (minMax[1199], highest);
    EXPECT_EQ (recorder.getMinMaxB()[1199], 2.0f * highest);
    // The arrays copyTraces pointed into were brought up to date by getMinMaxA.
    EXPECT_FLOAT_EQ (traces[0][599], (float) (sum / 441.0));
    EXPECT_EQ (traces[1][599], -1.0f);
    // The point before the newest is still zero: the history starts full of zeros and new points
    // enter at its end.
    EXPECT_EQ (traces[0][598], 0.0f);
}

TEST (ScrollscopeRecorder, The601stPointScrollsTheFirstOut)
{
    VScrollscopeRecorder recorder (1);
    const auto trace = recorder.copyTraces()[0];
    for (int point = 0; point < 600; ++point)
    {
        // The first point carries a 5 as a marker and the others a 1, so the place of the oldest
        // point can be followed.
        const float value = point == 0 ? 5.0f : 1.0f;
        for (int i = 0; i < 441; ++i)
            recorder.push (value, value, &value);
    }
    EXPECT_EQ (recorder.copyTraces()[0], trace) << "the reader's arrays stay where they are";
    // Exactly 600 points have been written, so the initial zeros are gone and the marker has
    // reached index 0.
    EXPECT_EQ (trace[0], 5.0f);
    EXPECT_EQ (recorder.getMinMaxA()[0], 5.0f);

    const float value = 1.0f;
    // One more complete point pushes the marker out; fewer than 441 pushes would leave the history
    // as it was.
    for (int i = 0; i < 441; ++i)
        recorder.push (value, value, &value);
    EXPECT_EQ (recorder.copyTraces()[0][0], 1.0f);
    // Index 1 is the maximum of the oldest point, where the 5 would remain if the envelope did not
    // scroll along with the trace.
    EXPECT_EQ (recorder.getMinMaxA()[1], 1.0f);
}

// The audio thread keeps writing while the message thread reads; every read must show one whole
// frame. The writer alternates two tones, so a whole spectrum is exactly one of two known arrays
// (or the initial silence) and a read that mixes them is caught.
TEST (SpectrumFrame, AReaderSeesOnlyWholeSpectraWhileTheWriterRuns)
{
    constexpr int size = 1024;
    std::vector<std::vector<double>> whole { std::vector<double> (size, VSpectrumFrame::silenceDb) };
    for (const int bin : { 40, 300 })
    {
        VSpectrumFrame reference;
        const auto tone = sineAtBin (bin, size, size);
        reference.pushSamples (tone.data(), size);
        // Copied out at once, because the reference frame and its array end with this iteration.
        whole.emplace_back (reference.getSpectrum(), reference.getSpectrum() + size);
    }

    VSpectrumFrame frame;
    const auto low = sineAtBin (40, size, size), high = sineAtBin (300, size, size);
    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        // Each push is one whole frame, so every call publishes a spectrum and the two tones take
        // turns.
        for (int n = 0; ! stop.load(); ++n)
            frame.pushSamples ((n % 2 == 0 ? low : high).data(), size);
    });

    int torn = 0, changes = 0;
    std::vector<double> previous = whole[0];
    for (int read = 0; read < 20000 && torn == 0; ++read)
    {
        const double* shown = frame.getSpectrum();
        const std::vector<double> seen (shown, shown + size);
        // Exact comparison is possible because the same samples went through the same computation
        // for the references; a tolerance could hide a partly mixed read.
        if (std::find (whole.begin(), whole.end(), seen) == whole.end())
            ++torn;
        if (seen != previous)
            ++changes;
        previous = seen;
    }
    // The writer loops until this is set, so joining first would wait forever.
    stop = true;
    writer.join();

    EXPECT_EQ (torn, 0) << "a spectrum read mixed two frames";
    EXPECT_GT (changes, 0) << "the reader never saw a new frame";
}

// Point k of the writer has every value equal to k, so a whole history rises by exactly 1 from
// point to point after the zeros it starts with, and a point's minimum equals its maximum.
TEST (ScrollscopeRecorder, AReaderSeesOnlyWholeHistoriesWhileTheWriterRuns)
{
    VScrollscopeRecorder recorder (1);
    const int points = recorder.getNumPoints();
    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        // Counting starts at 1, which keeps 0 free to mean a point not written yet.
        for (int point = 1; ! stop.load(); ++point)
        {
            // Wrapping at a million keeps the values far below 2^24, up to which a float holds
            // each whole number, so adding 1 stays exact.
            const float value = (float) (point % 1000000);
            for (int i = 0; i < VScrollscopeRecorder::defaultSamplesPerPoint; ++i)
                recorder.push (value, value, &value);
        }
    });

    // values[i × stride] for each point i.
    const auto whole = [points] (const std::vector<float>& values, int stride)
    {
        for (int i = 1; i < points; ++i)
        {
            const float before = values[(size_t) ((i - 1) * stride)], now = values[(size_t) (i * stride)];
            // A zero before accepts whatever follows, which covers the leading zeros and the start
            // of the count. So 0, 0, 1, 2 passes and 5, 6, 8 fails, as does an envelope point with
            // minimum 6 and maximum 7.
            const bool rises = before == 0.0f || now == before + 1.0f || (now == 0.0f && before == 999999.0f);
            if (! rises || (stride == 2 && values[(size_t) (i * stride + 1)] != now))
                return false;
        }
        return true;
    };

    int torn = 0, changes = 0;
    float newest = 0.0f;
    for (int read = 0; read < 20000 && torn == 0; ++read)
    {
        const float* envelope = recorder.getMinMaxA();
        const std::vector<float> minMax (envelope, envelope + 2 * points);
        const float* traceData = recorder.copyTraces()[0];
        const std::vector<float> trace (traceData, traceData + points);
        // Envelope and trace are judged separately, since the writer may add a point between the
        // two calls and they need not show the same moment.
        if (! whole (minMax, 2) || ! whole (trace, 1))
            ++torn;
        if (trace.back() != newest)
            ++changes;
        newest = trace.back();
    }
    stop = true;
    writer.join();

    EXPECT_EQ (torn, 0) << "a history read mixed two states";
    EXPECT_GT (changes, 0) << "the reader never saw a new point";
}
