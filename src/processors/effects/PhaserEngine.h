#pragma once

/** Six first-order all-pass stages swept between two delay parameters by a sine LFO, with
    feedback; the all-pass output is added to the input at a depth. One sample per call, no lock,
    no allocation: the owner locks around it. */
class PhaserEngine
{
public:
    static constexpr int numStages = 6;
    static constexpr float twoPi = 6.2831855f;

    /** Audio thread: one sample. */
    float process (float x) noexcept;

    /** The sweep's bounds, as fractions of half the sample rate. */
    void setRange (float minimum, float maximum) noexcept { sweepMinimum = minimum; sweepMaximum = maximum; }
    /** The LFO rate in Hz and, from it, the phase step for a sample rate. */
    void setRate (float hz, double sampleRate) noexcept;
    void updateSampleRate (double sampleRate) noexcept { setRate (rate, sampleRate); }
    void setFeedback (float factor) noexcept { feedback = factor; }
    void setDepth (float amount) noexcept { depth = amount; }

    float getPhase() const noexcept { return phase; }
    float getPhaseStep() const noexcept { return phaseStep; }
    float getSweepMinimum() const noexcept { return sweepMinimum; }
    float getRate() const noexcept { return rate; }

private:
    float coefficients[numStages] {};
    float states[numStages] {};
    float sweepMinimum = 0.0f, sweepMaximum = 0.0f;
    float feedback = 0.0f;
    float phase = 0.0f, phaseStep = 0.0f;
    float depth = 0.0f;
    float rate = 0.0f;
    float lastOutput = 0.0f;
};
