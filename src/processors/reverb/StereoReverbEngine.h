#pragma once

#include "processors/core/LinearSmoother.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VCascadeFilter;

/** Comb and all-pass stereo reverb: eight damped feedback combs and four all-passes per channel
    (the right channel's lines 23 samples longer at 44.1 kHz), wet and dry gains that glide over
    10 ms, and per wet channel a 160 Hz high-pass and a 4400 Hz low-pass (relative to 44.1 kHz).
    Buffers change only in setSampleRate; processing allocates nothing. Not thread-safe: the
    owner serialises all calls. */
class StereoReverbEngine
{
public:
    struct Parameters
    {
        float roomSize = 0.5f, damping = 0.5f, wetLevel = 0.33f, dryLevel = 0.4f, width = 1.0f, freezeMode = 0.0f;
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    static constexpr int stereoSpread = 23;
    static constexpr double tuningRate = 44100.0;

    StereoReverbEngine();
    ~StereoReverbEngine();

    /** Line lengths for the rate (buffers cleared), glides of 10 ms that settle at once. */
    void setSampleRate (double rate);
    /** Moves the filter cutoffs with the rate, keeping their ratio to it. */
    void updateFilterSampleRate (double rate);
    void setParameters (const Parameters& parameters);
    const Parameters& getParameters() const noexcept { return parameters; }
    /** Clears the comb and all-pass buffers; glides and filters stay. */
    void reset();

    /** Audio thread: in place. */
    void processStereo (float* left, float* right, int numSamples) noexcept;
    /** Audio thread: in place, the left lines only; the cross-channel wet gain is left alone. */
    void processMono (float* samples, int numSamples) noexcept;

    // What tests read.
    const LinearSmoother& getDamping() const noexcept   { return damping; }
    const LinearSmoother& getFeedback() const noexcept  { return feedback; }
    const LinearSmoother& getDryGain() const noexcept   { return dryGain; }
    const LinearSmoother& getWetGain1() const noexcept  { return wetGain1; }
    const LinearSmoother& getWetGain2() const noexcept  { return wetGain2; }
    float getInputGain() const noexcept { return inputGain; }
    int getCombLength (int channel, int index) const noexcept { return combs[channel][index].length; }
    int getAllpassLength (int channel, int index) const noexcept { return allpasses[channel][index].length; }
    /** 0 the high-pass, 1 the low-pass of a channel's wet chain. */
    const VCascadeFilter& getFilter (int channel, int index) const noexcept;

private:
    struct Comb
    {
        std::vector<float> buffer;
        std::int32_t length = 0, index = 0;
        float state = 0.0f;
        float process (float x, float dampingValue, float feedbackValue) noexcept;
    };

    struct Allpass
    {
        std::vector<float> buffer;
        std::int32_t length = 0, index = 0;
        float process (float x) noexcept;
    };

    float runChannel (int channel, float input, float dampingValue, float feedbackValue) noexcept;
    float runFilters (int channel, float x) noexcept;

    Parameters parameters;
    Comb combs[2][numCombs];
    Allpass allpasses[2][numAllpasses];
    LinearSmoother damping, feedback, dryGain, wetGain1, wetGain2;
    float inputGain = 0.015f;
    std::vector<std::unique_ptr<VCascadeFilter>> filters[2];
    double filterCutoffs[2][2] {};
    double filterRate = tuningRate;
};
