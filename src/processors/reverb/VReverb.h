#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/reverb/PlateReverbEngine.h"

#include <vector>

/** The plate reverb effect: fourteen parameters mapped one to one onto a PlateReverbEngine,
    which renders channels 0 and 1 (channel 0 into both inputs for a mono block) with its own
    wet/dry mix and gain. Runs at the current document's rate when one is ready. */
class VReverb : public VInternalAudioProcessor
{
public:
    enum Parameter
    {
        dampingFrequency = 0, density, bandwidthFrequency, decay, preDelay, size, gain, mix, earlyMix,
        modulationDepth, modulationRate, diffuser1, diffuser2, bandwidthHighPass
    };

    VReverb();
    ~VReverb() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;

    /** For tests: the engine, read under the processor lock. */
    const PlateReverbEngine& getEngine() const noexcept { return engine; }

private:
    void resetEngineForRate();
    void sizeOutputs (int frames);

    PlateReverbEngine engine;
    std::vector<float> outputLeft, outputRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VReverb)
};
