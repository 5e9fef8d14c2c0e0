/*
 * Runs the pitch estimator on pure sines, on input that has no pitch, and on a small ring whose
 * read order is checked.
 */
#include <gtest/gtest.h>

#include "processors/spectral/YinFFT.h"

#include <cmath>

TEST (YinFFT, SinesGiveTheirPitch)
{
    struct Case { double frequency, rate, expected; };
    for (const auto c : { Case { 441.0, 44100.0, 441.02 }, Case { 440.0, 48000.0, 440.02 },
                          Case { 1000.0, 48000.0, 1000.21 }, Case { 100.0, 44100.0, 100.00 } })
    {
        YinFFT yin (2048, (std::uint64_t) c.rate, 0.15);
        // 4096 samples fill the 2048-sample ring twice over, so the estimate also has to cope with
        // a ring that has wrapped.
        for (int i = 0; i < 4096; ++i)
            yin.pushSample ((float) std::sin (2.0 * M_PI * c.frequency * i / c.rate));

        // Twice: the plans and arrays are reused.
        EXPECT_NEAR (yin.getPitch(), c.expected, c.expected * 0.001) << c.frequency;
        EXPECT_NEAR (yin.getPitch(), c.expected, c.expected * 0.001) << c.frequency;
    }
}

TEST (YinFFT, SilenceAndTinyBuffersGiveNoPitch)
{
    YinFFT silence (2048, 44100, 0.15);
    const double pitch = silence.getPitch();
    // With no samples pushed the result is NaN, which fails every ordered comparison, so a
    // caller's pitch > 0 test rejects it just as it rejects 0.
    EXPECT_TRUE (std::isnan (pitch));
    EXPECT_FALSE (pitch > 0.0);

    YinFFT tiny (4, 44100, 0.15);
    for (int i = 0; i < 4; ++i)
        tiny.pushSample ((float) i);
    EXPECT_EQ (tiny.getPitch(), 0.0);
}

TEST (YinFFT, RingStartsAtTheOldestSample)
{
    YinFFT yin (16, 44100, 0.15);
    for (int i = 1; i <= 16; ++i)
        yin.pushSample ((float) i);
    EXPECT_EQ (yin.getSample (0), 1.0f);
    EXPECT_EQ (yin.getSample (15), 16.0f);
    // The 17th sample replaces the 1 in the 16-sample ring.
    yin.pushSample (17.0f);
    EXPECT_EQ (yin.getSample (0), 2.0f);
}
