#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/meters/VMeterEngine.h"

/** The "Loudness Meter" analyser: passes the audio unchanged and measures momentary, short-term
    and integrated loudness, the loudness range and each channel's sample and true peak, which its
    view reads on a timer. Every prepare restarts the measurement; at 8000 Hz or below nothing is
    measured. "PeakTypeComboBoxSelectedId" only remembers the view's peak choice. */
class VLoudnessMeter : public VInternalAudioProcessor,
                       public juce::ChangeBroadcaster
{
public:
    static constexpr double lowestMeasuredRate = 8000.0;   // this rate and below: nothing measured

    VLoudnessMeter();
    ~VLoudnessMeter() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: measures under the processor lock; the buffer is left as it is. Blocks of any
        length continue the measurement; nothing is allocated. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    double getSamplePeak (int channel) const { return engine.getSamplePeak (channel); }
    double getTruePeak (int channel) const   { return engine.getTruePeak (channel); }
    /** Loudness values are read from the engine; any thread. */
    const VMeterEngine& getMeterEngine() const noexcept { return engine; }
    double getSampleRate() const noexcept { return currentSampleRate; }

private:
    void notifyView();

    VMeterEngine engine;
    int blockSize = 256;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLoudnessMeter)
};
