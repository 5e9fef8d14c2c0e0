#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/spectral/PitchCorrector.h"

#include <array>
#include <memory>
#include <vector>

/** "Pitch Correction": pulls each channel's pitch toward the nearest note of a key
    ("Key_ComboBoxSelectedId", 1 C ... 12 B) and scale ("Scale_ComboBoxSelectedId", 1 chromatic,
    2 major, 3 minor). Every 100 ms per channel a detector names the pitch and the channel's
    vocoder is retuned; the output lags by 2047 frames (the reported latency). Channels beyond
    the correctors pass unchanged. The analyses are traced to standard output from the message
    thread, never from the audio thread. */
class AnalysisAhead;

class VAutotune : public VInternalAudioProcessor,
                  private juce::Timer
{
public:
    VAutotune();
    ~VAutotune() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Detector and vocoder per sample, an analysis every 100 ms per channel. Applied offline
        (non-real-time) the channels run in parallel. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    /** The pitch ratio a channel's vocoder applies now; 1 for a channel without corrector. */
    float getPitchRatio (int channel) const;
    /** Analyses run so far on a channel since preparation. */
    int getNumAnalyses (int channel) const;

private:
    struct TraceRecord
    {
        double detected = 0.0;
        double target = 0.0;
        int note = -1;
    };

    /** One channel's correction; its analyses go to collected when given, else to the trace. */
    void processChannel (float* samples, int numSamples, int channel, std::vector<TraceRecord>* collected);
    void trace (const TraceRecord& record);
    void createCorrectors();
    void applyKeyAndScale();
    void timerCallback() override;

    std::vector<std::unique_ptr<PitchCorrector>> correctors;
    std::vector<std::unique_ptr<AnalysisAhead>> analysisAhead; // one per channel, offline only
    std::vector<int> analysisCounters;
    std::vector<int> analysisTotals;
    int keyOffset = 3;
    int scale = PitchCorrector::chromatic;

    // Single producer (processing, under the lock), single consumer (the timer).
    static constexpr int traceCapacity = 64;
    juce::AbstractFifo traceFifo { traceCapacity };
    std::array<TraceRecord, traceCapacity> traceRecords;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAutotune)
};
