#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/effects/ChorusEngine.h"

/** Stereo chorus ("Frequency" 0.01-4 Hz, "Mod_Depth" 0-1, "Mix" 0-1). Every frame is processed
    (no preview gate); a mono block runs as a pair whose right half is dropped, channels beyond the
    first two pass unchanged. */
class VChorus : public VInternalAudioProcessor
{
public:
    enum Parameter { frequencyParameter = 0, depthParameter, mixParameter };

    VChorus();
    ~VChorus() override;

    /** Rebuilds the lines for the rate under the processor lock and re-applies Frequency. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    void numChannelsChanged() override;

    const ChorusEngine& getEngine() const noexcept { return engine; }

private:
    ChorusEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VChorus)
};
