/*
 * Evaluates a power curve between two values, choosing the form so that k above 1 bows it above
 * the straight line whether it rises or falls.
 */
#include "dsp/CurveInterpolation.h"

#include <cmath>

namespace
{
/** base^exponent as exp(log(base) * exponent) in single precision: a base of 0 gives exactly 0. */
float curvePower (float base, float exponent)
{
    return std::exp (std::log (base) * exponent);
}
} // namespace

float Orbalune::SignalProcessing::interpolateCurve (float t, float k, float start, float end)
{
    // The negated test also sends a NaN t to start.
    if (! (t > 0.0f))
        return start;

    if (start < end)
    {
        if (k > 1.0f)
            return end - (end - start) * curvePower (1.0f - t, k);
        return start + (end - start) * curvePower (t, 1.0f / k);
    }

    if (k < 1.0f)
        return end + (start - end) * curvePower (1.0f - t, 1.0f / k);
    return start + (end - start) * curvePower (t, k);
}
