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
    return { VTestAudioDevice::deviceName };
}

int VTestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return dynamic_cast<VTestAudioDevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* VTestAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    const juce::String name (VTestAudioDevice::deviceName);
    if ((outputDeviceName.isNotEmpty() && outputDeviceName != name)
        || (inputDeviceName.isNotEmpty() && inputDeviceName != name))
        return nullptr;
    return new VTestAudioDevice (getOptionsFromEnvironment());
}
