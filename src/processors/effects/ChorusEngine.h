#pragma once

#include "processors/core/LinearSmoother.h"

#include <cmath>
#include <vector>

/** A sine oscillator in single precision with its phase kept in [0, 2 pi). */
struct ChorusLfo
{
    static constexpr float period = 6.2831855f;

    bool stopped = false;
    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 44100.0f;
    float phaseStep = 440.0f * period / 44100.0f;

    void setFrequency (float hz) noexcept { frequency = hz; phaseStep = frequency * period / sampleRate; }
    void setSampleRate (float rate) noexcept { sampleRate = rate; phaseStep = frequency * period / sampleRate; }

    float tick() noexcept
    {
        if (stopped)
            return 0.0f;
        const float value = std::sin (phase);
        phase += phaseStep;
        while (phase >= period)
            phase -= period;
        return value;
    }
};

/** A circular delay line. */
struct ChorusLine
{
    int writeIndex = 0;
    std::vector<float> samples;

    int length() const noexcept { return (int) samples.size(); }
    /** Linear interpolation at a position in [0, length). */
    float read (float position) const noexcept;
    void write (float value) noexcept;
};

/** The stereo chorus: two delay lines read at delays that two sine oscillators sweep (left at f,
    right at 1.2 f), each side's tap fed into the other side's line, mixed with the dry signal. */
class ChorusEngine
{
public:
    static constexpr int rampFrames = 441;
    static constexpr float defaultLeftHz = 0.7f;
    static constexpr float defaultRightHz = 0.9f;

    ChorusEngine();

    /** New zeroed lines of floor(rate × 0.1) frames (write indices reduced into them), the
        oscillators at the new rate with phases kept, delays 0. The oscillators' frequencies are
        left to the caller (setFrequency). */
    void prepare (double sampleRate);
    /** Left oscillator at hz, right at 1.2 × hz. */
    void setFrequency (float hz) noexcept;
    void setDepth (float depth) noexcept { depthSmoother.setTarget (depth); }
    void setMix (float mix) noexcept { mixSmoother.setTarget (mix); }

    /** Audio thread: one stereo frame in place. */
    void processFrame (float& left, float& right) noexcept;

    float getLeftDelay() const noexcept { return leftDelay; }
    float getRightDelay() const noexcept { return rightDelay; }
    const ChorusLfo& getLeftLfo() const noexcept { return leftLfo; }
    const ChorusLfo& getRightLfo() const noexcept { return rightLfo; }
    int getLineLength() const noexcept { return leftLine.length(); }

private:
    LinearSmoother depthSmoother, mixSmoother;
    float baseDelay = 0.5f;
    float crossFeed = 0.45f;
    float leftDelay = 0.0f, rightDelay = 0.0f;
    ChorusLfo leftLfo, rightLfo;
    ChorusLine leftLine, rightLine;
};
