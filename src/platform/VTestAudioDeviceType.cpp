#include "platform/VTestAudioDeviceType.h"

#include <cstdlib>

VTestAudioDeviceType::VTestAudioDeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

bool VTestAudioDeviceType::isRequestedByEnvironment()
{
    const char* value = std::getenv (environmentVariable);
    return value != nullptr && *value != 0 && juce::String (value).trim() != "0";
}

VTestAudioDevice::Options VTestAudioDeviceType::getOptionsFromEnvironment()
{
    auto options = VTestAudioDevice::getDefaultOptions();
    if (const char* value = std::getenv (environmentVariable))
    {
        juce::Array<double> rates;
        for (const auto& token : juce::StringArray::fromTokens (value, ",", {}))
        {
            const double rate = token.trim().getDoubleValue();
            if (rate >= 8000.0)
                rates.add (rate);
        }
        if (! rates.isEmpty())
            options.sampleRates = rates;
    }
    return options;
}

juce::StringArray VTestAudioDeviceType::getDeviceNames (bool) const
{
    return { VTestAudioDevice::deviceName, VTestAudioDevice::secondDeviceName };
}

int VTestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    if (dynamic_cast<VTestAudioDevice*> (device) == nullptr)
        return -1;
    return getDeviceNames().indexOf (device->getName());
}

juce::AudioIODevice* VTestAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    // Inputs and outputs are one device: a name given for both must be the same.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
    if (inputDeviceName.isNotEmpty() && inputDeviceName != name)
        return nullptr;
    if (name.isEmpty())
        return new VTestAudioDevice (getOptionsFromEnvironment());
    if (! getDeviceNames().contains (name))
        return nullptr;
    return new VTestAudioDevice (getOptionsFromEnvironment(), name);
}
