#include "processors/dynamics/VMultiBandCompressor.h"

#include "processors/dynamics/VSingleBandCompressor.h"

VMultiBandCompressor::VMultiBandCompressor()
    : VDynamicsProcessor ("MultiBand Compressor", VMultibandEngine::numBands)
{
    rebuildCores();

    for (int band = 0; band < numBands; ++band)
        VSingleBandCompressor::addSettingParameters (*this, "Band" + juce::String (band) + "_");

    const float crossovers[] = { 1000.0f, 3000.0f, 10000.0f };
    for (int k = 0; k < VMultibandEngine::numCrossovers; ++k)
        addQMParameter (new QMParameter ("Crossover" + juce::String (k), 20.0f, 20000.0f, crossovers[k],
                                         this, false, 0, true, false, 1.0f));

    pushAllParameters();
}

VMultiBandCompressor::~VMultiBandCompressor() = default;

void VMultiBandCompressor::rebuildCores()
{
    const juce::ScopedLock sl (lock);
    engines.clear();
    for (int c = 0; c < channelCount; ++c)
        engines.push_back (std::make_unique<VMultibandEngine> (currentSampleRate));
}

const VMultibandEngine* VMultiBandCompressor::getEngine (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) engines.size()) ? engines[(size_t) channel].get() : nullptr;
}

void VMultiBandCompressor::setParameter (int index, float normalisedValue)
{
    VInternalAudioProcessor::setParameter (index, normalisedValue);
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr)
        return;

    const double v = parameter->getPlainValue();
    const juce::ScopedLock sl (lock);

    if (index < firstCrossoverIndex)
    {
        const int band = index / settingsPerBand;
        const auto [which, value] = VSingleBandCompressor::toCoreSetting (index % settingsPerBand, v);
        for (auto& engine : engines)
            engine->setParameter (band, VMultibandEngine::compressorKind, which, value);
        return;
    }

    const int crossover = index - firstCrossoverIndex;
    if (crossover >= VMultibandEngine::numCrossovers || v > crossoverRateLimit * currentSampleRate)
        return;

    for (auto& engine : engines)
        engine->setParameter (0, VMultibandEngine::crossoverKind, crossover, v);
}

void VMultiBandCompressor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    const int channels = juce::jmin (buffer.getNumChannels(), (int) engines.size(), channelCount);
    const int n = buffer.getNumSamples();
    auto* const* samples = buffer.getArrayOfWritePointers();

    auto finish = [this] (int channel, const VMultibandEngine& engine, const std::array<float, numBands>& bands,
                          float& sample) noexcept
    {
        const float y = bands[0] + bands[1] + bands[2] + bands[3];
        sample = y;
        const auto reductions = engine.getGainsDb();
        record (channel, y, reductions.data());
    };

    std::array<float, numBands> bandsA, bandsB;
    for (int c = 0; c < channels; c += 2)
    {
        auto& a = *engines[(size_t) c];
        float* xa = samples[c];

        // Two channels with the same settings run their crossovers side by side.
        if (c + 1 < channels && a.isInStepWith (*engines[(size_t) c + 1]))
        {
            auto& b = *engines[(size_t) c + 1];
            float* xb = samples[c + 1];
            for (int i = 0; i < n; ++i)
            {
                VMultibandEngine::processPair (a, b, xa[i], xb[i], bandsA, bandsB);
                finish (c, a, bandsA, xa[i]);
                finish (c + 1, b, bandsB, xb[i]);
            }
            continue;
        }

        const int count = juce::jmin (2, channels - c);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < count; ++j)
            {
                auto& engine = *engines[(size_t) (c + j)];
                finish (c + j, engine, engine.processSample (samples[c + j][i]), samples[c + j][i]);
            }
    }

    feedSpectrum (buffer, channels);
}
