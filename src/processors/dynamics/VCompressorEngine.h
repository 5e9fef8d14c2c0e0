#pragma once

/** The per-channel gain computer of the dynamics processors (limiter, compressor, multiband,
    de-esser): an exponential mean-square detector on a side-chain signal, a hard-knee comparison
    with the threshold, attack and release smoothing of the gain, and a make-up gain.
    Double precision inside; no locks, no allocation. One thread at a time.
*/
class VCompressorEngine
{
public:
    /** Which value setParameter changes. */
    enum Parameter
    {
        sampleRateParameter = 0,
        ratioParameter = 1,
        thresholdParameter = 2,
        attackParameter = 3,
        releaseParameter = 4,
        rmsTimeParameter = 5,
        extraTimeParameter = 6,   // stored only; the engine never delays
        makeupParameter = 7
    };

    VCompressorEngine (double sampleRate, double ratio, double thresholdDb, double attackTime,
                       double releaseTime, double rmsTime, double extraTime, double makeupDb);

    /** Starting settings of a gain computer (times in seconds; no extra time, no make-up). */
    struct Defaults
    {
        double ratio, thresholdDb, attack, release, rmsTime;
    };
    /** The compressor's, with which each band of the multiband engine starts too: ratio 1. */
    static constexpr Defaults compressorDefaults { 1.0, -10.5, 0.01, 0.1, 0.005 };

    VCompressorEngine (double sampleRate, const Defaults& d)
        : VCompressorEngine (sampleRate, d.ratio, d.thresholdDb, d.attack, d.release, d.rmsTime, 0.0, 0.0) {}

    void setParameter (double value, int which);

    /** Runs the detector on sidechain and returns input times the gain and the make-up gain. */
    float processSample (float input, float sidechain) noexcept;

    /** The longest run processRun takes. */
    static constexpr int maxRun = 64;

    /** Audio thread: processSample (x, x) on each of n samples (at most maxRun) in place, the
        samples being their own side chain, with the logarithms and exponentials of the whole run
        computed side by side (VGainLaneMath, within a few units in the last place of the
        library's). gainsDb receives getGainDb after each sample. */
    void processRun (float* samples, float* gainsDb, int n) noexcept;
    /** The most engines processRuns takes. */
    static constexpr int maxRunEngines = 4;
    /** processRun on numEngines engines (at most maxRunEngines), engine e on samples[e] and
        gainsDb[e], their sample loops interleaved; the results are those of processRun. */
    static void processRuns (VCompressorEngine* const* engines, float* const* samples, float* const* gainsDb,
                             int numEngines, int n) noexcept;

    /** One detector step without gain computation; returns the new mean square. */
    double updateMeanSquare (float x) noexcept;

    /** The present gain in dB (without make-up), floored at -100. */
    float getGainDb() const noexcept;
    double getGain() const noexcept       { return gain; }
    double getMeanSquare() const noexcept { return meanSquare; }
    /** The detector level of the last processed sample in dB (RMS, never below -50). */
    double getLevelDb() const noexcept;

    double getSampleRate() const noexcept  { return sampleRate; }
    double getRatio() const noexcept       { return ratio; }
    double getThresholdDb() const noexcept { return thresholdDb; }
    double getAttackTime() const noexcept  { return attackTime; }
    double getReleaseTime() const noexcept { return releaseTime; }
    double getRmsTime() const noexcept     { return rmsTime; }
    double getExtraTime() const noexcept   { return extraTime; }
    double getMakeupGain() const noexcept  { return makeupGain; }
    double getAttackCoefficient() const noexcept  { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getRmsCoefficient() const noexcept     { return rmsCoefficient; }

private:
    void updateCoefficients() noexcept;
    void setMakeupDb (double makeupDb) noexcept;
    void updateThresholdPower() noexcept;
    static double levelDbOf (double meanSquare) noexcept;

    double sampleRate;
    double ratio;
    double slope = 0.0;              // 1 - 1 / ratio, the share of the overshoot taken off
    double thresholdDb;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double rmsCoefficient = 0.0;
    double gain = 1.0;
    double meanSquare = 0.0;
    double levelMeanSquare = -1.0;   // the mean square the level was last taken from; < 0: none yet
    double thresholdPower = 0.0;     // the mean square above which the level exceeds the threshold
    double makeupGain = 1.0;
    double attackTime;
    double releaseTime;
    double rmsTime;
    double extraTime;
};

/** The name some processors know the engine by. */
using VCompressorCore = VCompressorEngine;
