#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"

#include <array>
#include <memory>

class VDelay;

/** The Delay editor, 470 x 330: delay time and feedback of channel 1 in the first column and of a
    second channel in the second, with low cut, high cut and mix below. The second column edits
    channel 2, or for three channels or more the channel chosen in its combo box; a mono processor
    shows it disabled. The channel count is read once, when the editor is created. */
class VDelayView : public juce::AudioProcessorEditor,
                   public juce::Slider::Listener,
                   public juce::ComboBox::Listener
{
public:
    explicit VDelayView (VDelay&);
    ~VDelayView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    enum Knob { delay1, feedback1, delay2, feedback2, mix, highCut, lowCut, numKnobs };

    VParamSlider& getKnob (Knob k) const { return *knobs[(size_t) k]; }
    VLabel& getColumnTitle (int column) const { return column == 0 ? *firstTitle : *secondTitle; }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    int getNumChannels() const noexcept { return numChannels; }

    static constexpr int editorWidth = 470, editorHeight = 330;

private:
    /** The parameters the second column edits now: (delay, feedback), or -1 with nothing to edit. */
    int secondColumnDelayIndex() const;

    VDelay& delay;
    const int numChannels;
    std::array<std::unique_ptr<VParamSlider>, numKnobs> knobs;
    std::unique_ptr<VLabel> delayCaption, feedbackCaption, mixCaption, highCutCaption, lowCutCaption;
    std::unique_ptr<VLabel> firstTitle, secondTitle;
    juce::ComboBox channelBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDelayView)
};
