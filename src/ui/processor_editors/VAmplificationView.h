#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class VAmplification;
class VLabel;
class VParamSlider;
class VParamToggleButton;

/** The Amplification editor: one vertical gain fader per channel of the processor and a "Link"
    switch that moves every fader with the one the user moves. The number of faders is fixed when
    the editor is created. */
class VAmplificationView : public juce::AudioProcessorEditor,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
public:
    explicit VAmplificationView (VAmplification&);
    ~VAmplificationView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    int getNumFaders() const noexcept { return (int) faders.size(); }
    juce::Slider& getFader (int index) const;
    juce::Label& getCaption (int index) const;
    juce::Button& getLinkButton() const;

    static constexpr int faderWidth = 50, faderHeight = 200, faderTop = 30, faderSpacing = 80;
    static constexpr int minimumWidth = 300, editorHeight = 300;

private:
    bool isLinked() const;
    /** True when the control shows the value its parameter already holds: a refresh from the
        processor (a preset, a reset), which must not be written back. */
    bool showsParameterValue (int index, double value) const;

    VAmplification& amplification;
    std::vector<std::unique_ptr<VParamSlider>> faders;
    std::vector<std::unique_ptr<VLabel>> captions;
    std::unique_ptr<VParamToggleButton> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmplificationView)
};
