/*
 * Places a settings panel for the current device type below a box to choose the type, which exists
 * only when there are several, and keeps both in step with the device manager. A choice in the box
 * and a change message from the manager both lead to updateAllControls, which builds a new panel
 * only when there is none or the type has changed. The panel gets a pointer to playbackToResume,
 * so a note made before a type switch outlives the old panel.
 */
#include "ui/preferences/VAudioDeviceSetupView.h"

#include "document/engine/VAudioEngine.h"
#include "ui/lookandfeel/VPreferenceLookAndFeel.h"

namespace
{
constexpr int topMargin = 15;
} // namespace

VAudioDeviceSetupView::VAudioDeviceSetupView (VAudioEngine& engineToUse)
    : engine (engineToUse), deviceManager (engineToUse.getDeviceManager())
{
    setLookAndFeel (VPreferenceLookAndFeel::getInstance());

    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        // Ids are the index plus one, because 0 means no selection in a ComboBox.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->addListener (this);

        deviceTypeDropDownLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Device type"));
        deviceTypeDropDownLabel->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*deviceTypeDropDownLabel);
    }

    deviceManager.addChangeListener (this);
    updateAllControls();
    startTimer (timerIntervalMs);
    setOpaque (true);
}

VAudioDeviceSetupView::~VAudioDeviceSetupView()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
    // The panel holds a pointer to playbackToResume, so it goes while the members of this view
    // still exist.
    audioDeviceSettingsComp.reset();
    setLookAndFeel (nullptr);
}

void VAudioDeviceSetupView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VAudioDeviceSetupView::resized()
{
    // The height of 3000 is only room to cut rows from. In a width of 1000 the box starts at 350
    // and is 600 wide, and its label ends at 330.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), topMargin, proportionOfWidth (0.6f), 3000);
    const int space = itemHeight / 4;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (itemHeight));
        deviceTypeDropDownLabel->setBounds (0, deviceTypeDropDown->getY(),
                                            deviceTypeDropDown->getX() - AudioDeviceSettingsPanel::labelGap, itemHeight);
        r.removeFromTop (space * 3);
    }

    // The panel sets its own height from its rows whenever it is resized.
    if (audioDeviceSettingsComp != nullptr)
        audioDeviceSettingsComp->setBounds (0, r.getY(), getWidth(), audioDeviceSettingsComp->getHeight());
}

void VAudioDeviceSetupView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeDropDown.get())
        return;
    const juce::ScopedLock sl (engine.getDeviceLock());
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // Asked before the switch, which closes the running device, after which it could no longer
        // be seen that playback ran.
        if (engine.isPlaying() || engine.isStartPending())
            playbackToResume = true;
        audioDeviceSettingsComp.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();   // also when the type did not change
    }
}

void VAudioDeviceSetupView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void VAudioDeviceSetupView::updateAllControls()
{
    const juce::ScopedLock sl (engine.getDeviceLock());
    // Selects the entry of the current type, which the index below relies on. A notification would
    // lead back into comboBoxChanged and switch the type again.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp.reset();

        // Without a box there is at most one type, at index 0. An index out of range gives null,
        // and then no panel is built.
        const int typeIndex = deviceTypeDropDown == nullptr ? 0 : deviceTypeDropDown->getSelectedId() - 1;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            AudioDeviceSettingsPanel::SetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = details.minNumOutputChannels = minChannels;
            details.maxNumInputChannels = details.maxNumOutputChannels = maxChannels;
            details.itemHeight = itemHeight;
            details.playbackToResume = &playbackToResume;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (engine, *type, details, false);
            // The width comes first, so that updateAllControls lays the rows out at their real
            // width.
            audioDeviceSettingsComp->setSize (getWidth(), 0);
            addAndMakeVisible (*audioDeviceSettingsComp);
            audioDeviceSettingsComp->updateAllControls();
        }
    }
    resized();
}
