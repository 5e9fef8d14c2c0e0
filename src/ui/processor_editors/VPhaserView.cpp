/*
 * Passes VParameterEditor a table tying parameters 0, 1 and 2 to captioned knobs, plus the
 * editor's size.
 */
#include "VPhaserView.h"

VPhaserView::VPhaserView (VInternalAudioProcessor& processor)
    : VParameterEditor (processor,
                        { knob (0, "Rate", { 10, 10, 50, 20 }, " Hz"),
                          knob (1, "Feedback", { 128, 10, 80, 20 }),
                          knob (2, "Depth", { 276, 10, 80, 20 }) },
                        480, 125)
{
}
