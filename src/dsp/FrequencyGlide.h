#pragma once

namespace Orbalune::SignalProcessing
{
/** A frequency that moves geometrically toward a target in whole steps of 0.9 (or 1/0.9),
    spread evenly over glideTime, always landing exactly on the target.

    The owner calls step() right after setTarget() and then each time countSample() reports that
    samplesPerStep samples have passed. No locks; one thread at a time.
*/
struct FrequencyGlide
{
    static constexpr double downFactor = 0.9;
    static constexpr double upFactor = 1.1111111111111112;   // 1 / 0.9
    static constexpr double smallestFrequency = 1e-8;        // stands in for 0

    void setTarget (double newTarget);
    void step();

    /** Counts one sample while gliding; true when a step is due (the count then restarts). */
    bool countSample() noexcept
    {
        if (counter < 0)
            return false;

        if (++counter >= samplesPerStep)
        {
            counter = 0;
            return true;
        }

        return false;
    }

    bool isGliding() const noexcept { return counter >= 0; }

    double current = 0.0;
    double target = 0.0;
    int stepsLeft = 0;
    int totalSteps = 0;
    double factor = 0.0;
    int samplesPerStep = 0;
    int counter = -1;           // samples since the last step; -1 when idle
    double sampleRate = 44100.0;
    double glideTime = 0.05;
};

/** 20 log10 (value) when value > 0 and that exceeds floorDecibels, else floorDecibels. */
double gainToDecibels (double value, double floorDecibels);
} // namespace Orbalune::SignalProcessing
