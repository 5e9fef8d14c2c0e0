#pragma once

#include "processors/VInternalAudioProcessor.h"
#include "processors/analysis/OscilloscopeCapture.h"

#include <memory>
#include <vector>

/** The oscilloscope analyser: audio passes unchanged while each channel's OscilloscopeCapture
    records a 25 ms trace from a rising zero crossing (1102 samples at any rate: captures run at a
    fixed 44.1 kHz) and holds it until the display re-arms the channel. */
class VOscilloscope : public VInternalAudioProcessor
{
public:
    static constexpr float captureRate = 44100.0f;

    VOscilloscope();
    ~VOscilloscope() override;

    void prepareToPlay (double, int) override {}
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    void processorLayoutsChanged() override;

    int getCaptureLength();
    int getNumChannels();
    /** The first channel's trace is complete. */
    bool isFull();
    /** Copies a channel's trace (getCaptureLength() samples) under the lock; false for a channel
        that has no capture. */
    bool copyCaptureData (int channel, float* destination);
    /** Clears a channel's full mark; its next trace waits for a rising crossing. */
    void rearm (int channel);

private:
    void createCaptures();

    std::vector<std::unique_ptr<OscilloscopeCapture>> captures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VOscilloscope)
};
