/*
 * Splits one channel's samples into four bands and compresses each band on its own. A sample
 * passes the middle crossover, then a compensator on each half, then the low and high crossovers,
 * whose outputs are read lowest band first. split and compress perform the two stages separately,
 * so two channels can be split together by splitPair and whole runs compressed afterwards;
 * processSample chains them for one sample. The crossovers carry state from sample to sample, so
 * samples must arrive in order.
 */
#include "processors/dynamics/VMultibandEngine.h"

#include <algorithm>

namespace
{
constexpr double fullRateFrom = 40000.0;
constexpr double referenceRate = 44100.0;
} // namespace

std::array<double, VMultibandEngine::numCrossovers> VMultibandEngine::getDefaultCrossovers (double rate)
{
    if (rate >= fullRateFrom)
        return { 1000.0, 3000.0, 10000.0 };

    // Below 40 kHz the frequencies shrink with the rate, which keeps the highest at about 0.227 of
    // the rate, under the half-rate limit. At 22050 Hz f is 0.5, giving 500, 1000 and 5000 Hz.
    const double f = rate / referenceRate;
    return { 1000.0 * f, 2000.0 * f, 10000.0 * f };
}

// The compensators are built from lowSplit and highSplit, so those two must stay declared before
// them in the class: members are initialised in declaration order.
VMultibandEngine::VMultibandEngine (double rate)
    : sampleRate (rate),
      lowSplit (getDefaultCrossovers (rate)[0], rate),
      middleSplit (getDefaultCrossovers (rate)[1], rate),
      highSplit (getDefaultCrossovers (rate)[2], rate),
      lowCompensator (lowSplit),
      highCompensator (highSplit)
{
    for (auto& c : compressors)
        c = std::make_unique<VCompressorEngine> (sampleRate, VCompressorEngine::compressorDefaults);
}

VAllpassCrossover& VMultibandEngine::crossover (int index) noexcept
{
    // Every index other than 0 and 1 selects highSplit; setParameter checks the range before it
    // calls this.
    return index == 0 ? lowSplit : (index == 1 ? middleSplit : highSplit);
}

double VMultibandEngine::getCrossoverFrequency (int index) const noexcept
{
    return const_cast<VMultibandEngine*> (this)->crossover (index).getFrequency();
}

void VMultibandEngine::setParameter (int band, int kind, int which, double value)
{
    if (kind == compressorKind)
    {
        if (juce::isPositiveAndBelow (band, numBands) && juce::isPositiveAndNotGreaterThan (which, 7))
            compressors[(size_t) band]->setParameter (value, which);
    }
    else if (kind == crossoverKind)
    {
        if (juce::isPositiveAndBelow (which, numCrossovers))
            crossover (which).setFrequency (value);
    }
}

void VMultibandEngine::split (float x, float* bands) noexcept
{
    middleSplit.processSample (x);
    // The names cross on purpose: the low half never meets highSplit, so highCompensator gives it
    // that crossover's phase, and likewise for the high half. Swapping them would spoil the
    // all-pass sum of the bands.
    const double low = highCompensator.processSample (middleSplit.getLowPass());
    const double high = lowCompensator.processSample (middleSplit.getHighPass());

    lowSplit.processSample (low);
    highSplit.processSample (high);
    collectBands (bands);
}

void VMultibandEngine::splitPair (VMultibandEngine& a, VMultibandEngine& b, const float* xa, const float* xb,
                                  float* const* bandsA, float* const* bandsB, int n) noexcept
{
    // split's steps in its order, each crossover of a beside the same one of b, their states
    // interleaved for the whole run.
    VAllpassCrossover::PairRun middle (a.middleSplit, b.middleSplit), low (a.lowSplit, b.lowSplit),
        high (a.highSplit, b.highSplit);
    VAllpassCrossover::Compensator::PairRun lowCompensator (a.lowCompensator, b.lowCompensator),
        highCompensator (a.highCompensator, b.highCompensator);

    for (int i = 0; i < n; ++i)
    {
        middle.processSample (DoublePair::of (xa[i], xb[i]));
        const auto lowHalf = highCompensator.processSample (middle.getLowPass());
        const auto highHalf = lowCompensator.processSample (middle.getHighPass());
        low.processSample (lowHalf);
        high.processSample (highHalf);

        const DoublePair bands[numBands] = { low.getLowPass(), low.getHighPass(), high.getLowPass(), high.getHighPass() };
        for (int band = 0; band < numBands; ++band)
        {
            // Lane 0 has carried a's sample and lane 1 b's since the pair was loaded.
            bandsA[band][i] = (float) bands[band].lane0();
            bandsB[band][i] = (float) bands[band].lane1();
        }
    }
}

void VMultibandEngine::compress (float* const* bands, float* const* runGainsDb, int n) noexcept
{
    // An empty run has no last gain: the copy at the end would read index -1. gainsDb keeps its
    // earlier values.
    if (n <= 0)
        return;
    // Every band is its own side chain.
    static_assert (numBands <= VCompressorEngine::maxRunEngines, "the bands fit one call");
    VCompressorEngine* engines[numBands];
    for (int b = 0; b < numBands; ++b)
        engines[b] = compressors[(size_t) b].get();
    VCompressorEngine::processRuns (engines, bands, runGainsDb, numBands, n);
    for (int b = 0; b < numBands; ++b)
        gainsDb[(size_t) b] = runGainsDb[b][n - 1];
}

std::array<float, VMultibandEngine::numBands> VMultibandEngine::processSample (float x) noexcept
{
    std::array<float, numBands> bands, gains;
    split (x, bands.data());
    float* bandRuns[numBands];
    float* gainRuns[numBands];
    for (int b = 0; b < numBands; ++b)
    {
        // compress takes one run per band, so each pointer addresses a single element and the run
        // length is 1. The bands are overwritten in place and then returned.
        bandRuns[b] = &bands[(size_t) b];
        gainRuns[b] = &gains[(size_t) b];
    }
    compress (bandRuns, gainRuns, 1);
    return bands;
}

bool VMultibandEngine::isInStepWith (const VMultibandEngine& other) const noexcept
{
    // The compressors are not compared, since splitPair runs only the crossovers and compensators.
    return lowSplit.isInStepWith (other.lowSplit) && middleSplit.isInStepWith (other.middleSplit)
        && highSplit.isInStepWith (other.highSplit) && lowCompensator.isInStepWith (other.lowCompensator)
        && highCompensator.isInStepWith (other.highCompensator);
}

void VMultibandEngine::collectBands (float* bands) const noexcept
{
    bands[0] = (float) lowSplit.getLowPass();
    bands[1] = (float) lowSplit.getHighPass();
    bands[2] = (float) highSplit.getLowPass();
    bands[3] = (float) highSplit.getHighPass();
}

std::array<float, VMultibandEngine::numBands> VMultibandEngine::getGainsDb() const noexcept
{
    return gainsDb;
}
