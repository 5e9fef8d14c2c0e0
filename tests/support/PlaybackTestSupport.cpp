/*
 * Tells tests whether they can play through a real JACK server, from a device scan and two
 * environment variables, and opens the hardware-free test device in the caller's manager.
 */
#include "PlaybackTestSupport.h"

#include <cstdlib>

namespace klangorn::test
{
bool isJackServerRunning()
{
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;
    jack->scanForDevices();
    // The names exist only after the scan; false asks for the output devices.
    return jack->getDeviceNames (false).contains ("system");
}

bool isJackRequired()
{
    const char* value = std::getenv ("KLANGORN_REQUIRE_JACK");
    // Unset, empty and "0" all mean not required, while "1" or even "no" means required.
    return value != nullptr && *value != 0 && juce::String (value) != "0";
}

bool isRunningEmulated()
{
    const char* value = std::getenv ("KLANGORN_TEST_EMULATOR");
    // Here "0" counts as set, unlike in isJackRequired.
    return value != nullptr && *value != 0;
}

VTestAudioDevice* openTestDevice (juce::AudioDeviceManager& manager, double sampleRate, int blockSize)
{
    // Added to a fresh manager before it creates the platform's types, so no sound server is asked.
    manager.addAudioDeviceType (std::make_unique<VTestAudioDeviceType>());

    // Two inputs and two outputs, as the engine asks for.
    manager.initialise (2, 2, nullptr, false, VTestAudioDevice::deviceName);
    if (manager.getCurrentAudioDeviceType() != VTestAudioDeviceType::typeName)
        return nullptr;
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = VTestAudioDevice::deviceName;
    setup.sampleRate = sampleRate;
    setup.bufferSize = blockSize;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    // JUCE returns an error text here, so an empty string means success.
    if (manager.setAudioDeviceSetup (setup, true).isNotEmpty())
        return nullptr;

    // The manager keeps ownership: the pointer dies when it closes or replaces the device.
    return dynamic_cast<VTestAudioDevice*> (manager.getCurrentAudioDevice());
}
} // namespace klangorn::test
