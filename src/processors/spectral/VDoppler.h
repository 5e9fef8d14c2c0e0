#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "dsp/PhaseVocoder.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/spectral/VPathData.h"

#include <atomic>
#include <memory>
#include <vector>

/** "Doppler Effect": the selection sounds as if its source travelled, at constant speed over the
    selection's duration, along a path drawn on a pad past a listener. Distance sets a level
    ("Distance_Scale"), direction a balance, and the speed toward the listener a pitch ratio
    c / (c - v) (c the speed of sound divided by "Pitch_Scale", limited to 1/16 ... 16) that a
    phase vocoder per channel applies, lagging 4095 frames (the reported latency; none with the
    pitch stage bypassed). Applied offline the path runs along the output, so the range stays
    aligned. No batch processing. */
class VDoppler : public VInternalAudioProcessor,
                 private VChangeListener
{
public:
    VDoppler();
    ~VDoppler() override;

    static constexpr int hopSize = 1024;
    static constexpr int blockSize = 4096;
    static constexpr int padLength = 4096;
    static constexpr float minimumPitchRatio = 1.0f / 16.0f;
    static constexpr float maximumPitchRatio = 16.0f;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: moves the source frame by frame and shapes the frames inside the selection. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    bool supportsBatchProcessing() const override { return false; }
    void setAudioFile (VAudioFile* file) override;
    void resetParametersToDefault() override;
    std::unique_ptr<juce::XmlElement> saveSettingsToXml() override;
    void loadSettingsFromXml (const juce::XmlElement* element) override;

    /** The pad's record: the editor's pad reads and writes it, then calls rebuildPath. */
    VPathData& getPathData() noexcept { return pathData; }
    /** Recomputes the path from the pad's record for the current selection and places the source. */
    void rebuildPath();

    /** How many frames the path takes while no document is bound (a document's selection, or
        its length, decides otherwise). */
    void setUnboundLength (juce::int64 frames);

    /** The pitch bypass ("Bypass_ToggleState" sets it too): level and pan still follow the path,
        the pitch stays. */
    void setPitchBypass (bool shouldBypass);
    bool isPitchBypassed() const noexcept { return pitchBypass; }

    struct State
    {
        juce::Point<float> source;
        double distanceGain, pan, outputGain;
        float pitchRatio;
        bool finished;
    };
    State getState() const;

    /** Where the source is, in pad pixels, as the last block or path change left it; off the pad
        (-50, -50) without a path. Any thread, without the processor lock. */
    juce::Point<float> getSourcePosition() const noexcept;
    static constexpr float offPadPosition = -50.0f;

protected:
    void audioFileClosed() override;

private:
    /** The path in pad pixels and when each segment ends, for one selection length. */
    struct Geometry
    {
        juce::Point<float> listener;
        juce::Array<juce::Point<float>> path;
        std::vector<juce::int64> segmentEnds;
        double speed = 0.0;
    };

    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;
    /** Makes the source position readable without the lock (the lock held). */
    void publishSourceLocked();
    void initialise();
    /** Off the audio thread, without the processor lock: reads the pad's record and the document. */
    Geometry buildGeometry() const;
    /** Swaps a built geometry in (the lock held) and restarts the source; the old one is handed
        back so that it is freed after the lock is released. */
    void publishGeometryLocked (Geometry& geometry);
    /** Puts the source at the path's start; allocates nothing, so the audio thread may call it. */
    void restartMotion();
    void nextSegment();
    void update (int framesElapsed);
    void placeSource (juce::int64 playPosition, bool onAudioThread = false);
    void getRange (juce::int64& start, juce::int64& end, bool onAudioThread = false) const;
    juce::Range<juce::int64> getSelection (bool onAudioThread) const;
    juce::int64 getDocumentLength (bool onAudioThread) const;

    VPathData pathData;
    VAudioFile* listenedFile = nullptr;

    std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoder>> vocoders;
    double speedOfSound = 0.0;     // pixels per frame
    double speed = 0.0;            // pixels per frame along the path
    double velocityX = 0.0, velocityY = 0.0;
    double radialSpeed = 0.0;
    double distanceScale = 3.0;
    double inversePitchScale = 1.0;
    double distanceGain = 1.0;
    double pan = 0.0;
    // The channel gains of the pan last used, worked out again only when it moves.
    double gainsPan = 0.0;
    float leftPanGain = 1.0f, rightPanGain = 1.0f;
    double outputGain = 1.0;
    float pitchRatio = 1.0f;
    juce::Point<float> listener, source { -10.0f, -10.0f };
    juce::Array<juce::Point<float>> path;
    std::vector<juce::int64> segmentEnds;
    juce::int64 frameCounter = 0;
    int segmentIndex = -1;
    int framesSinceUpdate = 0;
    int updateInterval = 220;
    int gateCounter = 0;
    juce::int64 gateBase = 0;
    bool gateOpen = false;
    juce::int64 pathHold = 0;      // frames before the path starts moving (applying: pre-roll)
    bool finished = true;
    bool pitchBypass = false;
    juce::int64 unboundLength = 0;
    juce::int64 placedAt = -1;     // the play head the source was last placed for
    std::atomic<float> shownSourceX { offPadPosition }, shownSourceY { offPadPosition };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDoppler)
};
