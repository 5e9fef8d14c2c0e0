/*
 * Builds a four-knob reverb editor entirely from a table given to the base class, each entry
 * pairing a parameter index with its caption.
 */
#include "VSimpleStereoReverbView.h"

VSimpleStereoReverbView::VSimpleStereoReverbView (VInternalAudioProcessor& processor)
    : VParameterEditor (processor,
                        { knob (0, "Room Size", { 10, 10, 80, 20 }),
                          knob (1, "Damping", { 168, 10, 80, 20 }),
                          knob (2, "Mix", { 168, 110, 80, 20 }),
                          knob (3, "Width", { 10, 110, 80, 20 }) },
                        390, 240)
{
}
