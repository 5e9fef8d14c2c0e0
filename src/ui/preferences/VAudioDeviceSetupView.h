#pragma once

#include "ui/lookandfeel/VPalette.h"
#include "ui/preferences/AudioDeviceSettingsPanel.h"

/** The "Audio" page of the preferences: the device type box (only when the manager offers more
    than one type) above the settings panel of the current type. Works on the live device manager:
    every choice takes effect at once, and the page rebuilds its controls on every change message
    and once a second. */
class VAudioDeviceSetupView : public juce::Component,
                              public juce::ComboBox::Listener,
                              public juce::ChangeListener,
                              public juce::Button::Listener,
                              private juce::Timer
{
public:
    /** The page of the engine's device manager. */
    explicit VAudioDeviceSetupView (VAudioEngine& engine);
    ~VAudioDeviceSetupView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override {}

    /** Creates the settings panel when the current type differs from the one it was made for. */
    void updateAllControls();

    int getItemHeight() const noexcept { return itemHeight; }
    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }
    juce::Label* getDeviceTypeLabel() const noexcept { return deviceTypeDropDownLabel.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }

    static constexpr int defaultItemHeight = 32;
    static constexpr int minChannels = 0, maxChannels = 8;
    static constexpr int timerIntervalMs = 1000;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;

private:
    void timerCallback() override { updateAllControls(); }

    VAudioEngine& engine;
    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = defaultItemHeight;
    // Set when the user changes the device while the engine plays; the panel then restarts it.
    bool playbackToResume = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioDeviceSetupView)
};
