#include "processors/effects/VAmplification.h"

#include "processors/core/VPreviewGate.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr float minimumGainDb = -60.0f;
constexpr float maximumGainDb = 18.0f;
constexpr float silenceDb = -100.0f;
constexpr const char* channelsAttribute = "Channels";
} // namespace

VAmplification::VAmplification()
    : VInternalAudioProcessor ("Amplification", VProcessorIds::amplification)
{
    for (auto& gain : gains)
        gain = 1.0f;

    for (int channel = 0; channel < maximumChannelCount; ++channel)
        addQMParameter (new QMParameter ("Gain_" + juce::String (channel), minimumGainDb, maximumGainDb, 0.0f,
                                         this, false, 0, true, false, 1.0f));

    addQMParameter (new QMParameter ("Link", 0.0f, 1.0f, 1.0f, this, true, 2, true, false, 1.0f));

    pushAllParameters();
}

VAmplification::~VAmplification() = default;

void VAmplification::prepareToPlay (double sampleRate, int)
{
    if (sampleRate != currentSampleRate)
        currentSampleRate = sampleRate;
}

void VAmplification::parameterChanged (int index, double plainValue)
{
    if (! juce::isPositiveAndBelow (index, linkParameterIndex))
        return;

    const auto db = (float) plainValue;
    gains[(size_t) index] = db <= silenceDb ? 0.0f : std::pow (10.0f, db * 0.05f);
}

std::unique_ptr<juce::XmlElement> VAmplification::saveSettingsToXml()
{
    auto element = VInternalAudioProcessor::saveSettingsToXml();
    element->setAttribute (channelsAttribute, juce::jlimit (1, linkParameterIndex, getTotalNumInputChannels()));
    return element;
}

void VAmplification::loadSettingsFromXml (const juce::XmlElement* element)
{
    VInternalAudioProcessor::loadSettingsFromXml (element);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getSettingsTagFor (getName())))
        return;

    // Settings older than the channel count give a value for every channel: they stand as they are.
    const juce::ScopedLock sl (lock);
    const auto& parameters = getParameters();
    const bool linked = parameters[linkParameterIndex]->getValue() >= 0.5f;
    const int described = element->getIntAttribute (channelsAttribute, linked ? 1 : linkParameterIndex);
    for (int channel = juce::jmax (1, described); channel < linkParameterIndex; ++channel)
    {
        const float value = linked ? parameters[0]->getValue() : parameters[channel]->getDefaultValue();
        parameters[channel]->setValue (value);
        updateParameterControl (channel);
        setNormalisedParameterValue (channel, value, false);
    }
}

float VAmplification::getGain (int channel) const
{
    return juce::isPositiveAndBelow (channel, maximumChannelCount) ? gains[(size_t) channel].load() : 1.0f;
}

void VAmplification::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::int64 start = 0, end = 0;
    const bool hasRange = getPreviewRange (start, end);
    const VPreviewGate gate (*this, hasRange, start, end);

    const int numChannels = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    const int numFrames = buffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float gain = gains[(size_t) channel].load();
        auto* samples = buffer.getWritePointer (channel);
        for (int j = 0; j < numFrames; ++j)
            if (gate.passes (j))
                samples[j] *= gain;
    }
}
