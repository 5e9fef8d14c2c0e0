/*
 * Maps five user parameters onto the gain computers that the base class runs. Threshold, attack,
 * release and output gain go to every core, while the input gain stays here as a linear factor.
 * Times are milliseconds in the parameters and seconds in the cores.
 */
#include "processors/dynamics/VLimiter.h"

#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr double defaultThresholdDb = -6.0;
// Attack and release are in seconds and agree with the parameter defaults of 10 ms and 100 ms
// below.
constexpr double defaultAttack = 0.01;
constexpr double defaultRelease = 0.1;
constexpr double detectorWindow = 0.005;
constexpr float silentDb = -100.0f;
} // namespace

VLimiter::VLimiter()
    : VCoreDynamicsProcessor ("Limiter", VProcessorIds::limiter, { ratio, defaultThresholdDb, defaultAttack, defaultRelease, detectorWindow })
{

    // The order of these calls must follow ParameterIndex, because parameterChanged selects by
    // position.
    addQMParameter (new QMParameter ("ThreshDB", -40.0f, 0.0f, -6.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("TAttack", 0.0f, 1000.0f, 10.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("TRelease", 0.0f, 5000.0f, 100.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("InputGain", -20.0f, 20.0f, 0.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("OutputGain", -12.0f, 12.0f, 0.0f, this, false, 0, true, false, 1.0f));

    pushAllParameters();
}

VLimiter::~VLimiter() = default;

void VLimiter::parameterChanged (int index, double v)
{
    switch (index)
    {
        case thresholdIndex:  setOnCores (v, VCompressorEngine::thresholdParameter); break;
        case attackIndex:     setOnCores (v / 1000.0, VCompressorEngine::attackParameter); break;
        case releaseIndex:    setOnCores (v / 1000.0, VCompressorEngine::releaseParameter); break;
        case outputGainIndex: setOnCores (v, VCompressorEngine::makeupParameter); break;
        // Decibels to a linear factor: -20 gives 0.1, 0 gives 1 and 20 gives 10. At or below
        // silentDb the factor is exactly zero.
        case inputGainIndex:  inputGain = v <= silentDb ? 0.0f : (float) std::pow (10.0, v / 20.0); break;
        default: break;
    }
}
