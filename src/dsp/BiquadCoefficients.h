#pragma once

#include <vector>

namespace Orbalune::SignalProcessing
{
/** Normalised second-order coefficients (a0 = 1) in single precision. */
struct BiquadCoefficientRecord
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/** The classic audio-EQ cookbook sections by kind. Only these kinds exist; others are refused. */
enum BiquadKind
{
    biquadLowPass = 0,
    biquadHighPass = 1,
    biquadBandPass = 3,   // constant 0 dB peak gain
    biquadPeaking = 6,
    biquadLowShelf = 7,
    biquadHighShelf = 8
};

/** Fills record and list (cleared first, then b0 b1 b2 1.0 a1 a2) for one cookbook section.
    qOrBandwidth is a bandwidth in octaves when bandwidthInOctaves is set (the shelves always read
    it as Q); gainDecibels is read by the peaking and shelving kinds only.
    Returns false, leaving the list empty, for a kind that is not a filter.
*/
bool computeBiquadCoefficients (BiquadCoefficientRecord& record, std::vector<float>& list, int kind,
                                double frequency, double sampleRate, double qOrBandwidth,
                                double gainDecibels, bool bandwidthInOctaves);
} // namespace Orbalune::SignalProcessing
