#pragma once

#include "processors/analysis/OscilloscopeCapture.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <memory>
#include <vector>

/** The oscilloscope analyser: audio passes unchanged while each channel's OscilloscopeCapture
    records a 25 ms trace from a rising zero crossing (1102 samples at any rate: captures run at a
    fixed 44.1 kHz) and holds it until the display re-arms the channel.

    The captures belong to the audio thread. A complete trace is published into a copy guarded by
    the publish lock, which the audio thread only tries (a busy lock delays the publishing by a
    block, never the audio); the display's calls below take only that lock. */
class VOscilloscope : public VInternalAudioProcessor
{
public:
    static constexpr float captureRate = 44100.0f;

    VOscilloscope();
    ~VOscilloscope() override;

    void prepareToPlay (double, int) override {}
    /** Audio thread: under the processor lock; allocates nothing and never waits for a reader. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    int getCaptureLength();
    /** The number of captures, one per channel of the current layout. */
    int getNumChannels();
    /** The first channel's trace is complete and not yet re-armed. */
    bool isFull();
    /** Copies a channel's last complete trace (getCaptureLength() samples); false for a channel
        that has no capture. */
    bool copyCaptureData (int channel, float* destination);
    /** Clears a channel's full mark; the audio thread resets its capture (OscilloscopeCapture::reset)
        before the next block, after which the next trace waits for a rising crossing. */
    void rearm (int channel);
    /** The readers' lock: held by a reader, it delays the publishing, never the audio. */
    juce::CriticalSection& getPublishLock() noexcept { return publishLock; }

private:
    /** What readers see of one channel. */
    struct Published
    {
        std::vector<float> trace;
        bool full = false;
        bool rearmRequested = false;
    };

    void createCaptures();

    std::vector<std::unique_ptr<OscilloscopeCapture>> captures;
    std::vector<Published> published;
    juce::CriticalSection publishLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VOscilloscope)
};
