#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The tick list of the current device's output or input channels on the device page. Clicking
    the tick box (or double-clicking a row, or Return on it) switches a channel on or off through
    the device manager, within the page's channel limits. */
class ChannelSelectorListBox : public juce::ListBox,
                               private juce::ListBoxModel
{
public:
    enum BoxType
    {
        audioInputType,
        audioOutputType
    };

    /** minChannels and maxChannels bound the number of active channels of this direction;
        deviceLock is held while the list reads or changes the manager's device. */
    ChannelSelectorListBox (juce::AudioDeviceManager& manager, juce::CriticalSection& deviceLock, BoxType type, int minChannels, int maxChannels,
                            const juce::String& noItemsText);
    ~ChannelSelectorListBox() override;

    /** Reads the channel names of the current device again. */
    void refresh();
    /** Rows that fit in maxHeight (at least 2, at most all) plus the outline. */
    int getBestHeight (int maxHeight);

    /** Channels switched on and off by the user go through this, so the page can keep playback
        running across the change. */
    std::function<void()> onBeforeChange;

    /** The name as shown: a blank between the words and the first digit ("Out3" reads "Out 3",
        "Left" reads " Left"). */
    static juce::String getDisplayName (const juce::String& channelName);
    /** The part of a row left of which a click switches the channel. */
    int getTickX() const { return getRowHeight() + tickGap; }
    /** Whether the row's channel is ticked: chosen by the user, whatever else the device runs. */
    bool isChannelActive (int row) const;

    void paint (juce::Graphics&) override;

    static constexpr int tickGap = 5;
    static constexpr juce::uint32 selectedTextColour = VPalette::selectedText;
    static constexpr juce::uint32 textColour = VPalette::text;

private:
    int getNumRows() override { return items.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    void flipEnablement (int row);

    juce::AudioDeviceManager& manager;
    juce::CriticalSection& deviceLock;
    const BoxType type;
    const int minChannels, maxChannels;
    const juce::String noItemsMessage;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
};
