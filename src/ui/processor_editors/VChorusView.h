#pragma once

#include "ui/processor_editors/VParameterEditor.h"

/** The Chorus editor: "Frequency", "Mod Depth" and "Mix" knobs in one row, 520 x 125. */
class VChorusView : public VParameterEditor
{
public:
    explicit VChorusView (VInternalAudioProcessor&);
};
