#pragma once

/** Value of one curved segment of a breakpoint curve at proportion t (0 to 1) of its length,
    going from start to end with curvature k (1 is a straight line). The crossfade curve and the
    curve editor share it, so a drawn curve and an applied one agree to the last bit. */
namespace Orbalune::SignalProcessing
{
float interpolateCurve (float t, float k, float start, float end);
} // namespace Orbalune::SignalProcessing
