#pragma once

#include "processors/core/VInternalAudioProcessor.h"

/** How the processor editors write a control's value: through setParameterValue, and only when it
    differs from what the parameter holds. A bound control refreshed by a preset, a reset or another
    editor shows its parameter's value and notifies its editor like a user change; writing that back
    would round the value again, re-announce it and, for linked controls, spread it further. */
namespace VEditorWriteBack
{
/** True when a plain value is what the parameter holds: within a millionth of its range, or within
    tolerance (half the step of a control that shows only multiples of a step). */
bool holdsValue (const VInternalAudioProcessor&, int index, float plainValue, float tolerance = 0.0f);

/** setParameterValue (index, plainValue, notify) unless the parameter already holds the value;
    true when it wrote. */
bool write (VInternalAudioProcessor&, int index, float plainValue, bool notify, float tolerance = 0.0f);
} // namespace VEditorWriteBack
