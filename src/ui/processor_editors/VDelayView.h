#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/processor_editors/VParameterEditor.h"

class VDelay;

/** The Delay editor, 470 x 330: delay time and feedback of channel 1 in the first column and of a
    second channel in the second, with low cut, high cut and mix below. The second column edits
    channel 2, or for three channels or more the channel chosen in its combo box; a mono processor
    shows it disabled. The channel count is read once, when the editor is created. */
class VDelayView : public VParameterEditor
{
public:
    explicit VDelayView (VDelay&);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Control indexes. */
    enum Knob { delay1, feedback1, delay2, feedback2, mix, highCut, lowCut, numKnobs };

    VParamSlider& getKnob (Knob k) const { return dynamic_cast<VParamSlider&> (getControl (k)); }
    VLabel& getColumnTitle (int column) const { return column == 0 ? *firstTitle : *secondTitle; }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    int getNumChannels() const noexcept { return numChannels; }

    static constexpr int editorWidth = 470, editorHeight = 330;

private:
    void userChanged (int control, float plainValue) override;
    /** Binds the second column to the channel chosen in the combo box. */
    void showChosenChannel();

    const int numChannels;
    std::unique_ptr<VLabel> firstTitle, secondTitle;
    juce::ComboBox channelBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDelayView)
};
