#include "document/engine/VDeviceChoice.h"

juce::AudioDeviceManager::AudioDeviceSetup VDeviceChoice::getChosenSetup (const juce::AudioDeviceManager& manager)
{
    auto setup = manager.getAudioDeviceSetup();
    const auto chosen = manager.createStateXml();
    if (chosen == nullptr)
        return setup;

    // The manager stores the channels with the device they were chosen for, and only when they
    // were chosen rather than left to the default.
    const auto restore = [&chosen] (const char* deviceKey, const juce::String& deviceName, const char* channelsKey,
                                    bool useDefault, juce::BigInteger& channels)
    {
        if (! useDefault && chosen->hasAttribute (channelsKey) && chosen->getStringAttribute (deviceKey) == deviceName)
            channels.parseString (chosen->getStringAttribute (channelsKey), 2);
    };
    restore ("audioInputDeviceName", setup.inputDeviceName, "audioDeviceInChans", setup.useDefaultInputChannels,
             setup.inputChannels);
    restore ("audioOutputDeviceName", setup.outputDeviceName, "audioDeviceOutChans", setup.useDefaultOutputChannels,
             setup.outputChannels);
    return setup;
}

juce::String VDeviceChoice::applyChosenSetup (juce::AudioDeviceManager& manager,
                                             const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    if (setup != manager.getAudioDeviceSetup() || manager.getCurrentAudioDevice() == nullptr)
        return manager.setAudioDeviceSetup (setup, true);

    // The same setup with no rate reopens the device at the rate it runs (the manager keeps the
    // current rate when asked for none) and stores the choice as the device opened it.
    auto reopened = setup;
    reopened.sampleRate = 0.0;
    return manager.setAudioDeviceSetup (reopened, true);
}

juce::BigInteger VDeviceChoice::getChosenInputPositions (const juce::AudioDeviceManager& manager,
                                                         const juce::AudioIODevice& device)
{
    const auto setup = getChosenSetup (manager);
    const auto active = device.getActiveInputChannels();
    juce::BigInteger positions;
    int position = 0;
    for (int input = active.findNextSetBit (0); input >= 0; input = active.findNextSetBit (input + 1), ++position)
        if (setup.useDefaultInputChannels || setup.inputChannels[input])
            positions.setBit (position);
    return positions;
}
