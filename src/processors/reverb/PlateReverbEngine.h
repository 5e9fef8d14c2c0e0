#pragma once

#include "dsp/BiquadCoefficients.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A stereo plate reverb: input band-limiting, pre-delay, four input diffusers and a
    figure-of-eight tank of two cross-coupled halves (modulated all-passes, damping, decay),
    read by output taps; two early-reflection tap lines, a late/early balance, a wet/dry mix and
    an output gain. Every line owns a fixed buffer of maxLineLength samples allocated by the
    constructor, so nothing allocates afterwards and every length is capped there. Not
    thread-safe: the owner serialises all calls. */
class PlateReverbEngine
{
public:
    static constexpr int maxLineLength = 96000;

    enum Parameter
    {
        damping = 0, decayDiffusion1, inputLowPass, decay, preDelay, size, outputGain, mix,
        balance, modulationDepth, modulationRate, inputDiffusion1, inputDiffusion2, inputHighPass,
        numParameters
    };

    /** Fixed-capacity delay line; the output of a step is the input of length steps earlier (of
        one step earlier for a line of length 1, the shortest there is). */
    struct DelayLine
    {
        DelayLine();
        void setLength (int requested) noexcept;
        void clear() noexcept;
        float step (float x) noexcept
        {
            const float out = buffer[(size_t) position];
            buffer[(size_t) position] = x;
            if (++position >= length)
                position = 0;
            return out;
        }
        /** The slot (offset + position) mod length, read after a step; offset is already
            reduced below the length. */
        float tap (int offset) const noexcept
        {
            int index = offset + position;
            if (index >= length)
                index -= length;
            return buffer[(size_t) index];
        }
        /** An offset of whatever size as tap() expects it. */
        int reduce (int offset) const noexcept { return offset < 0 ? 0 : offset % length; }

        std::vector<float> buffer;
        std::int32_t position = 0;
        std::int32_t length = 1;
    };

    /** Schroeder all-pass on a delay line, optionally with a sine-modulated first-order
        all-pass interpolated read. */
    struct Allpass
    {
        float process (float x) noexcept;
        void clearState() noexcept;

        DelayLine line;
        float g = 0.5f;
        std::int32_t depth = 0;
        float phase = 0.0f, increment = 0.0f;
        float previousDelayed = 0.0f, previousInterpolated = 0.0f;
    };

    /** Cookbook low-pass (kind 0) or high-pass (kind 1), Q 0.7071, direct form I. */
    struct Biquad
    {
        /** scratch has room for the six cookbook values, so nothing allocates. */
        void design (float newCutoff, std::vector<float>& scratch) noexcept;
        float process (float x) noexcept
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }

        void clearHistory() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

        float sampleRate = 44100.0f;
        float cutoff = 1000.0f;
        int kind = 0;
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    PlateReverbEngine();

    void setSampleRate (double newRate) noexcept { rate = (float) newRate; }
    float getSampleRate() const noexcept { return rate; }

    /** Stores one parameter (see Parameter); a size change clears every line at once. */
    void setParameter (int index, float value) noexcept;
    /** Redesigns the filters for the rate at their last cutoffs (histories stay), recomputes and
        clears every line. */
    void reset() noexcept;
    /** Renders n frames; the output holds dry and wet mixed and scaled by the gain. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

    // Read by tests and the processor.
    float getDecayFeedbackTarget() const noexcept { return 0.7995f * decayValue + 0.005f; }
    float getDecayDiffusion2() const noexcept;
    float getOutputGain() const noexcept { return gain; }
    float getInputLowPassTarget() const noexcept { return inputLowPassCutoff; }
    float getInputHighPassTarget() const noexcept { return inputHighPassCutoff; }
    const Biquad& getFilter (int index) const noexcept { return filters[index]; }
    const DelayLine& getTankLine (int index) const noexcept { return tank[index]; }
    const DelayLine& getPreDelayLine() const noexcept { return preDelayLine; }

private:
    enum Filter { lowPassLeft, lowPassRight, highPassLeft, highPassRight, dampingLeft, dampingRight };
    enum TankLine { lineA, lineB, lineC, lineD };
    enum TankAllpass { modulatedLeft, plainLeft, modulatedRight, plainRight };

    /** The pre-delay setting x is a fraction of 200 ms. */
    double preDelaySeconds() const noexcept { return (double) preDelayValue * 0.2; }
    void resizeTank() noexcept;
    void resizeFixedLines() noexcept;
    void clearInputLines() noexcept;
    void updateFilters() noexcept;
    void updateTankAllpasses() noexcept;

    Allpass inputDiffusers[4];
    Allpass tankAllpasses[4];
    Biquad filters[6];
    DelayLine preDelayLine;
    DelayLine tank[4];
    DelayLine early[2];

    float dampingValue = 18000.0f, decayDiffusion1Value = 0.7f, inputLowPassCutoff = 18000.0f;
    float preDelayValue = 4410.0f, decayValue = 0.5f, gain = 1.0f, mixValue = 1.0f, balanceValue = 1.0f;
    float inputHighPassCutoff = 20.0f, rate = 44100.0f, sizeValue = 1.0f;
    float depthSource = 16.0f, modulationRateHz = 2.0f;
    float inputDiffusion1Target = 0.75f, inputDiffusion2Target = 0.625f;

    struct Smoothed { float current = 0.0f, increment = 0.0f; };
    Smoothed smoothMix, smoothBalance, smoothInputLowPass, smoothDamping, smoothDecay, smoothInputHighPass,
             smoothDiffusion1, smoothDiffusion2;

    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    static constexpr int filterUpdateInterval = 44;
    int filterCounter = 0;

    // Tap offsets, reduced below their line's length.
    int tapsPlainLeft[3] {}, tapsPlainRight[3] {}, tapsA[4] {}, tapsB[3] {}, tapsC[4] {}, tapsD[3] {};
    int tapsE1[6] {}, tapsE2[6] {};
    std::vector<float> coefficientScratch;
};
