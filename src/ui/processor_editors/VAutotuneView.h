#pragma once

#include "processors/core/VInternalAudioProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/processor_editors/VParameterEditor.h"

/** The Pitch Correction editor: the key ("C" ... "B", identifiers 1 to 12) and the scale
    ("Chromatic", "Major", "Minor") that detected pitches are pulled to, 380 x 90. */
class VAutotuneView : public VParameterEditor
{
public:
    explicit VAutotuneView (VInternalAudioProcessor&);

    juce::ComboBox& getKeyBox() const   { return getComboBox (0); }
    juce::ComboBox& getScaleBox() const { return getComboBox (1); }
};
