/*
 * Computes a phaser sample by sample, with the oscillator phase, stage states and last output
 * carried between calls.
 */
#include "processors/effects/PhaserEngine.h"

#include <cmath>

void PhaserEngine::setRate (float hz, double sampleRate) noexcept
{
    rate = hz;
    phaseStep = (float) (hz / sampleRate) * twoPi;
}

float PhaserEngine::process (float x) noexcept
{
    const float s = std::sin (phase);
    phase += phaseStep;
    while (phase >= twoPi)
        phase -= twoPi;

    const float d = sweepMinimum + (sweepMaximum - sweepMinimum) * (s + 1.0f) * 0.5f;
    // A sweep value of 0 gives a coefficient of 1, and a value of 1 gives 0.
    const float c = (1.0f - d) / (1.0f + d);
    for (auto& coefficient : coefficients)
        coefficient = c;

    // The feedback uses the previous call's output, since this one's does not exist yet.
    float u = x + feedback * lastOutput;
    for (int stage = numStages - 1; stage >= 0; --stage)
    {
        const float v = states[stage] - coefficients[stage] * u;
        states[stage] = coefficients[stage] * v + u;
        u = v;
    }

    lastOutput = u;
    return x + u * depth;
}
