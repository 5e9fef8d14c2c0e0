#pragma once

#include "ui/processor_editors/VParameterEditor.h"

class VAmplification;

/** The Amplification editor: one vertical gain fader per channel of the processor and a "Link"
    switch that moves every fader with the one the user moves. The number of faders is fixed when
    the editor is created; fader i is control i, the switch comes last. */
class VAmplificationView : public VParameterEditor
{
public:
    explicit VAmplificationView (VAmplification&);
    ~VAmplificationView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumFaders() const noexcept { return getNumControls() - 1; }
    juce::Slider& getFader (int index) const { return getSlider (index); }
    juce::Button& getLinkButton() const      { return getButton (getNumFaders()); }

    static constexpr int faderWidth = 50, faderHeight = 200, faderTop = 30, faderSpacing = 80;
    static constexpr int minimumWidth = 300, editorHeight = 300;

private:
    void userChanged (int control, float plainValue) override;
    /** Gives every fader but source its value, writing their parameters. */
    void copyToOtherFaders (int source, double plainValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAmplificationView)
};
