/*
 * Shows the current device's channel names as rows and turns clicks and keys into new channel
 * sets. refresh stores the names, so a row's number is also its channel's bit number, while the
 * tick is read from the chosen setup at each paint. The ways to switch a channel all end in
 * flipEnablement, which works out the new set, calls onBeforeChange and then applies it. Access to
 * the manager's device runs under the shared device lock.
 */
#include "ui/preferences/ChannelSelectorListBox.h"
#include "ui/preferences/AudioDeviceSettingsPanel.h"

#include "document/engine/VDeviceChoice.h"

#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

namespace
{
constexpr float tickProportion = 0.75f;
constexpr float textProportion = 0.6f;
constexpr float selectedFillAlpha = 0.3f;
constexpr float inactiveTextAlpha = 0.6f;

/** Switches one channel of the set, keeping the number of active channels within the limits: at
    the minimum a channel stays on; at the maximum the first (or last) active one makes room. */
void flipBit (juce::BigInteger& channels, int index, int minNumber, int maxNumber)
{
    const int numActive = channels.countNumberOfSetBits();
    if (channels[index])
    {
        if (numActive > minNumber)
            channels.setBit (index, false);
        return;
    }
    if (numActive >= maxNumber)
    {
        // With a maximum of 2 and channels 0 and 1 on, switching on 3 drops 0 and leaves 1 and 3.
        // With 1 and 2 on, switching on 0 drops 2 instead, as the new channel lies below the first
        // active one.
        const int firstActive = channels.findNextSetBit (0);
        channels.clearBit (index > firstActive ? firstActive : channels.getHighestBit());
    }
    channels.setBit (index, true);
}
} // namespace

ChannelSelectorListBox::ChannelSelectorListBox (juce::AudioDeviceManager& deviceManager, juce::CriticalSection& lock, BoxType boxType,
                                                int minimum, int maximum, const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr),
      manager (deviceManager), deviceLock (lock), type (boxType), minChannels (minimum), maxChannels (maximum),
      noItemsMessage (noItemsText)
{
    setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

ChannelSelectorListBox::~ChannelSelectorListBox()
{
    // The ListBoxModel part of this object is destroyed before the ListBox part, so the list has
    // to let go of it first.
    setModel (nullptr);
    setLookAndFeel (nullptr);
}

juce::String ChannelSelectorListBox::getDisplayName (const juce::String& channelName)
{
    const int firstDigit = channelName.indexOfAnyOf ("0123456789");
    if (firstDigit < 0)
        return " " + channelName;
    // JACK names its ports "playback_1", "capture_1": the separator gives way to the blank.
    const auto name = channelName.substring (0, firstDigit).trimEnd().trimCharactersAtEnd ("_-:.").trimEnd();
    // "playback_1" is cut to "playback_", trimmed to "playback" and joined to "1" as "playback 1".
    // A name that starts with a digit gets a leading blank.
    return name + " " + channelName.substring (firstDigit);
}

void ChannelSelectorListBox::refresh()
{
    const juce::ScopedLock sl (deviceLock);
    items.clear();
    if (auto* device = manager.getCurrentAudioDevice())
        items = type == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();
    updateContent();
    repaint();
}

int ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    const int rowHeight = getRowHeight();
    // Rows of 22 in a height of 100 allow 4, so 8 channels give 88 plus 2 for the outline, which
    // is 90. An empty list still gets two rows.
    return rowHeight * juce::jlimit (2, juce::jmax (2, maxHeight / rowHeight), getNumRows()) + getOutlineThickness() * 2;
}

bool ChannelSelectorListBox::isChannelActive (int row) const
{
    const juce::ScopedLock sl (deviceLock);
    // The user's choice: a sound server also counts the ports other programs connect as active.
    const auto setup = VDeviceChoice::getChosenSetup (manager);
    return type == audioInputType ? setup.inputChannels[row] : setup.outputChannels[row];
}

void ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (selectedFillAlpha));

    const bool active = isChannelActive (row);
    const int x = getTickX();
    const float tickW = (float) height * tickProportion;
    // The box ends at x, where the text begins, so it lies wholly in the part where a click
    // switches the channel: in a row of 22 it spans 10.5 to 27.
    getLookAndFeel().drawTickBox (g, *this, (float) x - tickW, ((float) height - tickW) * 0.5f, tickW, tickW,
                                  active, true, true, false);

    const auto colour = juce::Colour (rowIsSelected ? selectedTextColour : textColour)
                            .withMultipliedAlpha (active ? 1.0f : inactiveTextAlpha);
    drawAttributedText (g, getDisplayName (items[row]), colour, (float) height * textProportion,
                        juce::Rectangle<int> (x, 0, width - x, height).toFloat(), juce::Justification::centredLeft, false);
}

void ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    if (e.x < getTickX())
        flipEnablement (row);
}

void ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void ChannelSelectorListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void ChannelSelectorListBox::flipEnablement (int row)
{
    const juce::ScopedLock sl (deviceLock);
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto setup = VDeviceChoice::getChosenSetup (manager);
    if (type == audioInputType)
    {
        // While this flag is set the device manager takes its default channels and ignores
        // inputChannels, so the user's choice would be lost.
        setup.useDefaultInputChannels = false;
        flipBit (setup.inputChannels, row, minChannels, maxChannels);
    }
    else
    {
        setup.useDefaultOutputChannels = false;
        flipBit (setup.outputChannels, row, minChannels, maxChannels);
    }
    // Comes before the setup is applied, so that running playback can be noted while the old setup
    // is still in use. The device lock is held during the call.
    if (onBeforeChange)
        onBeforeChange();
    VDeviceChoice::applyChosenSetup (manager, setup);
}

void ChannelSelectorListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);
    if (items.isEmpty())
    {
        g.setColour (juce::Colours::grey);
        g.setFont (0.5f * (float) getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}
