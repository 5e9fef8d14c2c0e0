#pragma once

#include "ui/processor_editors/VParameterEditor.h"

/** The Simple Reverb editor, 390 x 240: "Room Size" and "Damping" in the first row, "Width" under
    "Room Size" and "Mix" under "Damping" in the second. */
class VSimpleStereoReverbView : public VParameterEditor
{
public:
    explicit VSimpleStereoReverbView (VInternalAudioProcessor&);
};
