#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/preferences/ChannelSelectorListBox.h"
#include "ui/preferences/SimpleDeviceManagerInputLevelMeter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class VAudioEngine;

/** The rows of the device page for one device type: output and input device, their channels,
    sample rate, buffer size and the device's buttons. Every choice is applied to the running
    device at once; playback that ran when the user changed the device goes on on the new one,
    and the sample rate cannot be changed while the engine plays. */
class AudioDeviceSettingsPanel : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener,
                                 public VAudioEngineObserver
{
public:
    using ChannelSelectorListBox = ::ChannelSelectorListBox;

    struct SetupDetails
    {
        juce::AudioDeviceManager* manager = nullptr;
        int minNumInputChannels = 0, maxNumInputChannels = 0;
        int minNumOutputChannels = 0, maxNumOutputChannels = 0;
        /** Height of a row of controls; the gaps are a quarter of it. */
        int itemHeight = 32;
        /** Set by whatever changes the device while the engine plays (the page's type box too);
            the next change message restarts playback and clears it. Owned by the page. */
        bool* playbackToResume = nullptr;
    };

    /** The engine is the one whose device manager the details name; its playback is paused and
        resumed around device changes. */
    AudioDeviceSettingsPanel (VAudioEngine& engine, juce::AudioIODeviceType& type, const SetupDetails& setupDetails, bool hideAdvanced);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void audioEnginePlaybackStateChanged() override;

    /** Fills every control from the device manager's current state and lays them out. */
    void updateAllControls();

    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }
    ChannelSelectorListBox* getInputChannelList() const noexcept { return inputChanList.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::Label* getOutputDeviceLabel() const noexcept { return outputDeviceLabel.get(); }

    /** The text of a buffer size at a rate: "256 samples (5.3 ms)". */
    static juce::String bufferSizeText (int samples, double sampleRate);
    /** Whether the buffer-size box offers a size the device lists. */
    static bool isOfferedBufferSize (int samples);
    /** The text of the entry for no device: "<< none >>". */
    static juce::String noDeviceText();
    /** Held by the page (and its channel lists) whenever it changes the device manager or reads
        its device: the engine's device lock, which its disk thread takes for the same purpose. */
    juce::CriticalSection& getDeviceLock() const noexcept;

    static constexpr int noDeviceId = -1;
    static constexpr int maxListBoxHeight = 100;
    static constexpr int maxChannelRowHeight = 22;
    static constexpr int labelGap = 20;
    static constexpr double fallbackRate = 48000.0;
    static constexpr double rateWithoutDevice = 44100.0;
    static constexpr juce::uint32 buttonTextColour = VPalette::buttonText;
    static constexpr juce::uint32 buttonColour = VPalette::button;

private:
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);
    void notePlaybackBeforeChange();
    void resumePlaybackIfNeeded();
    void showCorrectDeviceName (juce::ComboBox*, bool isInput);
    void addNamesToDeviceBox (juce::ComboBox&, bool isInputs);
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    /** Makes the box and its label, or empties the box without telling anyone. */
    void emptyBox (std::unique_ptr<juce::ComboBox>&, std::unique_ptr<juce::Label>&, const juce::String& labelText);
    void updateSampleRateComboBox (juce::AudioIODevice&);
    void updateBufferSizeComboBox (juce::AudioIODevice&);
    void showCurrentRate();
    void updateSampleRateEnablement();
    bool showDeviceControlPanel();
    void resetDevice();
    int getLowestY() const;
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Component* attachTo);
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip);

    VAudioEngine& engine;
    juce::AudioIODeviceType& type;
    const SetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChanLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, showAdvancedSettingsButton, resetDeviceButton;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
