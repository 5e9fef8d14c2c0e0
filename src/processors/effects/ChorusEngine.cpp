/*
 * Produces a stereo chorus from two cross-fed delay lines with swept read positions. Each frame
 * advances the smoothed depth and the oscillators, derives both delays in frames, reads both taps,
 * writes both lines and finally blends tap and input. prepare sizes and clears the lines and must
 * run again when the sample rate changes.
 */
#include "processors/effects/ChorusEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lineSeconds = 0.1f;
constexpr float tinyFraction = 1.0f / 8388608.0f;   // 2^-23

float wrapPosition (float position, int length) noexcept
{
    // With a length of 4410, a write index of 10 and a delay of 111 frames, -101 becomes 4309.
    while (position >= (float) length)
        position -= (float) length;
    while (position < 0.0f)
        position += (float) length;
    return position;
}
} // namespace

float ChorusLine::read (float position) const noexcept
{
    const int n = length();
    int i = (int) position;
    // Wrapping a tiny negative position can round up to the length itself. The index then stays at
    // n - 1 with f = 1, and the interpolation yields sample 0, the right neighbour on the circle.
    i = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
    const float f = position - (float) i;
    if (f == 0.0f || std::abs (f) < tinyFraction)
        return samples[(size_t) i];
    const int j = i + 1 >= n ? 0 : i + 1;
    return samples[(size_t) i] + (samples[(size_t) j] - samples[(size_t) i]) * f;
}

void ChorusLine::write (float value) noexcept
{
    const int n = length();
    writeIndex %= n;
    samples[(size_t) writeIndex] = value;
    writeIndex = (writeIndex + 1) % n;
}

ChorusEngine::ChorusEngine()
{
    depthSmoother.reset (0.5f, rampFrames);
    mixSmoother.reset (0.5f, rampFrames);
    prepare (44100.0);
    setFrequency (0.5f);
}

void ChorusEngine::prepare (double sampleRate)
{
    const int length = std::max (1, (int) std::floor (sampleRate * lineSeconds));
    for (auto* line : { &leftLine, &rightLine })
    {
        line->samples.assign ((size_t) length, 0.0f);
        line->writeIndex %= length;
    }
    leftDelay = rightDelay = 0.0f;
    leftLfo.setSampleRate ((float) sampleRate);
    rightLfo.setSampleRate ((float) sampleRate);
}

void ChorusEngine::setFrequency (float hz) noexcept
{
    leftLfo.setFrequency (hz);
    rightLfo.setFrequency (1.2f * hz);
}

void ChorusEngine::processFrame (float& left, float& right) noexcept
{
    const float depth = depthSmoother.next();
    // The offset of 1.01 keeps the sweep above zero: at depth 1 it spans about 1 to 201 frames, so
    // with a baseDelay of 0.5 the left delay runs from about 101 to 301.
    const float a = (leftLfo.tick() + 1.01f) * depth * 100.0f;
    const float b = (rightLfo.tick() + 1.01f) * depth * 100.0f;
    leftDelay = baseDelay * 200.0f + a + 0.002f;
    rightDelay = b + baseDelay * 220.0f + 0.0015f;

    // Both taps are read before either line is written, so neither side's feedback depends on
    // which is handled first.
    const float tapL = leftLine.read (wrapPosition ((float) leftLine.writeIndex - leftDelay, leftLine.length()));
    const float tapR = rightLine.read (wrapPosition ((float) rightLine.writeIndex - rightDelay, rightLine.length()));

    leftLine.write (crossFeed * tapR + left);
    rightLine.write (crossFeed * tapL + right);

    const float mix = mixSmoother.next();
    left = (1.0f - mix) * left + mix * tapL;
    right = (1.0f - mix) * right + mix * tapR;
}
