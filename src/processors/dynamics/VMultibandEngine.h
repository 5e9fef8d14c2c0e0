#pragma once

#include "processors/dynamics/VAllpassCrossover.h"
#include "processors/dynamics/VCompressorEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** The per-channel core of the multiband compressor: three all-pass crossovers split each sample
    into four bands (the middle crossover first, its low half split by the low crossover and its
    high half by the high one, each half passed through an all-pass with the phase of the other
    half's crossover), and each band is compressed by its own gain computer with the band as its
    own side chain. With every gain at 1 the bands sum to an all-pass copy of the input.
    Crossover changes glide. setParameter runs off the audio thread under the owner's lock.
*/
class VMultibandEngine
{
public:
    static constexpr int numBands = 4;
    static constexpr int numCrossovers = 3;

    /** What setParameter's kind selects. */
    enum Kind
    {
        compressorKind = 0,   // which: a VCompressorEngine::Parameter of band's compressor
        crossoverKind = 1     // which: crossover 0, 1 or 2; value in Hz; band unused
    };

    explicit VMultibandEngine (double sampleRate);

    /** The initial crossover frequencies for a rate: 1, 3 and 10 kHz from 40 kHz on, else the
        rate times 1000, 2000 and 10000 / 44100. */
    static std::array<double, numCrossovers> getDefaultCrossovers (double sampleRate);

    void setParameter (int band, int kind, int which, double value);

    /** Audio thread: the four compressed band samples, lowest band first. */
    std::array<float, numBands> processSample (float x) noexcept;

    /** Audio thread: the crossovers alone, one sample into its four band samples. */
    void split (float x, float* bands) noexcept;
    /** Audio thread: split on n samples of each of two engines in step (isInStepWith), their
        crossovers side by side; bandsA[band][i] and bandsB[band][i] receive the results of split
        on sample i, exactly. */
    static void splitPair (VMultibandEngine& a, VMultibandEngine& b, const float* xa, const float* xb,
                           float* const* bandsA, float* const* bandsB, int n) noexcept;
    /** Audio thread: n split samples of each band (at most VCompressorEngine::maxRun) through the
        band compressors in place; gainsDb[band] receives the band's gain in dB after each sample.
        split followed by compress on one sample is processSample. */
    void compress (float* const* bands, float* const* gainsDb, int n) noexcept;

    /** Whether the crossovers of both engines have the same coefficients and glide position (as
        two channels that received the same settings have). */
    bool isInStepWith (const VMultibandEngine& other) const noexcept;

    /** Each band's gain in dB (without make-up), at least -100, as of the last sample. */
    std::array<float, numBands> getGainsDb() const noexcept;

    int getNumBands() const noexcept { return numBands; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getCrossoverFrequency (int index) const noexcept;
    const VCompressorEngine& getCompressor (int band) const { return *compressors[(size_t) band]; }

private:
    VAllpassCrossover& crossover (int index) noexcept;
    /** The split bands, from lowSplit and highSplit. */
    void collectBands (float* bands) const noexcept;

    double sampleRate;
    std::array<std::unique_ptr<VCompressorEngine>, numBands> compressors;
    VAllpassCrossover lowSplit, middleSplit, highSplit;
    VAllpassCrossover::Compensator lowCompensator, highCompensator;
    std::array<float, numBands> gainsDb {};   // each compressor's getGainDb after the last sample

    JUCE_DECLARE_NON_COPYABLE (VMultibandEngine)
};

/** The name some processors know the engine by. */
using VMultiBandEngine = VMultibandEngine;
