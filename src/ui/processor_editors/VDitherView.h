#pragma once

#include "processors/effects/VDither.h"
#include "ui/controls/VLabel.h"

/** The Dither editor: the noise type ("Rectangular", "Triangular", "Gaussian") and the target bit
    depth (8, 16, 24, 32), written straight into the processor, which has no parameters for them.
    410 x 120. */
class VDitherView : public juce::AudioProcessorEditor,
                    private juce::ComboBox::Listener
{
public:
    explicit VDitherView (VDither&);
    ~VDitherView() override;

    void resized() override;

    juce::ComboBox& getNoiseTypeBox() noexcept { return noiseTypeBox; }
    juce::ComboBox& getBitDepthBox() noexcept  { return bitDepthBox; }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    VDither& processor;
    VLabel noiseTypeCaption, bitDepthCaption;
    juce::ComboBox noiseTypeBox, bitDepthBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDitherView)
};
