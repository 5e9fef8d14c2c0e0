#include "processors/dynamics/VLimiter.h"

#include <cmath>

namespace
{
constexpr double defaultThresholdDb = -6.0;
constexpr double defaultAttack = 0.01;
constexpr double defaultRelease = 0.1;
constexpr double detectorWindow = 0.005;
constexpr float silentDb = -100.0f;
} // namespace

VLimiter::VLimiter()
    : VDynamicsProcessor ("Limiter", 1)
{
    rebuildCores();

    addQMParameter (new QMParameter ("ThreshDB", -40.0f, 0.0f, -6.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("TAttack", 0.0f, 1000.0f, 10.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("TRelease", 0.0f, 5000.0f, 100.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("InputGain", -20.0f, 20.0f, 0.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("OutputGain", -12.0f, 12.0f, 0.0f, this, false, 0, true, false, 1.0f));

    pushAllParameters();
}

VLimiter::~VLimiter() = default;

void VLimiter::rebuildCores()
{
    const juce::ScopedLock sl (lock);
    cores.clear();
    for (int c = 0; c < channelCount; ++c)
        cores.push_back (std::make_unique<VCompressorCore> (currentSampleRate, ratio, defaultThresholdDb, defaultAttack,
                                                            defaultRelease, detectorWindow, 0.0, 0.0));
}

const VCompressorCore* VLimiter::getCore (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) cores.size()) ? cores[(size_t) channel].get() : nullptr;
}

void VLimiter::setParameter (int index, float normalisedValue)
{
    VInternalAudioProcessor::setParameter (index, normalisedValue);
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr)
        return;

    const double v = parameter->getPlainValue();
    const juce::ScopedLock sl (lock);

    const auto setOnCores = [this] (double value, int which) {
        for (auto& core : cores)
            core->setParameter (value, which);
    };

    switch (index)
    {
        case thresholdIndex:  setOnCores (v, VCompressorEngine::thresholdParameter); break;
        case attackIndex:     setOnCores (v / 1000.0, VCompressorEngine::attackParameter); break;
        case releaseIndex:    setOnCores (v / 1000.0, VCompressorEngine::releaseParameter); break;
        case inputGainIndex:  inputGain = v <= silentDb ? 0.0f : (float) std::pow (10.0, v / 20.0); break;
        case outputGainIndex: setOnCores (v, VCompressorEngine::makeupParameter); break;
        default: break;
    }
}

void VLimiter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    const int channels = juce::jmin (buffer.getNumChannels(), (int) cores.size(), channelCount);
    const int n = buffer.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        auto& core = *cores[(size_t) c];
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float x = samples[i] * inputGain;
            const float y = core.processSample (x, x);
            samples[i] = y;
            const float reduction = core.getGainDb();
            record (c, y, &reduction);
        }
    }

    feedSpectrum (buffer, channels);
}
