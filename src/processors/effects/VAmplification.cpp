/*
 * Applies a separate gain to each channel. Parameter changes arrive in dB and are stored as linear
 * factors, which processBlock loads and multiplies onto the frames that the preview gate passes.
 * Settings also record how many channels they describe; when more channels appear than that,
 * fitChannels gives the extra ones a starting gain.
 */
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

    // The gain parameters come first, so that a parameter's index is also its channel; Link
    // follows them.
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
    // Link has no gain of its own, so its changes stop here.
    if (! juce::isPositiveAndBelow (index, linkParameterIndex))
        return;

    const auto db = (float) plainValue;
    // -6 dB gives about 0.501 and the parameter minimum of -60 dB gives 0.001; at -100 dB or less
    // the factor is exactly 0.
    gains[(size_t) index] = db <= silenceDb ? 0.0f : std::pow (10.0f, db * 0.05f);
}

std::unique_ptr<juce::XmlElement> VAmplification::saveSettingsToXml()
{
    const juce::ScopedLock sl (lock);
    auto element = VInternalAudioProcessor::saveSettingsToXml();
    const int shown = juce::jlimit (1, linkParameterIndex, getTotalNumInputChannels());
    // A count below the maximum is never lowered by saving: 6 described channels with 2 inputs
    // still save 6, while 2 described with 6 inputs save 6. When all are described, the current
    // input count is saved.
    element->setAttribute (channelsAttribute, describedChannels < linkParameterIndex ? juce::jmax (describedChannels, shown) : shown);
    return element;
}

void VAmplification::loadSettingsFromXml (const juce::XmlElement* element)
{
    const juce::ScopedLock sl (lock);
    VInternalAudioProcessor::loadSettingsFromXml (element);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getSettingsTagFor (getName())))
        return;
    // Settings without the attribute count as describing every channel, so fitChannels then
    // changes nothing.
    describedChannels = juce::jlimit (1, linkParameterIndex, element->getIntAttribute (channelsAttribute, linkParameterIndex));
    fitChannels (getTotalNumInputChannels());
}

void VAmplification::numChannelsChanged()
{
    const juce::ScopedLock sl (lock);
    fitChannels (getTotalNumInputChannels());
}

void VAmplification::fitChannels (int count)
{
    count = juce::jmin (count, linkParameterIndex);
    // describedChannels only grows here, so going back to fewer channels keeps the gains of the
    // others.
    if (count <= describedChannels)
        return;
    const auto& parameters = getParameters();
    const bool linked = parameters[linkParameterIndex]->getValue() >= 0.5f;
    for (int channel = describedChannels; channel < count; ++channel)
    {
        // If 2 channels are described and 6 are present, channels 2 to 5 copy channel 0's value
        // when linked, and otherwise take their own defaults.
        const float value = linked ? parameters[0]->getValue() : parameters[channel]->getDefaultValue();
        parameters[channel]->setValue (value);
        updateParameterControl (channel);
        setNormalisedParameterValue (channel, value, false);
    }
    describedChannels = count;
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

    // Channels beyond the maximum pass unchanged, in line with the 1 that getGain reports for
    // them.
    const int numChannels = juce::jmin (buffer.getNumChannels(), maximumChannelCount);
    const int numFrames = buffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Loaded once per block, so a change made meanwhile takes effect at the next block.
        const float gain = gains[(size_t) channel].load();
        auto* samples = buffer.getWritePointer (channel);
        for (int j = 0; j < numFrames; ++j)
            if (gate.passes (j))
                samples[j] *= gain;
    }
}
