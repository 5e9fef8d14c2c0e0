#pragma once

#include "ui/processor_editors/VPlainKnobEditor.h"

/** The Simple Reverb editor, 390 x 240: "Room Size" and "Damping" in the first row, "Width" under
    "Room Size" and "Mix" under "Damping" in the second. */
class VSimpleStereoReverbView : public VPlainKnobEditor
{
public:
    explicit VSimpleStereoReverbView (VInternalAudioProcessor&);
};
