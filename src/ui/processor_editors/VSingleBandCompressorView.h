#pragma once

#include "ui/processor_editors/VDynamicsEditor.h"

class VSingleBandCompressor;

/** The Compressor editor: the dynamics scope area (scrolling trace or spectrum) above attack and
    release number sliders and threshold, ratio and make-up gain knobs, captioned "Attack",
    "Release", "Ratio", "Threshold", "Gain" (controls 0 to 4). Each control writes its parameter;
    "TRMS" and "TLookAhead" have none and keep their values. getSliderFor takes a
    VSingleBandCompressor::Setting. */
class VSingleBandCompressorView : public VDynamicsEditor
{
public:
    explicit VSingleBandCompressorView (VSingleBandCompressor&);
};
