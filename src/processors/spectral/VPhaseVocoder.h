#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "dsp/PhaseVocoder.h"
#include "processors/core/VDocumentPrefetch.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** "Time and Pitch": changes the duration (Time_Ratio, a speed factor) and independently the
    pitch (Freq_Ratio) with one phase vocoder per channel. Applied offline: consecutive
    processOffline calls form one stream, and finishOffline completes it to exactly
    round (input frames / Time_Ratio) frames, aligned with the input. Live preview ignores the
    block it is given and plays the bound document at the stretched speed, read ahead for it by
    a background thread (the audio thread never reads the document). Each pass of the preview
    plays Apply's result of the document (or the loop) from where it started, after the
    vocoder's latency: a loop starts again only once the whole processed loop has played, with
    the next pass's vocoders primed from the loop's start meanwhile, so it follows without a gap,
    and the preview tells playback which document frame is being heard. */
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

    /** Audio thread, after a block: the document frame heard at frame `frame` of the block (its
        length: the frame after it); -1 when the last block was not previewed. */
    juce::int64 getPreviewSourcePosition (int frame) const override;
    /** True while the read-ahead has fewer than frames frames ready where the preview reads next
        (and the document goes on there): a block now might find nothing to read. The audio
        thread, or while no block runs (a test that runs the device's blocks itself). */
    bool isReadAheadShort (int frames) const;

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
    /** Takes the loop range and length from the document (not on the audio thread). */
    void followEditRange (VAudioFile& file);
    /** A new pass of the preview from position: the vocoders start empty. */
    void startPass (juce::int64 position);
    /** Starts priming the loop's next pass: its vocoders start empty, at the pass's ratios. */
    void beginNextPass();
    /** Audio thread: feeds the next pass's vocoders the loop [start, end) from where they got
        to, at most budget frames (silence past the end, as Apply flushes), dropping the head
        Apply drops; true once its first frame of Apply's result is ready. False when the budget
        is spent or the read-ahead has nothing yet. */
    bool primeNextPass (juce::int64 start, juce::int64 end, int numChannels, juce::int64 budget);
    /** The document frame heard when the pass has put out `emitted` frames. */
    juce::int64 heardAt (juce::int64 emitted, juce::int64 passEnd, juce::int64 passLength) const;
    /** Whether a play head was reported from the preview's own recent blocks. */
    bool wasHeardRecently (juce::int64 position) const;
    void rememberHeard (juce::int64 first, juce::int64 last);
    void startOfflineStream();
    /** Moves what the vocoders queued into the pending offline output. */
    void collectOffline();
    /** Hands up to maxFrames pending frames, after the dropped head, to output. */
    void emitOffline (juce::AudioBuffer<float>& output, juce::int64 maxFrames);
    float getSpeed() const;
    /** round (frames / speed) for the current speed as it was set. */
    juce::int64 getStretchedLength (juce::int64 frames) const;

    std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoder>> vocoders;
    // The loop's next pass, fed from the loop's start while the playing pass's tail comes out:
    // primeRead frames of the loop in, primeDropped frames of its head dropped.
    std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoder>> nextVocoders;
    bool priming = false;
    juce::int64 primeRead = 0, primeDropped = 0;
    std::vector<int> fillPositions;
    juce::int64 readPosition = 0;
    juce::int64 lastPlayPosition = 0;
    juce::int64 playPositionBound = 0; // the farthest playback can have moved the play head
    bool suspended = false;
    juce::AudioBuffer<float> readBuffer;
    std::atomic<juce::int64> loopStart { 0 }, loopEnd { 0 }, documentLength { 0 };

    // The preview's pass: Apply's result of [passStart, end) behind passHead frames of latency,
    // passEmitted frames of it put out so far, at the ratios the pass was set up for.
    juce::int64 passStart = 0, passEmitted = 0, passHead = 0;
    float passTimeRatio = 1.0f, passPitchRatio = 1.0f;
    // The document frame heard at each frame of the last block (and after it), valid after a
    // previewed block; the ranges heard over the last blocks, which playback reports back.
    std::vector<juce::int64> heardPositions;
    int heardFrames = -1;
    std::array<juce::Range<juce::int64>, 16> recentlyHeard {};
    size_t nextRecentlyHeard = 0;
    VAudioFile* listenedFile = nullptr; // the document whose change messages arrive here
    VDocumentPrefetch prefetch;         // the document as the preview reads it, filled ahead

    // The offline stream of one application.
    bool offlineStarted = false;
    juce::int64 offlineFramesIn = 0, offlineFramesOut = 0, offlineHeadToDrop = 0;
    std::vector<std::vector<float>> offlinePending;
    std::vector<std::unique_ptr<AnalysisAhead>> analysisAhead; // one per channel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhaseVocoder)
};
