/*
 * Runs one channel sample by sample: the side chain passes the high-pass and then the low-pass,
 * and the result drives the compressor that scales either the input or its upper band. Each
 * detector filter exists twice, as a VCascadeFilter that holds the design and as a SectionCascade
 * with a copy of its coefficients. Every redesign must therefore be followed by a reload of the
 * copy. A single flag, inlineDetectors, picks which of the two forms runs, for both filters
 * together.
 */
#include "processors/dynamics/VDeEsserEngine.h"

namespace
{
constexpr int butterworthLowPassType = 7;
constexpr int butterworthHighPassType = 8;
constexpr double detectorRipple = 3.0;

// Order, ripple and type go in before the frequency and rate. Upper cutoff, gain and Q are handed
// back as the filter already holds them.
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
    // Only this line can turn the inline path on. If the first load fails the second is skipped,
    // which does no harm because both filters then run from their designs.
    inlineDetectors = lowPassSections.load (detectorLowPass) && highPassSections.load (detectorHighPass);
}

// After a false return the cascade must not be run: sections before the rejected one are already
// overwritten while numSections keeps its old value. The callers ensure this by leaving or setting
// inlineDetectors false.
bool VDeEsserEngine::SectionCascade::load (const VCascadeFilter& filter) noexcept
{
    if (filter.getNumSections() > maxSections)
        return false;

    for (int i = 0; i < filter.getNumSections(); ++i)
    {
        const auto& section = filter.getSection (i);
        if (section.getNumCoefficients() != 3 || section.b.size() < 3 || section.a.size() < 3)
            return false;

        auto& s = sections[(size_t) i];
        // a[0] is not copied, so processSample relies on sections scaled to a[0] = 1.
        s.b0 = section.b[0]; s.b1 = section.b[1]; s.b2 = section.b[2];
        s.a1 = section.a[1]; s.a2 = section.a[2];
    }

    numSections = filter.getNumSections();
    reset();
    return true;
}

double VDeEsserEngine::SectionCascade::processSample (double x) noexcept
{
    for (int i = 0; i < numSections; ++i)
    {
        auto& s = sections[(size_t) i];
        double y = s.b0 * x;
        y += s.b1 * s.x1 - s.a1 * s.y1;
        y += s.b2 * s.x2 - s.a2 * s.y2;
        // The older value moves to x2 before x1 is overwritten; the other order would lose it.
        s.x2 = s.x1; s.x1 = x;
        s.y2 = s.y1; s.y1 = y;
        // Only the value handed to the next section is rounded to float; y1 keeps the full double
        // for the feedback.
        x = (double) (float) y;
    }
    return x;
}

void VDeEsserEngine::SectionCascade::reset() noexcept
{
    for (auto& s : sections)
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

// Works one way: a failed load switches both detectors to their designs, and a later successful
// load does not switch back.
void VDeEsserEngine::loadDetector (SectionCascade& cascade, const VCascadeFilter& filter) noexcept
{
    if (! cascade.load (filter))
        inlineDetectors = false;
}

void VDeEsserEngine::setParameter (int which, double value)
{
    switch (which)
    {
        case thresholdParameter: compressor.setParameter (value, VCompressorEngine::thresholdParameter); break;
        case ratioParameter:     compressor.setParameter (value, VCompressorEngine::ratioParameter); break;
        case lookAheadParameter: compressor.setParameter (value, VCompressorEngine::extraTimeParameter); break;
        // One value moves both the detector's lower edge and the crossover, so the band that is
        // measured starts where the band that is reduced does.
        case splitFrequencyParameter:
            splitFrequency = value;
            detectorHighPass.setParameters (value, detectorHighPass.getUpperCutoff(), detectorHighPass.getGain(),
                                            detectorHighPass.getQ(), sampleRate, VCascadeFilter::all);
            crossover.setFrequency (value);
            // Must come after setParameters, since it copies the finished coefficients. It clears
            // the high-pass history only; the low-pass runs on.
            loadDetector (highPassSections, detectorHighPass);
            break;
        case detectorCutoffParameter:
            detectorCutoff = value;
            detectorLowPass.setParameters (value, detectorLowPass.getUpperCutoff(), detectorLowPass.getGain(),
                                           detectorLowPass.getQ(), sampleRate, VCascadeFilter::all);
            loadDetector (lowPassSections, detectorLowPass);
            break;
        default: break;
    }
}

float VDeEsserEngine::filterSideChain (float x) noexcept
{
    if (inlineDetectors)
        return (float) lowPassSections.processSample (highPassSections.processSample (x));
    return (float) detectorLowPass.processSample (detectorHighPass.processSample (x));
}

// Advances the same filter histories and mean square as processSample, so calling both for one
// sample would step the detector twice.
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

    // Only the upper band is scaled. With low = 0.3, high = 0.2 and a gain of 0.5 the result is
    // 0.1 + 0.3 = 0.4, where wide band would give 0.25 for an input of 0.5.
    const float low = (float) crossover.getLowPass();
    const float high = (float) crossover.getHighPass();
    return compressor.processSample (high, d) + low;
}

// Clears both forms of each detector, whichever is running. The compressor is not touched, so its
// mean square and gain carry over.
void VDeEsserEngine::reset()
{
    detectorLowPass.reset();
    detectorHighPass.reset();
    lowPassSections.reset();
    highPassSections.reset();
    crossover.reset();
}
