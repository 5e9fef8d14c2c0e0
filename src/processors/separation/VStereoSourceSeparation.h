#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "processors/dynamics/VAllpassCrossover.h"
#include "processors/separation/StereoSourceSeparationEngine.h"

#include <memory>

/** Vocal Removal: splits each channel of a stereo block into a low band (below "Cutoff_1"), a
    middle band and a high band (above "Cutoff_2"); the middle band goes in overlapping frames
    through a StereoSourceSeparationEngine that removes ("MuteToggleState") or keeps alone
    ("SoloToggleState") what is panned within "Width" of "Direction". Mute adds the outer bands
    back, delayed with the frame they belong to; solo drops them. The output lags the input by
    4097 frames (reported as the latency, which Apply compensates); after a prepare the first
    1025 frames are silent. Any block but a stereo one passes unchanged. */
class VStereoSourceSeparation : public VInternalAudioProcessor
{
public:
    enum Parameter { muteParameter = 0, soloParameter, directionParameter, widthParameter, cutoff1Parameter, cutoff2Parameter };

    static constexpr int frameSize = 4096;
    static constexpr int hopSize = 1024;
    static constexpr int outputRingSize = 8192;
    static constexpr int directionRange = 90;
    static constexpr int lag = frameSize + 1;

    VStereoSourceSeparation();
    ~VStereoSourceSeparation() override;

    /** Starts afresh: a new engine, cleared rings; a new rate moves the crossovers. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;

    int getMode() const noexcept { return mode; }
    /** The engine's settings (side, direction, width), or null before the first prepare. */
    const StereoSourceSeparationEngine* getEngine() const noexcept { return engine.get(); }
    double getCrossoverFrequency (int index) const noexcept { return crossovers[0][index]->getFrequency(); }

private:
    void applySettingsToEngine (StereoSourceSeparationEngine& target) const noexcept;
    void clearRings() noexcept;

    juce::AudioBuffer<float> inputRing { 2, frameSize }, outputRing { 2, outputRingSize }, frame { 2, frameSize };
    juce::AudioBuffer<float> bypass { 2, frameSize };
    std::unique_ptr<StereoSourceSeparationEngine> engine;
    std::unique_ptr<VAllpassCrossover> crossovers[2][2];   // [channel][crossover 1 or 2]
    int inputWriteIndex = 0, outputReadIndex = 0, outputWriteIndex = 0, hopCounter = 0;
    int mode = 0, direction = 45, width = 24;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoSourceSeparation)
};
