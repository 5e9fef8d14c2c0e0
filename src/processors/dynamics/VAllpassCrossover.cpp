#include "processors/dynamics/VAllpassCrossover.h"

#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"

#include <cmath>

namespace
{
constexpr double remainingAfterGlide = 0.05;
constexpr double negligibleStep = 1.0e-13;

Orbalune::SignalProcessing::AllpassPairCoefficients design (double frequency, double sampleRate)
{
    Orbalune::SignalProcessing::IirDesignSpec<double> spec;
    spec.transitionRatio = 0.499;
    spec.passRippleDecibels = -10.0 * std::log10 (2.0);
    spec.stopAttenuationDecibels = -60.0;
    spec.referenceGainDecibels = 0.0;
    spec.stopGainDecibels = -std::numeric_limits<double>::infinity();
    spec.order = VAllpassCrossover::order;
    return Orbalune::SignalProcessing::zpkToAllpassPair (Orbalune::SignalProcessing::designButterworthLowPass (frequency / (sampleRate * 0.5), spec));
}

void glideToward (std::vector<double>& k, const std::vector<double>& target, double s) noexcept
{
    const size_t n = std::min (k.size(), target.size());
    for (size_t i = 0; i < n; ++i)
        k[i] = (1.0 - s) * target[i] + s * k[i];
}
} // namespace

VAllpassCrossover::VAllpassCrossover (double frequencyToUse, double rate)
    : frequency (frequencyToUse), sampleRate (rate)
{
    const int glideSamples = std::max (1, (int) (sampleRate * glideTime));
    const double perSample = std::pow (remainingAfterGlide, 1.0 / glideSamples);
    smoothing = std::pow (perSample, (double) glideStride);
    glideLength = (int) std::ceil (std::log (negligibleStep) / std::log (perSample));
    targets = design (frequency, sampleRate);
    pair = Orbalune::SignalProcessing::AllpassLatticePair (targets);
    cosines1.resize (pair.branch1.k.size());
    cosines2.resize (pair.branch2.k.size());
    updateCosines();
}

void VAllpassCrossover::updateCosines() noexcept
{
    for (size_t i = 0; i < cosines1.size(); ++i)
        cosines1[i] = std::sqrt (1.0 - pair.branch1.k[i] * pair.branch1.k[i]);
    for (size_t i = 0; i < cosines2.size(); ++i)
        cosines2[i] = std::sqrt (1.0 - pair.branch2.k[i] * pair.branch2.k[i]);
    ++version;
}

double VAllpassCrossover::runLattice (Orbalune::SignalProcessing::AllpassLattice& lattice, const std::vector<double>& c, double x) noexcept
{
    const size_t m = std::min (lattice.k.size(), c.size());
    if (m == 0)
        return x;

    const double* k = lattice.k.data();
    double* state = lattice.state.data();
    const double y = state[0] * c[0] + k[0] * x;
    double f = c[0] * x - k[0] * state[0];

    for (size_t i = 1; i < m; ++i)
    {
        const double old = state[i];
        state[i - 1] = old * c[i] + k[i] * f;
        f = c[i] * f - k[i] * old;
    }

    state[m - 1] = f;
    return y;
}

void VAllpassCrossover::setFrequency (double newFrequency)
{
    frequency = newFrequency;
    targets = design (frequency, sampleRate);

    // The order is fixed, so the branches keep their sizes and their state.
    if (targets.branch1Coefficients.size() != pair.branch1.k.size()
        || targets.branch2Coefficients.size() != pair.branch2.k.size())
    {
        pair = Orbalune::SignalProcessing::AllpassLatticePair (targets);
        cosines1.resize (pair.branch1.k.size());
        cosines2.resize (pair.branch2.k.size());
        updateCosines();
        glideSamplesLeft = 0;
        return;
    }

    pair.gain = targets.gain;
    glideSamplesLeft = glideLength;
    strideCount = 1;
}

void VAllpassCrossover::glideStep() noexcept
{
    glideSamplesLeft = std::max (0, glideSamplesLeft - glideStride);
    if (glideSamplesLeft == 0)
    {
        // What is left is below the coefficients' precision: land exactly on the design.
        std::copy (targets.branch1Coefficients.begin(), targets.branch1Coefficients.end(), pair.branch1.k.begin());
        std::copy (targets.branch2Coefficients.begin(), targets.branch2Coefficients.end(), pair.branch2.k.begin());
        updateCosines();
        return;
    }

    glideToward (pair.branch1.k, targets.branch1Coefficients, smoothing);
    glideToward (pair.branch2.k, targets.branch2Coefficients, smoothing);
    updateCosines();
}

VAllpassCrossover::Compensator::Compensator (const VAllpassCrossover& crossover)
    : source (crossover), lattice (crossover.getPair().branch1.k), cosines (crossover.cosines1),
      version (crossover.version)
{
}

double VAllpassCrossover::Compensator::processSample (double x) noexcept
{
    // Follows the present coefficients of the source's first branch as they glide.
    if (version != source.version && source.pair.branch1.k.size() == lattice.k.size())
    {
        std::copy (source.pair.branch1.k.begin(), source.pair.branch1.k.end(), lattice.k.begin());
        std::copy (source.cosines1.begin(), source.cosines1.end(), cosines.begin());
        version = source.version;
    }
    return runLattice (lattice, cosines, x);
}
