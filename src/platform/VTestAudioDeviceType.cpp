/*
 * Offers the test devices to JUCE's device handling and builds them from the environment. Options
 * start at the device's defaults, may take their rates from the variable, and in createDevice lose
 * the channels of a side chosen as none before the device is made. Whether the sides are chosen
 * apart is read once, at construction, whereas the rates are read again for each device.
 */
#include "platform/VTestAudioDeviceType.h"

#include <cstdlib>
#include <tuple>

namespace
{
bool isSet (const char* variable)
{
    const char* value = std::getenv (variable);
    // Unset, empty and "0" (with or without blanks around it) count as off; other text counts as
    // on.
    return value != nullptr && *value != 0 && juce::String (value).trim() != "0";
}
} // namespace

VTestAudioDeviceType::VTestAudioDeviceType()
    : juce::AudioIODeviceType (typeName), separate (isSet (separateVariable))
{
}

bool VTestAudioDeviceType::isRequestedByEnvironment()
{
    return isSet (environmentVariable);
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
            // Text that is no number reads as 0 and falls out here, as does a plain switch value:
            // "1" gives no rate, so the defaults stay, while "1,48000" leaves 48000 alone.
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

int VTestAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (dynamic_cast<VTestAudioDevice*> (device) == nullptr)
        return -1;
    // A device made without inputs (or outputs) is not the chosen input (or output).
    if (separate && (asInput ? device->getInputChannelNames() : device->getOutputChannelNames()).isEmpty())
        return -1;
    return getDeviceNames().indexOf (device->getName());
}

juce::AudioIODevice* VTestAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    // The output's name wins. With a single device and only an input named, name equals the
    // input's, so the mismatch test below lets it through.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
    auto options = getOptionsFromEnvironment();
    if (separate)
    {
        // The device is named after its output; the side chosen as none has no channels.
        for (const auto& [chosen, channels, names] : { std::tuple { &inputDeviceName, &options.numInputChannels, &options.inputChannelNames },
                                                       std::tuple { &outputDeviceName, &options.numOutputChannels, &options.outputChannelNames } })
            if (chosen->isEmpty())
            {
                *channels = 0;
                names->clear();
            }
            else if (! getDeviceNames().contains (*chosen))
            {
                return nullptr;
            }
    }
    // Otherwise inputs and outputs are one device: a name given for both must be the same.
    else if (inputDeviceName.isNotEmpty() && inputDeviceName != name)
    {
        return nullptr;
    }
    if (name.isNotEmpty() && ! getDeviceNames().contains (name))
        return nullptr;
    auto* device = name.isEmpty() ? new VTestAudioDevice (options) : new VTestAudioDevice (options, name);
    // The lambda keeps a bare this, so this type must outlive the device it hands out.
    device->onChannelsChanged = [this] { callDeviceChangeListeners(); };
    return device;
}
