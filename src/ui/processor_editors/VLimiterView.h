#pragma once

#include "ui/processor_editors/VDynamicsEditor.h"

class VLimiter;

/** The Limiter editor: the dynamics scope area above attack and release number sliders and
    threshold, input gain and output gain knobs, each writing its parameter. Control i is bound to
    parameter i (VLimiter::ParameterIndex). */
class VLimiterView : public VDynamicsEditor
{
public:
    explicit VLimiterView (VLimiter&);
};
