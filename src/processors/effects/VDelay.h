#pragma once

#include "processors/core/LinearSmoother.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/filters/VCascadeFilter.h"

#include <array>
#include <memory>
#include <vector>

/** One channel's echo: a delay line with unfiltered feedback whose output passes a low-pass and
    a high-pass filter before it is mixed with the dry sample. */
class DelayLine
{
public:
    /** The longest delay in seconds; each line holds that much at its rate. */
    static constexpr double maximumSeconds = 2.0;
    static constexpr int mixRampFrames = 441;

    DelayLine();

    /** The delay in seconds; the length follows it at every rate given to setSampleRate. */
    void setDelayTime (float seconds) noexcept;
    /** Not on the audio thread: a new rate resizes the line (cleared) for 2 s at it. */
    void setSampleRate (double sampleRate);
    void setFeedback (float factor) noexcept { feedback = factor; }
    void setMix (float mix) noexcept { mixSmoother.setTarget (mix); }

    /** Audio thread: one sample. */
    float process (float x) noexcept;

    int getLength() const noexcept { return length; }
    int getCapacity() const noexcept { return (int) buffer.size(); }
    float getDelayTime() const noexcept { return delayTime; }
    float getMixTarget() const noexcept { return mixSmoother.target; }

    VCascadeFilter lowPass, highPass;

private:
    void updateLength() noexcept;

    int writePosition = 0;
    int length = 0;
    float delayTime = 0.0f;
    float feedback = 0.0f;
    double rate = 44100.0;
    LinearSmoother mixSmoother;
    std::vector<float> buffer;
};

/** Echo on every channel ("Delay_Time<n>" 0-2 s and "Feedback<n>" 0-1 for each of 32 channels,
    "Mix", "LowPass_Cutoff", "HighPass_Cutoff"). Every frame is processed (no preview gate). */
class VDelay : public VInternalAudioProcessor
{
public:
    static constexpr int mixParameter = 2 * maximumChannelCount;
    static constexpr int lowPassParameter = mixParameter + 1;
    static constexpr int highPassParameter = mixParameter + 2;

    VDelay();
    ~VDelay() override;

    /** Under the processor lock: a new rate recomputes every length and redesigns the filters. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    const DelayLine& getLine (int channel) const { return *lines[(size_t) channel]; }

private:
    void setCutoff (bool lowPass, float hz);

    std::array<std::unique_ptr<DelayLine>, maximumChannelCount> lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDelay)
};
