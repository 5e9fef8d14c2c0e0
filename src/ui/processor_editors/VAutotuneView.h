#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"

/** The Pitch Correction editor: the key ("C" ... "B", identifiers 1 to 12) and the scale
    ("Chromatic", "Major", "Minor") that detected pitches are pulled to, 380 x 90. */
class VAutotuneView : public juce::AudioProcessorEditor,
                      private juce::ComboBox::Listener
{
public:
    explicit VAutotuneView (VInternalAudioProcessor&);
    ~VAutotuneView() override;

    void resized() override;

    juce::ComboBox& getKeyBox() noexcept   { return keyBox; }
    juce::ComboBox& getScaleBox() noexcept { return scaleBox; }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    VInternalAudioProcessor& processor;
    VLabel keyCaption, scaleCaption;
    VParamComboBox keyBox, scaleBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAutotuneView)
};
