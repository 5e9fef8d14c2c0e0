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

    const double f = rate / referenceRate;
    return { 1000.0 * f, 2000.0 * f, 10000.0 * f };
}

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

std::array<float, VMultibandEngine::numBands> VMultibandEngine::processSample (float x) noexcept
{
    middleSplit.processSample (x);
    const double low = highCompensator.processSample (middleSplit.getLowPass());
    const double high = lowCompensator.processSample (middleSplit.getHighPass());

    lowSplit.processSample (low);
    highSplit.processSample (high);
    return compressBands();
}

void VMultibandEngine::processPair (VMultibandEngine& a, VMultibandEngine& b, float xa, float xb,
                                    std::array<float, numBands>& bandsA, std::array<float, numBands>& bandsB) noexcept
{
    // processSample's steps in its order, each crossover of a beside the same one of b.
    VAllpassCrossover::processPair (a.middleSplit, b.middleSplit, xa, xb);
    double lowA, lowB, highA, highB;
    VAllpassCrossover::Compensator::processPair (a.highCompensator, b.highCompensator, a.middleSplit.getLowPass(),
                                                 b.middleSplit.getLowPass(), lowA, lowB);
    VAllpassCrossover::Compensator::processPair (a.lowCompensator, b.lowCompensator, a.middleSplit.getHighPass(),
                                                 b.middleSplit.getHighPass(), highA, highB);

    VAllpassCrossover::processPair (a.lowSplit, b.lowSplit, lowA, lowB);
    VAllpassCrossover::processPair (a.highSplit, b.highSplit, highA, highB);
    bandsA = a.compressBands();
    bandsB = b.compressBands();
}

bool VMultibandEngine::isInStepWith (const VMultibandEngine& other) const noexcept
{
    return lowSplit.isInStepWith (other.lowSplit) && middleSplit.isInStepWith (other.middleSplit)
        && highSplit.isInStepWith (other.highSplit) && lowCompensator.isInStepWith (other.lowCompensator)
        && highCompensator.isInStepWith (other.highCompensator);
}

std::array<float, VMultibandEngine::numBands> VMultibandEngine::compressBands() noexcept
{
    const double bands[numBands] = { lowSplit.getLowPass(), lowSplit.getHighPass(),
                                     highSplit.getLowPass(), highSplit.getHighPass() };
    std::array<float, numBands> out;
    for (int b = 0; b < numBands; ++b)
    {
        const float v = (float) bands[b];
        out[(size_t) b] = compressors[(size_t) b]->processSample (v, v);
    }
    return out;
}

std::array<float, VMultibandEngine::numBands> VMultibandEngine::getGainsDb() const noexcept
{
    std::array<float, numBands> gains;
    for (int b = 0; b < numBands; ++b)
        gains[(size_t) b] = compressors[(size_t) b]->getGainDb();
    return gains;
}
