#pragma once

#include "dsp/Random15.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/effects/NoiseColourFilter.h"

/** Generates white (Gaussian) or pink noise over every sample of every block it is given
    ("Noise_Type_SelectedID" 1 white, 2 pink; "Duration" 0-3600 s; "Amplitude" 0-1, the "Scale").
    Applied with nothing selected it inserts Duration seconds of noise at the play head; with a
    selection it replaces the selection like an effect. */
class VNoiseGenerator : public VInternalAudioProcessor
{
public:
    enum Parameter { typeParameter = 0, durationParameter, amplitudeParameter };
    enum NoiseType { white = 0, pink = 1 };

    VNoiseGenerator();
    ~VNoiseGenerator() override;

    /** Restarts the random sequence (and the pink filter's warm-up) for reproducible runs. */
    void setSeed (std::uint64_t seed);

    /** Duration seconds at the bound document's rate, truncated; 0 without a document. */
    juce::int64 getGeneratedLength() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    float getOutputGain() const noexcept { return outputGain; }
    int getNoiseType() const noexcept { return noiseType; }

private:
    float nextWhite() noexcept;
    float nextUniform() noexcept;
    void updateGain();

    Orbalune::SignalProcessing::Random15 random;
    NoiseColourFilter pinkingFilter;
    int noiseType = white;
    float duration = 5.0f;
    float outputGain = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNoiseGenerator)
};
