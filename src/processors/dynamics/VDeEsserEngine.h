#pragma once

#include "processors/dynamics/VAllpassCrossover.h"
#include "processors/dynamics/VCompressorEngine.h"
#include "processors/filters/VCascadeFilter.h"

#include <array>
#include <memory>

/** One channel of the de-esser: the side chain is band-limited to the sibilance band (sixth-order
    Butterworth high-pass at the split frequency and low-pass at the detector cutoff) and drives a
    gain computer. Wide band, the gain applies to the whole sample; split band, an all-pass
    crossover at the split frequency divides the sample and only the upper band is reduced.
    setParameter runs off the audio thread under the owner's lock.
*/
class VDeEsserEngine
{
public:
    enum Parameter
    {
        thresholdParameter = 0,
        ratioParameter = 1,
        lookAheadParameter = 2,       // ms; kept for the record, the owner does the delaying
        splitFrequencyParameter = 3,  // Hz: lower edge of the detector band and crossover
        detectorCutoffParameter = 4   // Hz: upper edge of the detector band
    };

    static constexpr double attackTime = 0.01;
    static constexpr double releaseTime = 0.05;
    static constexpr double rmsTime = 0.005;
    static constexpr int detectorOrder = 6;

    VDeEsserEngine (double sampleRate, double ratio, double thresholdDb, double lookAheadMs,
                    double splitFrequency, double detectorCutoff);

    void setParameter (int which, double value);

    /** Audio thread: input reduced by the gain the side chain calls for. */
    float processSample (float input, float sidechain) noexcept;
    /** Audio thread: one detector step without gain computation. */
    double detect (float sidechain) noexcept;

    /** Clears the detector filters and the crossover. */
    void reset();
    void setWideBand (bool shouldBeWideBand) noexcept { wideBand = shouldBeWideBand; }
    bool isWideBand() const noexcept { return wideBand; }

    float getGainDb() const noexcept        { return compressor.getGainDb(); }
    double getMeanSquare() const noexcept   { return compressor.getMeanSquare(); }
    const VCompressorEngine& getCompressor() const noexcept { return compressor; }
    double getSplitFrequency() const noexcept { return splitFrequency; }
    double getDetectorCutoff() const noexcept { return detectorCutoff; }

private:
    /** A designed detector filter's second-order sections, run inline: the same arithmetic as
        the filter's own sections (each output rounded to single precision) without their
        indirections, since the detector runs for every sample. */
    struct SectionCascade
    {
        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
            double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        };
        static constexpr int maxSections = 8;

        /** Takes the filter's coefficients and clears the histories, as a full redesign of the
            filter does; false when a section is not of second order (the filter then runs itself). */
        bool load (const VCascadeFilter& filter) noexcept;
        double processSample (double x) noexcept;
        void reset() noexcept;

        std::array<Section, maxSections> sections;
        int numSections = 0;
    };

    float filterSideChain (float x) noexcept;
    /** Reloads the inline copy of a redesigned detector filter. */
    void loadDetector (SectionCascade& cascade, const VCascadeFilter& filter) noexcept;

    double sampleRate;
    double splitFrequency;
    double detectorCutoff;
    bool wideBand = true;
    VCompressorEngine compressor;
    VCascadeFilter detectorLowPass;
    VCascadeFilter detectorHighPass;
    SectionCascade lowPassSections, highPassSections;
    bool inlineDetectors = false;
    VAllpassCrossover crossover;

    JUCE_DECLARE_NON_COPYABLE (VDeEsserEngine)
};
