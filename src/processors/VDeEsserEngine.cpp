/*
 * Compresses sibilance by letting a band-filtered side chain steer a compressor. Each side-chain
 * sample passes a high-pass at the split frequency and a low-pass at the detector cutoff, and the
 * result sets the gain. In wide-band mode that gain acts on the whole input; otherwise the
 * crossover splits the input, only the high band is compressed and the low band is added back.
 */
#include "processors/VDeEsserEngine.h"

namespace
{
constexpr int butterworthLowPassType = 7;
constexpr int butterworthHighPassType = 8;
constexpr double detectorRipple = 3.0;

// Reads the filter's own upper cutoff, gain and Q back into setParameters, so only the frequency
// and the rate change.
void designDetector (VCascadeFilter& filter, int type, double frequency, double sampleRate)
{
    filter.setOrder (VDeEsserEngine::detectorOrder);
    filter.setPassbandRipple (detectorRipple);
    filter.setType (type);
    filter.setParameters (frequency, filter.getUpperCutoff(), filter.getGain(), filter.getQ(), sampleRate,
                          VCascadeFilter::all);
}
} // namespace

VDeEsserEngine::VDeEsserEngine (double rate, double ratio, double thresholdDb, double lookAheadMs,
                                double split, double cutoff)
    : sampleRate (rate), splitFrequency (split), detectorCutoff (cutoff),
      compressor (rate, ratio, thresholdDb, attackTime, releaseTime, rmsTime, lookAheadMs, 0.0),
      crossover (split, rate)
{
    designDetector (detectorLowPass, butterworthLowPassType, detectorCutoff, sampleRate);
    designDetector (detectorHighPass, butterworthHighPassType, splitFrequency, sampleRate);
}

void VDeEsserEngine::setParameter (int which, double value)
{
    switch (which)
    {
        case thresholdParameter: compressor.setParameter (value, VCompressorEngine::thresholdParameter); break;
        case ratioParameter:     compressor.setParameter (value, VCompressorEngine::ratioParameter); break;
        case lookAheadParameter: compressor.setParameter (value, VCompressorEngine::extraTimeParameter); break;
        // The split moves the detector's high-pass and the crossover together, so that the
        // detector keeps listening to the band being compressed.
        case splitFrequencyParameter:
            splitFrequency = value;
            detectorHighPass.setParameters (value, detectorHighPass.getUpperCutoff(), detectorHighPass.getGain(),
                                            detectorHighPass.getQ(), sampleRate, VCascadeFilter::all);
            crossover.setFrequency (value);
            break;
        case detectorCutoffParameter:
            detectorCutoff = value;
            detectorLowPass.setParameters (value, detectorLowPass.getUpperCutoff(), detectorLowPass.getGain(),
                                           detectorLowPass.getQ(), sampleRate, VCascadeFilter::all);
            break;
        default: break;
    }
}

// Passes what lies between the two cutoffs: with a split of 5000 Hz and a cutoff of 10000 Hz,
// roughly that octave. Both filters keep state, so each call advances them by one sample.
float VDeEsserEngine::filterSideChain (float x) noexcept
{
    return (float) detectorLowPass.processSample (detectorHighPass.processSample (x));
}

// Advances the same detector filters as processSample, so calling both for one sample would feed
// it to them twice.
double VDeEsserEngine::detect (float sidechain) noexcept
{
    return compressor.updateMeanSquare (filterSideChain (sidechain));
}

float VDeEsserEngine::processSample (float input, float sidechain) noexcept
{
    const float d = filterSideChain (sidechain);

    // The crossover runs in both modes so that switching keeps it settled.
    crossover.processSample (input);
    if (wideBand)
        return compressor.processSample (input, d);

    const float low = (float) crossover.getLowPass();
    const float high = (float) crossover.getHighPass();
    return compressor.processSample (high, d) + low;
}

void VDeEsserEngine::reset()
{
    detectorLowPass.reset();
    detectorHighPass.reset();
    crossover.reset();
}
