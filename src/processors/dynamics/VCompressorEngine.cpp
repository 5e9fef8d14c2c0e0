#include "processors/dynamics/VCompressorEngine.h"

#include "processors/dynamics/VGainLaneMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double floorDb = -100.0;
constexpr double dbToNaturalLog = 0.11512925464970228;   // ln (10) / 20: 10^(dB / 20) = exp (dB * this)
constexpr double naturalLogToDb = 8.6858896380650366;    // 20 / ln (10)
constexpr double floorMeanSquare = 1.0e-5;               // where levelDbOf's floor starts
constexpr double maximumGainDb = 6000.0;                 // keeps exp's argument within its range
constexpr double releaseMark = 1.0e300;                  // no gain in dB: marks a releasing sample

double timeCoefficient (double sampleRate, double seconds)
{
    return std::exp (-1.0 / (sampleRate * seconds));
}
} // namespace

VCompressorEngine::VCompressorEngine (double rate, double ratioValue, double threshold, double attack,
                                      double release, double rms, double extra, double makeupDb)
    : sampleRate (rate), ratio (ratioValue), thresholdDb (threshold),
      attackTime (attack), releaseTime (release), rmsTime (rms), extraTime (extra)
{
    slope = 1.0 - 1.0 / ratio;
    updateCoefficients();
    setMakeupDb (makeupDb);
    updateThresholdPower();
}

void VCompressorEngine::updateThresholdPower() noexcept
{
    // Below the detector's floor every level exceeds the threshold.
    thresholdPower = thresholdDb < floorDb * 0.5 ? -1.0 : std::pow (10.0, thresholdDb * 0.1);
}

double VCompressorEngine::levelDbOf (double ms) noexcept
{
    const double level = ms > 0.0 ? std::max (20.0 * std::log10 (ms), floorDb) : floorDb;
    return level * 0.5;   // RMS level in dB, never below -50
}

double VCompressorEngine::getLevelDb() const noexcept
{
    return levelMeanSquare < 0.0 ? -300.0 : levelDbOf (levelMeanSquare);
}

void VCompressorEngine::updateCoefficients() noexcept
{
    attackCoefficient = timeCoefficient (sampleRate, attackTime);
    releaseCoefficient = timeCoefficient (sampleRate, releaseTime);
    rmsCoefficient = timeCoefficient (sampleRate, rmsTime);
}

void VCompressorEngine::setMakeupDb (double makeupDb) noexcept
{
    makeupGain = makeupDb > floorDb ? std::pow (10.0, makeupDb * 0.05) : 0.0;
}

void VCompressorEngine::setParameter (double value, int which)
{
    switch (which)
    {
        case sampleRateParameter: sampleRate = value; updateCoefficients(); break;
        case ratioParameter:      ratio = value; slope = 1.0 - 1.0 / ratio; break;
        case thresholdParameter:  thresholdDb = value; updateThresholdPower(); break;
        case attackParameter:     attackTime = value;  attackCoefficient = timeCoefficient (sampleRate, value); break;
        case releaseParameter:    releaseTime = value; releaseCoefficient = timeCoefficient (sampleRate, value); break;
        case rmsTimeParameter:    rmsTime = value;     rmsCoefficient = timeCoefficient (sampleRate, value); break;
        case extraTimeParameter:  extraTime = value; break;
        case makeupParameter:     setMakeupDb (value); break;
        default: break;
    }
}

double VCompressorEngine::updateMeanSquare (float x) noexcept
{
    const double v = x;
    meanSquare = v * v * (1.0 - rmsCoefficient) + rmsCoefficient * meanSquare;
    return meanSquare;
}

float VCompressorEngine::processSample (float input, float sidechain) noexcept
{
    updateMeanSquare (sidechain);
    levelMeanSquare = meanSquare;

    // The level is taken (a logarithm) only when it may exceed the threshold; near the threshold
    // the comparison is made in dB as before.
    const bool mayExceed = thresholdPower < 0.0 || meanSquare > thresholdPower * 0.999;
    const double levelDb = mayExceed ? levelDbOf (meanSquare) : floorDb;

    if (mayExceed && levelDb > thresholdDb)
    {
        const double gainDb = (thresholdDb - levelDb) * slope;
        const double target = gainDb == 0.0 ? 1.0 : (gainDb > floorDb ? std::exp (gainDb * dbToNaturalLog) : 0.0);
        gain = (1.0 - attackCoefficient) * target + attackCoefficient * gain;
    }
    else
    {
        // Release recovers toward unity, not toward a computed target.
        gain = releaseCoefficient * gain + (1.0 - releaseCoefficient);
    }

    return (float) ((double) input * gain * makeupGain);
}

void VCompressorEngine::processRun (float* samples, float* gainsDb, int n) noexcept
{
    VCompressorEngine* self = this;
    processRuns (&self, &samples, &gainsDb, 1, n);
}

void VCompressorEngine::processRuns (VCompressorEngine* const* engines, float* const* samples, float* const* gainsDb,
                                     int numEngines, int n) noexcept
{
    // processSample's steps, with the transcendental functions of the runs taken out of the
    // sample loops and computed for all samples at once (spare lanes hold harmless arguments).
    // The mean square does not depend on the gain, so the levels of a whole run are known before
    // its first gain; what is left per sample are the two smoothing recurrences, run for all
    // engines in one loop so that they overlap.
    n = std::clamp (n, 0, maxRun);
    numEngines = std::clamp (numEngines, 0, maxRunEngines);
    if (n == 0)
        return;
    const int lanes = VGainLaneMath::roundUpToLanes (n);
    alignas (16) double logs[maxRunEngines][maxRun], exps[maxRunEngines][maxRun];
    alignas (16) float gainLogs[maxRunEngines][maxRun];
    double meanSquares[maxRunEngines], gains[maxRunEngines];

    for (int e = 0; e < numEngines; ++e)
        meanSquares[e] = engines[e]->meanSquare;
    for (int i = 0; i < n; ++i)
        for (int e = 0; e < numEngines; ++e)
        {
            const double v = samples[e][i];
            const double rc = engines[e]->rmsCoefficient;
            meanSquares[e] = v * v * (1.0 - rc) + rc * meanSquares[e];
            logs[e][i] = meanSquares[e];
        }

    for (int e = 0; e < numEngines; ++e)
    {
        auto& engine = *engines[e];
        engine.meanSquare = engine.levelMeanSquare = meanSquares[e];
        double* levels = logs[e];
        double* coefficients = levels;
        double* offsets = exps[e];

        // Per sample the gain moves as gain = coefficient * gain + offset: toward the target while
        // the level exceeds the threshold, back toward unity otherwise (the same sums as
        // processSample's, whose terms come in the other order).
        const double releaseOffset = 1.0 - engine.releaseCoefficient;
        bool anyMayExceed = false;
        for (int i = 0; i < n; ++i)
        {
            const bool mayExceed = (engine.thresholdPower < 0.0) | (levels[i] > engine.thresholdPower * 0.999);
            anyMayExceed |= mayExceed;
            // exps holds whether the level may exceed the threshold until it holds the argument.
            offsets[i] = mayExceed ? 1.0 : 0.0;
            // levelDbOf's floor: every mean square below it reads -50 dB.
            levels[i] = std::max (levels[i], floorMeanSquare);
        }
        if (! anyMayExceed)
        {
            // The whole run releases: no level needed.
            std::fill (coefficients, coefficients + n, engine.releaseCoefficient);
            std::fill (offsets, offsets + n, releaseOffset);
            continue;
        }
        std::fill (levels + n, levels + lanes, 1.0);
        VGainLaneMath::logInPlace (levels, lanes);

        bool anyTarget = false;
        for (int i = 0; i < n; ++i)
        {
            const double levelDb = levels[i] * (0.5 * naturalLogToDb);
            const bool exceeds = offsets[i] != 0.0 && levelDb > engine.thresholdDb;
            const double gainDb = (engine.thresholdDb - levelDb) * engine.slope;
            anyTarget |= exceeds && gainDb != 0.0;
            offsets[i] = std::clamp (gainDb, floorDb, maximumGainDb) * dbToNaturalLog;
            // A lane that does not exceed gets an impossible gain in dB as its mark.
            levels[i] = exceeds ? gainDb : releaseMark;
        }
        if (anyTarget)
        {
            std::fill (offsets + n, offsets + lanes, 0.0);
            VGainLaneMath::expInPlace (offsets, lanes);
        }

        for (int i = 0; i < n; ++i)
        {
            const double gainDb = levels[i];
            if (gainDb == releaseMark)
            {
                coefficients[i] = engine.releaseCoefficient;
                offsets[i] = releaseOffset;
            }
            else
            {
                const double target = gainDb == 0.0 ? 1.0 : (gainDb > floorDb ? offsets[i] : 0.0);
                coefficients[i] = engine.attackCoefficient;
                offsets[i] = (1.0 - engine.attackCoefficient) * target;
            }
        }
    }

    for (int e = 0; e < numEngines; ++e)
        gains[e] = engines[e]->gain;
    bool unity[maxRunEngines];
    std::fill (unity, unity + maxRunEngines, true);
    for (int i = 0; i < n; ++i)
        for (int e = 0; e < numEngines; ++e)
        {
            gains[e] = logs[e][i] * gains[e] + exps[e][i];
            samples[e][i] = (float) ((double) samples[e][i] * gains[e] * engines[e]->makeupGain);
            // getGainDb's floor (-100 dB) is a gain of 1e-5; a zero or negative gain reads the floor too.
            gainLogs[e][i] = std::max ((float) gains[e], 1.0e-5f);
            unity[e] &= gainLogs[e][i] == 1.0f;
        }

    for (int e = 0; e < numEngines; ++e)
    {
        engines[e]->gain = gains[e];
        if (unity[e])
        {
            // A gain of 1 in single precision reads exactly 0 dB.
            std::fill (gainsDb[e], gainsDb[e] + n, 0.0f);
            continue;
        }
        std::fill (gainLogs[e] + n, gainLogs[e] + lanes, 1.0f);
        VGainLaneMath::logInPlace (gainLogs[e], lanes);
        for (int i = 0; i < n; ++i)
            gainsDb[e][i] = std::max (gainLogs[e][i] * (float) naturalLogToDb, (float) floorDb);
    }
}

float VCompressorEngine::getGainDb() const noexcept
{
    if (gain <= 0.0)
        return (float) floorDb;
    if (gain == 1.0)
        return 0.0f;

    // Read for every sample by the displays: single precision is plenty for a value in dB.
    return std::max (20.0f * std::log10 ((float) gain), (float) floorDb);
}
