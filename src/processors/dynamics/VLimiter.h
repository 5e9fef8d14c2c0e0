#pragma once

#include "processors/dynamics/VCompressorEngine.h"
#include "processors/dynamics/VDynamicsProcessor.h"

/** The "Limiter": per channel a gain computer at a fixed ratio of 30 behind an input gain, with
    the output gain as make-up. Feeds a level history with one gain-reduction trace and, while
    shown, a spectrum of the output. */
class VLimiter : public VDynamicsProcessor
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

    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setParameter (int index, float normalisedValue) override;

    float getInputGain() const noexcept { return inputGain; }
    int getNumCores() const noexcept { return (int) cores.size(); }
    const VCompressorCore* getCore (int channel) const;

private:
    void rebuildCores() override;

    std::vector<std::unique_ptr<VCompressorCore>> cores;
    float inputGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLimiter)
};
