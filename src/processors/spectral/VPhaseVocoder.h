#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "dsp/PhaseVocoder.h"
#include "processors/core/VDocumentPrefetch.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** "Time and Pitch": changes the duration (Time_Ratio, a speed factor) and independently the
    pitch (Freq_Ratio) with one phase vocoder per channel. Applied offline: consecutive
    processOffline calls form one stream, and finishOffline completes it to exactly
    round (input frames / Time_Ratio) frames, aligned with the input. Live preview ignores the
    block it is given and plays the bound document at the stretched speed, read ahead for it by
    a background thread (the audio thread never reads the document). */
class AnalysisAhead;

class VPhaseVocoder : public VInternalAudioProcessor,
                      private VChangeListener
{
public:
    VPhaseVocoder();
    ~VPhaseVocoder() override;

    static constexpr int hopSize = 512;
    static constexpr int blockSize = 4096;
    static constexpr int padLength = 4096;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread, live preview: the stretched document from the preview's read position. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override;
    void finishOffline (juce::AudioBuffer<float>& output) override;
    bool needsOfflineProcessing() const override { return true; }
    void setAudioFile (VAudioFile* file) override;

    /** The editor's "Live Preview" switch (suspended = off); resuming restarts at the play head. */
    void setSuspended (bool shouldBeSuspended);
    /** The length Apply processes, in seconds: the bound document's selection, or the whole
        document without one; 0 without a document. */
    float getInputDurationSeconds() const;
    /** Message thread: called when the bound document's selection or audio changed, so that
        getInputDurationSeconds may give another value. */
    std::function<void()> onInputChanged;

    /** round (frames / speed), half away from zero, for a speed given as a decimal: exact in
        integers, so a long document is not cut short by the speed's float rounding. */
    static juce::int64 stretchedLength (juce::int64 frames, QMParameter::Decimal speed);

protected:
    void audioFileClosed() override;

private:
    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;
    void createVocoders();
    void startOfflineStream();
    /** Moves what the vocoders queued into the pending offline output. */
    void collectOffline();
    /** Hands up to maxFrames pending frames, after the dropped head, to output. */
    void emitOffline (juce::AudioBuffer<float>& output, juce::int64 maxFrames);
    float getSpeed() const;
    /** round (frames / speed) for the current speed as it was set. */
    juce::int64 getStretchedLength (juce::int64 frames) const;

    std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoder>> vocoders;
    std::vector<int> fillPositions;
    juce::int64 readPosition = 0;
    juce::int64 lastPlayPosition = 0;
    juce::int64 playPositionBound = 0; // the farthest playback can have moved the play head
    bool suspended = false;
    juce::AudioBuffer<float> readBuffer;
    std::atomic<juce::int64> loopEnd { 0 };
    VAudioFile* listenedFile = nullptr; // the document whose change messages arrive here
    VDocumentPrefetch prefetch;         // the document as the preview reads it, filled ahead

    // The offline stream of one application.
    bool offlineStarted = false;
    juce::int64 offlineFramesIn = 0, offlineFramesOut = 0, offlineHeadToDrop = 0;
    std::vector<std::vector<float>> offlinePending;
    std::vector<std::unique_ptr<AnalysisAhead>> analysisAhead; // one per channel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhaseVocoder)
};
