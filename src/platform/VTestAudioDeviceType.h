#pragma once

#include "platform/VTestAudioDevice.h"

/** The device type of VTestAudioDevice. The program offers it only when the environment variable
    KLANGORN_TEST_AUDIO_DEVICE is set (not "0") or the caller asks for it; a comma-separated list
    of rates in the variable ("48000" or "44100,96000") replaces the rates the device offers. With
    KLANGORN_TEST_AUDIO_DEVICE_SEPARATE set (not "0") inputs and outputs are chosen apart, as with
    ALSA: either may be none, and a device made without one has no channels of it. */
class VTestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Klangorn Test";
    static constexpr const char* environmentVariable = "KLANGORN_TEST_AUDIO_DEVICE";
    static constexpr const char* separateVariable = "KLANGORN_TEST_AUDIO_DEVICE_SEPARATE";

    VTestAudioDeviceType();

    /** True when the environment variable asks for the device. */
    static bool isRequestedByEnvironment();
    /** The default options (VTestAudioDevice::getDefaultOptions) with the rates of the variable applied. */
    static VTestAudioDevice::Options getOptionsFromEnvironment();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return separate; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    const bool separate;
};
