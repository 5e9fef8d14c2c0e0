#pragma once

#include "processors/core/VInternalAudioProcessor.h"

/** Writes of a user's action that may repeat what a parameter holds (a click on the radio toggle
    that is already on, a mode that sets several parameters at once): through setParameterValue,
    and only when the value differs, so an unchanged value is not rounded again or re-announced.
    A control showing a change made elsewhere is recognised by its binding
    (QMHostParamControl::isUpdating), never by comparing values. */
namespace VEditorWriteBack
{
/** True when a plain value is what the parameter holds: within a millionth of its range, or within
    tolerance (half the step of a control that shows only multiples of a step). */
bool holdsValue (const VInternalAudioProcessor&, int index, float plainValue, float tolerance = 0.0f);

/** setParameterValue (index, plainValue, notify) unless the parameter already holds the value;
    true when it wrote. */
bool write (VInternalAudioProcessor&, int index, float plainValue, bool notify, float tolerance = 0.0f);
} // namespace VEditorWriteBack
