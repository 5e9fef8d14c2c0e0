#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/meters/VMeterEngine.h"

/** The processor behind the main view's level meter ("LevelMeter"): it sits in the playback chain,
    passes the audio unchanged and measures each channel's true peak, which the meter view reads
    on its timer. No parameters. A buffer of another length than the last restarts the levels. */
class VLevelMeter : public VInternalAudioProcessor,
                    public juce::ChangeBroadcaster
{
public:
    VLevelMeter();
    ~VLevelMeter() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: measures, under the processor lock; the buffer is left as it is. Allocates
        nothing; channels beyond the engine's maximum are not measured. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    int getNumPrograms() override { return 0; }

    /** The last published true peak of a channel (linear); any thread. */
    double getTruePeak (int channel) const { return engine.getTruePeak (channel); }
    const VMeterEngine& getMeterEngine() const noexcept { return engine; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    void layoutChanged();

    VMeterEngine engine;
    int blockSize = 256;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLevelMeter)
};
