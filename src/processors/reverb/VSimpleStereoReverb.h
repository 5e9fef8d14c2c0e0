#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/reverb/StereoReverbEngine.h"

#include <memory>

/** The comb and all-pass reverb effect ("RoomSize", "Damping", "Mix", "Width"): a
    StereoReverbEngine run in place on channel 0 (mono) or channels 0 and 1. Mix sets the wet
    level and one minus it the dry level; freeze is never set. */
class VSimpleStereoReverb : public VInternalAudioProcessor
{
public:
    enum Parameter { roomSizeParameter = 0, dampingParameter, mixParameter, widthParameter };

    VSimpleStereoReverb();
    ~VSimpleStereoReverb() override;

    /** Under the processor lock: a new rate sets the engine up afresh, the same rate keeps the tail. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    void numChannelsChanged() override { const juce::ScopedLock sl (lock); }

    /** For tests: the engine, read under the processor lock. */
    const StereoReverbEngine& getEngine() const noexcept { return *engine; }

private:
    void setUpEngine();

    std::unique_ptr<StereoReverbEngine> engine;
    StereoReverbEngine::Parameters settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSimpleStereoReverb)
};
