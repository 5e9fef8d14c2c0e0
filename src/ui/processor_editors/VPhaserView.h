#pragma once

#include "ui/processor_editors/VParameterEditor.h"

/** The Phaser editor: "Rate" (Hz), "Feedback" and "Depth" knobs in one row, 480 x 125. */
class VPhaserView : public VParameterEditor
{
public:
    explicit VPhaserView (VInternalAudioProcessor&);
};
