/*
 * Offers the device, channel, sample rate and buffer size settings of one audio device type and
 * applies them through the device manager. A choice in a box goes from comboBoxChanged to
 * updateConfig, which opens the device with the new setup. The manager's change message then comes
 * back to changeListenerCallback, which rebuilds the controls from the device actually open and
 * restarts playback if the change interrupted it. Controls exist just while they apply, so the
 * code tests their pointers for null. The constructor makes no device controls; they appear with
 * updateAllControls.
 */
#include "ui/preferences/AudioDeviceSettingsPanel.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VDeviceChoice.h"
#include "platform/VMessageBox.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
// Other sizes a device reports, such as 480 or 2048, are left out of the buffer size box.
const int offeredBufferSizes[] = { 32, 64, 128, 256, 512, 1024 };

// The number has to come first, because showCurrentRate reads it back out of the box's text.
juce::String rateText (int rate)
{
    return juce::String (rate) + " Hz";
}
} // namespace

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (VAudioEngine& engineToUse, juce::AudioIODeviceType& deviceType,
                                                    const SetupDetails& setupDetails, bool hideAdvanced)
    : engine (engineToUse), type (deviceType), setup (setupDetails)
{
    // The button's existence also marks the mode: without it the advanced controls are shown all
    // the time, with it they follow its toggle state, which starts off.
    if (hideAdvanced)
    {
        showAdvancedSettingsButton = makeButton (TRANS ("Show advanced settings..."), {});
        showAdvancedSettingsButton->setClickingTogglesState (true);
    }

    // A juce device type must be scanned before it can be asked for its device names or indices.
    type.scanForDevices();
    setup.manager->addChangeListener (this);
    engine.addObserver (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    engine.removeObserver (this);
    setup.manager->removeChangeListener (this);
}

// This lock is shared with the channel lists and the level meter. It is re-entrant, so methods
// that hold it may call others here that take it again.
juce::CriticalSection& AudioDeviceSettingsPanel::getDeviceLock() const noexcept
{
    return engine.getDeviceLock();
}

juce::String AudioDeviceSettingsPanel::noDeviceText()
{
    return "<< " + TRANS ("none") + " >>";
}

// 512 samples at 44100 Hz give "512 samples (11.6 ms)". The rate must not be zero;
// updateBufferSizeComboBox replaces a zero before calling.
juce::String AudioDeviceSettingsPanel::bufferSizeText (int samples, double sampleRate)
{
    return juce::String (samples) + " " + TRANS ("samples") + " ("
           + juce::String ((double) samples * 1000.0 / sampleRate, 1) + " " + TRANS ("ms") + ")";
}

bool AudioDeviceSettingsPanel::isOfferedBufferSize (int samples)
{
    for (auto size : offeredBufferSizes)
        if (size == samples)
            return true;
    return false;
}

// An attached label joins the parent of its control and follows its visibility, which is why
// resized shows and hides just the boxes. Without a control the label is added to the panel
// directly.
std::unique_ptr<juce::Label> AudioDeviceSettingsPanel::makeLabel (const juce::String& text, juce::Component* attachTo)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centredRight);
    if (attachTo != nullptr)
        label->attachToComponent (attachTo, true);
    else
        addAndMakeVisible (*label);
    return label;
}

std::unique_ptr<juce::TextButton> AudioDeviceSettingsPanel::makeButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> (text, tooltip);
    button->setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (buttonTextColour));
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
    // The clicks of the buttons made here arrive in buttonClicked, which tells them apart by
    // pointer.
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

//==============================================================================
void AudioDeviceSettingsPanel::resized()
{
    // The column is far taller than needed: rows are cut off its top, and what has been used up
    // gives the panel's height at the end. A panel 500 wide gets a column from x = 175 that is 300
    // wide.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);
    const int h = setup.itemHeight;
    const int space = h / 4;

    // Each label stands left of its control, at its height, ending labelGap before it.
    auto placeLabel = [] (juce::Label* label, juce::Component& control)
    {
        if (label != nullptr)
            label->setBounds (0, control.getY(), control.getX() - labelGap, control.getHeight());
    };

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);
        if (testButton != nullptr)
        {
            // The button is sized to its text first, as its width decides how much of the row is
            // left for the box.
            testButton->changeWidthToFitText (h);
            testButton->setBounds (row.removeFromRight (testButton->getWidth()));
            row.removeFromRight (space);
        }
        outputDeviceDropDown->setBounds (row);
        placeLabel (outputDeviceLabel.get(), *outputDeviceDropDown);
        r.removeFromTop (space);
    }

    if (inputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);
        // The meter takes the test button's width so that both device boxes end at the same x;
        // without that button it gets a sixth of the row. It is made together with the input box,
        // so it needs no null test of its own.
        inputLevelMeter->setBounds (row.removeFromRight (testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight (space);
        inputDeviceDropDown->setBounds (row);
        placeLabel (inputDeviceLabel.get(), *inputDeviceDropDown);
        r.removeFromTop (space);
    }

    for (auto [list, label] : { std::pair { outputChanList.get(), outputChanLabel.get() },
                                std::pair { inputChanList.get(), inputChanLabel.get() } })
    {
        if (list == nullptr)
            continue;
        list->setRowHeight (juce::jmin (maxChannelRowHeight, h));
        list->setBounds (r.removeFromTop (list->getBestHeight (maxListBoxHeight)));
        placeLabel (label, *list);
        r.removeFromTop (space);
    }

    // Both boxes exist just while a device is open; without one there is nothing for the button to
    // reveal.
    if (showAdvancedSettingsButton != nullptr && sampleRateDropDown != nullptr && bufferSizeDropDown != nullptr)
    {
        showAdvancedSettingsButton->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
        // The bounds above span the whole column, so the width is cut down to the text afterwards.
        showAdvancedSettingsButton->changeWidthToFitText();
    }

    // Hidden boxes take no room in the column, so the panel gets lower when the advanced settings
    // are closed.
    const bool advancedVisible = showAdvancedSettingsButton == nullptr || showAdvancedSettingsButton->getToggleState();
    for (auto [box, label] : { std::pair { sampleRateDropDown.get(), sampleRateLabel.get() },
                               std::pair { bufferSizeDropDown.get(), bufferSizeLabel.get() } })
    {
        if (box == nullptr)
            continue;
        box->setVisible (advancedVisible);
        if (advancedVisible)
        {
            box->setBounds (r.removeFromTop (h));
            placeLabel (label, *box);
            r.removeFromTop (space);
        }
    }

    r.removeFromTop (space);
    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        // This row is taken off the column even while its buttons are hidden.
        auto buttons = r.removeFromTop (h);
        if (showUIButton != nullptr)
        {
            showUIButton->setVisible (advancedVisible);
            showUIButton->changeWidthToFitText (h);
            showUIButton->setBounds (buttons.removeFromLeft (showUIButton->getWidth()));
            buttons.removeFromLeft (space);
        }
        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->setVisible (advancedVisible);
            resetDeviceButton->changeWidthToFitText (h);
            resetDeviceButton->setBounds (buttons.removeFromLeft (resetDeviceButton->getWidth()));
        }
        r.removeFromTop (space);
    }

    // A changed size runs resized again. The second pass has the same width and reaches the same
    // height, so it ends there.
    setSize (getWidth(), r.getY());
}

//==============================================================================
void AudioDeviceSettingsPanel::notePlaybackBeforeChange()
{
    // Has to run before the device is touched, since the engine no longer reports playing once the
    // device has stopped. A start still pending counts as playing. The flag is only raised here,
    // so a second change before the resume does not lose the request.
    if (setup.playbackToResume != nullptr && (engine.isPlaying() || engine.isStartPending()))
        *setup.playbackToResume = true;
}

void AudioDeviceSettingsPanel::resumePlaybackIfNeeded()
{
    const juce::ScopedLock sl (getDeviceLock());
    // The engine ends playback by itself when its device stops; a change the user made here
    // starts it again on the changed device, from where it stopped.
    if (setup.playbackToResume == nullptr || ! *setup.playbackToResume)
        return;
    *setup.playbackToResume = false;
    // A device that failed to open was reported already; starting would only report it again.
    auto* device = setup.manager->getCurrentAudioDevice();
    // The request has been cleared by now, so a device that failed to open does not get a late
    // start from some later change message.
    if (device == nullptr || ! device->isOpen())
        return;
    // Stopping first gives the start the same beginning whether or not the engine has already
    // ended playback itself.
    engine.stopPlayback();
    engine.startPlayback();
}

void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                                             bool updateBufferSize)
{
    const juce::ScopedLock sl (getDeviceLock());
    // The setup begins with the present choice, so fields not set below go back to the manager as
    // they were.
    auto config = VDeviceChoice::getChosenSetup (*setup.manager);
    juce::String error;

    // Both device boxes are read whichever one changed. A negative id, that of the "none" entry,
    // becomes an empty name, which tells the manager to use no device on that side.
    if (updateOutputDevice || updateInputDevice)
    {
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                                : outputDeviceDropDown->getText();
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                              : inputDeviceDropDown->getText();
        // Such a type gets no input box, so the output box names the device for both directions.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The channels picked for the old device may not exist on the new one, so the side that
        // changed falls back to its default channels.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        notePlaybackBeforeChange();
        // The true marks this as the user's own choice, which the manager keeps in its saved
        // state.
        error = setup.manager->setAudioDeviceSetup (config, true);

        // The boxes now show what was really opened: if the pick failed and no device is open,
        // they go back to "none".
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // The item ids are the rates themselves. The id is 0 when the box shows a rate the device
        // does not list, and then there is nothing to apply.
        if (sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            notePlaybackBeforeChange();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown->getSelectedId() > 0)
        {
            // The id of an item is its size in samples, so it can be used as it is.
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            notePlaybackBeforeChange();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    // The manager returns an empty text when the device opened.
    if (error.isNotEmpty())
        VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, TRANS ("Error when trying to open audio device!"), error);
}

bool AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return false;

    // The device's own panel runs its own loop: keep our windows from taking input meanwhile.
    juce::Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    // The window is a local object, so the modal state ends when this method returns.
    modalWindow.enterModalState();
    return device->showControlPanel();
}

void AudioDeviceSettingsPanel::resetDevice()
{
    const juce::ScopedLock sl (getDeviceLock());
    // Noted before closing, because closing the device ends playback. The restart happens later,
    // when the manager's change message arrives.
    notePlaybackBeforeChange();
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == testButton.get())
    {
        const juce::ScopedLock sl (getDeviceLock());
        setup.manager->playTestSound();
    }
    else if (button == showUIButton.get())
    {
        // True means the device's settings were changed in a way that needs the device to be
        // reopened; otherwise it is left running.
        if (showDeviceControlPanel())
        {
            resetDevice();
            getTopLevelComponent()->toFront (true);
        }
    }
    else if (button == resetDeviceButton.get())
    {
        resetDevice();
    }
    else if (button == showAdvancedSettingsButton.get())
    {
        // The click has already flipped the toggle state, so the text names what the next click
        // will do.
        showAdvancedSettingsButton->setButtonText (showAdvancedSettingsButton->getToggleState()
                                                       ? TRANS ("Hide advanced settings...")
                                                       : TRANS ("Show advanced settings..."));
        resized();
    }
}

void AudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == outputDeviceDropDown.get())
        updateConfig (true, false, false, false);
    else if (box == inputDeviceDropDown.get())
        updateConfig (false, true, false, false);
    else if (box == sampleRateDropDown.get())
        updateConfig (false, false, true, false);
    else if (box == bufferSizeDropDown.get())
        updateConfig (false, false, false, true);
}

//==============================================================================
void AudioDeviceSettingsPanel::updateAllControls()
{
    // May be called again at any time: controls that still apply are kept and refilled, those that
    // do not are removed, and missing ones are made.
    const juce::ScopedLock sl (getDeviceLock());
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // The references point at the panel's own members, so the loop below creates and deletes
        // the real lists and labels for either direction.
        struct Direction
        {
            std::unique_ptr<ChannelSelectorListBox>& list;
            std::unique_ptr<juce::Label>& label;
            ChannelSelectorListBox::BoxType boxType;
            int minimum, maximum, numChannels;
            const char* noItems;
            const char* labelText;
        };
        Direction directions[] = {
            { outputChanList, outputChanLabel, ChannelSelectorListBox::audioOutputType, setup.minNumOutputChannels,
              setup.maxNumOutputChannels, device->getOutputChannelNames().size(), "(no audio output channels found)",
              "Output Channels" },
            { inputChanList, inputChanLabel, ChannelSelectorListBox::audioInputType, setup.minNumInputChannels,
              setup.maxNumInputChannels, device->getInputChannelNames().size(), "(no audio input channels found)",
              "Input Channels" },
        };
        for (auto& d : directions)
        {
            // A list is offered only if there is something to choose: with a minimum of 2, a
            // device of two channels gets none, while one of four does.
            if (d.maximum > 0 && d.minimum < d.numChannels)
            {
                if (d.list == nullptr)
                {
                    d.list = std::make_unique<ChannelSelectorListBox> (*setup.manager, getDeviceLock(), d.boxType, d.minimum, d.maximum,
                                                                       TRANS (d.noItems));
                    // The list changes the channels by itself, outside updateConfig, so it needs
                    // this hook to have running playback noted first.
                    d.list->onBeforeChange = [this] { notePlaybackBeforeChange(); };
                    addAndMakeVisible (*d.list);
                    d.label = makeLabel (TRANS (d.labelText), d.list.get());
                }
                // A list that was kept may now belong to another device, so its channels are read
                // again.
                d.list->refresh();
            }
            else
            {
                // The label goes first, while the control it is attached to still exists.
                d.label.reset();
                d.list.reset();
            }
        }

        updateSampleRateComboBox (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // With no open device there are no channels, rates or sizes to offer. The device boxes
        // stay, set to "none" without notification, so the user can pick another device and
        // updateConfig is not called.
        inputChanLabel.reset();
        outputChanLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        inputChanList.reset();
        outputChanList.reset();
        sampleRateDropDown.reset();
        bufferSizeDropDown.reset();

        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (noDeviceId, juce::dontSendNotification);
        if (inputDeviceDropDown != nullptr)
            inputDeviceDropDown->setSelectedId (noDeviceId, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    setSize (getWidth(), getLowestY() + 4);
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const juce::ScopedLock sl (getDeviceLock());
    // The controls are rebuilt before playback resumes, and the rate is read last so that the box
    // shows what the device runs at after a restart.
    updateAllControls();
    resumePlaybackIfNeeded();
    showCurrentRate();
}

void AudioDeviceSettingsPanel::audioEnginePlaybackStateChanged()
{
    updateSampleRateEnablement();
}

void AudioDeviceSettingsPanel::updateSampleRateEnablement()
{
    if (sampleRateDropDown == nullptr)
        return;
    // The rate can't be changed during playback. This is set again after each refill of the box as
    // well as when the playback state changes.
    sampleRateDropDown->setEnabled (! engine.isPlaying());
}

void AudioDeviceSettingsPanel::showCurrentRate()
{
    const juce::ScopedLock sl (getDeviceLock());
    // A device may run at a rate it does not list: the box shows the real rate as its text.
    if (sampleRateDropDown == nullptr)
        return;
    auto* device = setup.manager->getCurrentAudioDevice();
    const int rate = (int) (device != nullptr ? device->getCurrentSampleRate() : rateWithoutDevice);
    // The leading number is compared, so "44100 Hz" counts as 44100 and a text that is already
    // right is not set again.
    if (sampleRateDropDown->getText().getIntValue() != rate)
        sampleRateDropDown->setText (rateText (rate), juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;
    const int index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
    // Ids are the index plus one, because a combo box uses 0 for no selection. An index of -1, for
    // no open device or one not in the list, selects "none".
    box->setSelectedId (index < 0 ? noDeviceId : index + 1, juce::dontSendNotification);
    // The test tone needs an output device, so the input side has no say in this.
    if (testButton != nullptr && ! isInput)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInputs)
{
    const auto names = type.getDeviceNames (isInputs);
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);
    box.addItem (noDeviceText(), noDeviceId);
    // "None" is a starting point; the callers then select the open device through
    // showCorrectDeviceName.
    box.setSelectedId (noDeviceId, juce::dontSendNotification);
}

int AudioDeviceSettingsPanel::getLowestY() const
{
    int y = 0;
    // Hidden children count as well, with the bounds they were last given.
    for (auto* child : getChildren())
        y = juce::jmax (y, child->getBottom());
    return y;
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    // Made anew on each call, because the device may have changed to one with or without a panel.
    // The layout below then places the new button or closes the gap.
    showUIButton.reset();
    if (device != nullptr && device->hasControlPanel())
        showUIButton = makeButton (TRANS ("Control panel"), TRANS ("Opens the device's own control panel"));
    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    // Tied to the control panel because changes made there are what may call for a reset. An
    // existing button is kept.
    if (device != nullptr && device->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
        {
            resetDeviceButton = makeButton (TRANS ("Reset device"),
                                            TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel"));
            resized();
        }
        return;
    }
    resetDeviceButton.reset();
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type with one device for both directions needs this box even if no output channels are
    // wanted, since it is then the only place to pick the device.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->addListener (this);
            addAndMakeVisible (*outputDeviceDropDown);
            // Not attached to the box, so its place comes from placeLabel in resized alone.
            outputDeviceLabel = makeLabel (TRANS ("Output Device"), nullptr);
            if (setup.maxNumOutputChannels > 0)
                testButton = makeButton (TRANS ("Test"), TRANS ("Plays a test tone"));
        }
        // The names are filled in again for a box that already exists, as the devices may have
        // changed.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }
    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // The opposite case to the output box: a type with shared devices is served by that one and
    // gets no input box or meter.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown->addListener (this);
            addAndMakeVisible (*inputDeviceDropDown);
            inputDeviceLabel = makeLabel (TRANS ("Input Device"), inputDeviceDropDown.get());
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager, getDeviceLock());
            addAndMakeVisible (*inputLevelMeter);
        }
        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }
    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

void AudioDeviceSettingsPanel::emptyBox (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                                         const juce::String& labelText)
{
    // A new box has no listener yet and an old one loses it below, so in both cases the caller
    // gets an empty box and must add the listener when it has finished.
    if (box == nullptr)
    {
        box = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*box);
        label = makeLabel (labelText, box.get());
        return;
    }
    // Refilled silently: the box listens again once its current item is set.
    box->removeListener (this);
    box->clear (juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice& device)
{
    emptyBox (sampleRateDropDown, sampleRateLabel, TRANS ("Sample Rate"));

    for (auto rate : device.getAvailableSampleRates())
    {
        // Item ids are whole numbers, so the rate is rounded, and updateConfig later reads it back
        // from the id.
        const int whole = juce::roundToInt (rate);
        sampleRateDropDown->addItem (rateText (whole), whole);
    }
    const int current = juce::roundToInt (device.getCurrentSampleRate());
    sampleRateDropDown->setSelectedId (current, juce::dontSendNotification);
    // A rate that is not in the list leaves no item selected, so it is shown as plain text
    // instead.
    if (sampleRateDropDown->getSelectedId() != current)
        sampleRateDropDown->setText (rateText (current), juce::dontSendNotification);
    updateSampleRateEnablement();
    sampleRateDropDown->addListener (this);
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    emptyBox (bufferSizeDropDown, bufferSizeLabel, TRANS ("Buffer Size"));

    double rate = device.getCurrentSampleRate();
    // Without a known rate the milliseconds are worked out from fallbackRate, which avoids a
    // division by zero.
    if (rate == 0.0)
        rate = fallbackRate;
    for (auto size : device.getAvailableBufferSizes())
        if (isOfferedBufferSize (size))
            bufferSizeDropDown->addItem (bufferSizeText (size, rate), size);
    // If the current size is not among the items, say 480, the box stays blank and its selected id
    // is 0, which updateConfig ignores.
    bufferSizeDropDown->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->addListener (this);
}
