#include "VChorusView.h"

VChorusView::VChorusView (VInternalAudioProcessor& processor)
    : VPlainKnobEditor (processor,
                        { { "Frequency", { 10, 10, 80, 20 } },
                          { "Mod Depth", { 158, 10, 80, 20 } },
                          { "Mix", { 306, 10, 80, 20 } } },
                        520, 125)
{
}
