/*
 * Splits a frequency change into equal-ratio steps: setTarget fixes their direction, number and
 * spacing, and repeated step calls then carry them out.
 */
#include "dsp/FrequencyGlide.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
void FrequencyGlide::setTarget (double newTarget)
{
    if (newTarget == target)
        return;

    // Zero has no logarithm and cannot be reached by multiplying, so a tiny positive value
    // replaces it at either end.
    target = newTarget == 0.0 ? smallestFrequency : newTarget;

    if (current == 0.0)
        current = smallestFrequency;

    double ratio = 0.0;

    if (current > target)
    {
        ratio = std::log (current / target);
        factor = downFactor;
    }
    else if (current < target)
    {
        ratio = std::log (target / current);
        factor = upFactor;
    }
    else
    {
        factor = 0.0;
    }

    // Rounds up so the steps reach the target: 1000 to 500 gives 0.693 / 0.105 = 6.58, hence 7
    // steps.
    const int steps = (int) std::ceil (ratio / std::log (upFactor));
    stepsLeft = totalSteps = steps;

    if (steps <= 0)
    {
        current = target;
        counter = -1;
    }
    else
    {
        samplesPerStep = (int) std::floor (glideTime * sampleRate / steps);
        counter = 0;
    }
}

void FrequencyGlide::step()
{
    if (stepsLeft > 0)
    {
        --stepsLeft;
        current *= factor;

        // The rounded-up count can overshoot (1000 * 0.9^7 is about 478, not 500), so the last
        // step assigns the target.
        if (stepsLeft == 0)
            current = target;
    }
    else
    {
        current = target;
        counter = -1;
    }
}

double gainToDecibels (double value, double floorDecibels)
{
    if (value > 0.0)
    {
        const double db = 20.0 * std::log10 (value);

        if (db > floorDecibels)
            return db;
    }

    return floorDecibels;
}
} // namespace Orbalune::SignalProcessing
