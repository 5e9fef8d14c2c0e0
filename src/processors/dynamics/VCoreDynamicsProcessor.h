#pragma once

#include "processors/dynamics/VCompressorEngine.h"
#include "processors/dynamics/VDynamicsProcessor.h"

#include <memory>
#include <vector>

/** What the limiter and the compressor share: per channel one gain computer keyed by its own
    input, after an input gain (unity unless the processor sets one), feeding a level history with
    one gain-reduction trace. */
class VCoreDynamicsProcessor : public VDynamicsProcessor
{
public:
    /** defaults: a new gain computer's settings before the parameters are pushed to it. */
    VCoreDynamicsProcessor (const juce::String& name, const juce::String& identifier, VCompressorEngine::Defaults defaults);
    ~VCoreDynamicsProcessor() override;

    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int getNumCores() const noexcept { return (int) cores.size(); }
    const VCompressorCore* getCore (int channel) const;

protected:
    /** Under the lock: one gain computer setting (a VCompressorEngine::Parameter) on every channel. */
    void setOnCores (double value, int which);

    float inputGain = 1.0f;

private:
    void rebuildCores() override;

    const VCompressorEngine::Defaults defaults;
    std::vector<std::unique_ptr<VCompressorCore>> cores;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCoreDynamicsProcessor)
};
