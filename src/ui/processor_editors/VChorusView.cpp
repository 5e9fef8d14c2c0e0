/*
 * Describes three knobs, 148 pixels apart, and hands them with the editor's size to the base class
 * constructor.
 */
#include "VChorusView.h"

VChorusView::VChorusView (VInternalAudioProcessor& processor)
    : VParameterEditor (processor,
                        { knob (0, "Frequency", { 10, 10, 80, 20 }),
                          knob (1, "Mod Depth", { 158, 10, 80, 20 }),
                          knob (2, "Mix", { 306, 10, 80, 20 }) },
                        520, 125)
{
}
