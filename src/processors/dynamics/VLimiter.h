#pragma once

#include "processors/dynamics/VCoreDynamicsProcessor.h"

/** The "Limiter": per channel a gain computer at a fixed ratio of 30 behind an input gain, with
    the output gain as make-up. Feeds a level history with one gain-reduction trace and, while
    shown, a spectrum of the output. */
class VLimiter : public VCoreDynamicsProcessor
{
public:
    enum ParameterIndex
    {
        thresholdIndex = 0,   // "ThreshDB"
        attackIndex = 1,      // "TAttack", ms
        releaseIndex = 2,     // "TRelease", ms
        inputGainIndex = 3,   // "InputGain", dB
        outputGainIndex = 4   // "OutputGain", dB
    };

    static constexpr double ratio = 30.0;

    VLimiter();
    ~VLimiter() override;

    void parameterChanged (int index, double plainValue) override;

    float getInputGain() const noexcept { return inputGain; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLimiter)
};
