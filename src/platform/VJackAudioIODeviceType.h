#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The framework's JACK device type with one change: a device that is opened again (other
    channels ticked, another rate) keeps the connections its ports had. The framework's device
    drops every connection of its ports when it reopens and connects only its chosen channels to
    the device's own client ("system"); here the connections other programs or the user made stay,
    a channel newly chosen is connected to its own port and one newly left is not, and a channel
    whose choice did not change keeps exactly the connections it had. */
class VJackAudioIODeviceType : public juce::AudioIODeviceType,
                               private juce::AudioIODeviceType::Listener
{
public:
    /** The type, or null when no JACK client library is available. */
    static std::unique_ptr<VJackAudioIODeviceType> create();
    ~VJackAudioIODeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    explicit VJackAudioIODeviceType (std::unique_ptr<juce::AudioIODeviceType> framework);
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    class Device;
    const std::unique_ptr<juce::AudioIODeviceType> inner;
};
