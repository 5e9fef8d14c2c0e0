#include "processors/dynamics/VCompressorEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double floorDb = -100.0;
constexpr double dbToNaturalLog = 0.11512925464970228;   // ln (10) / 20: 10^(dB / 20) = exp (dB * this)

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

float VCompressorEngine::getGainDb() const noexcept
{
    if (gain <= 0.0)
        return (float) floorDb;
    if (gain == 1.0)
        return 0.0f;

    // Read for every sample by the displays: single precision is plenty for a value in dB.
    return std::max (20.0f * std::log10 ((float) gain), (float) floorDb);
}
