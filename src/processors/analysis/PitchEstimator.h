#pragma once

#include "processors/spectral/YinFFT.h"

#include <memory>
#include <vector>

/** The pitch of a window of samples for a display, exact to a small fraction of a percent for a
    steady tone from lowestPitch to highestPitch: the window is upsampled by band-limited
    interpolation, so that even the shortest period spans several samples, and the YinFFT estimate
    of the result is refined at the period's multiples (YinFFT::getRefinedPitch). Not for the
    audio thread: a new rate or window length rebuilds the work arrays. */
class PitchEstimator
{
public:
    static constexpr double lowestPitch = 45.0, highestPitch = 16000.0;

    /** A window length (a power of two) that holds two periods of lowestPitch at the rate, with
        room for the interpolation, and at least minimumLength. */
    static int windowLengthFor (double sampleRate, int minimumLength);

    /** The pitch in Hz of the samples at the rate, with YinFFT::getPitch's signs: 0 for no
        candidate, negative when no lag fell below the threshold, not a number for silence. */
    double estimate (const std::vector<float>& samples, double sampleRate, double threshold);

private:
    void prepare (int numSamples, double sampleRate, double threshold);

    int factor = 0, inputLength = 0;
    double preparedRate = 0.0, preparedThreshold = 0.0;
    std::vector<std::vector<float>> phases;   // interpolation taps per output phase
    std::unique_ptr<YinFFT> detector;
};
