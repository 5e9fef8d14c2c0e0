#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The channels the user chose for the audio device, as against those the device reports. A
    sound server's device counts every port another program connects as active, and the device
    manager then takes it into its setup as if chosen; the choice itself is what the manager last
    stored as chosen (a setup applied as the chosen device). */
class VDeviceChoice
{
public:
    /** The manager's current setup with the input and output channels the user chose; a side left
        to the default channels keeps the setup's. */
    static juce::AudioDeviceManager::AudioDeviceSetup getChosenSetup (const juce::AudioDeviceManager& manager);

    /** Applies channels the user chose, as setAudioDeviceSetup (setup, true) would, also when the
        device already runs exactly these (other programs connected them at the sound server): the
        manager would see no change then and keep the earlier choice. Returns the manager's error. */
    static juce::String applyChosenSetup (juce::AudioDeviceManager& manager, const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    /** Of the device's active inputs, in the order the callback receives them, the positions of
        those the user chose: bit k set means the callback's input k is recorded. */
    static juce::BigInteger getChosenInputPositions (const juce::AudioDeviceManager& manager, const juce::AudioIODevice& device);
};
