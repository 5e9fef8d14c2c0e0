#include "VSimpleStereoReverbView.h"

VSimpleStereoReverbView::VSimpleStereoReverbView (VInternalAudioProcessor& processor)
    : VPlainKnobEditor (processor,
                        { { "Room Size", { 10, 10, 80, 20 } },
                          { "Damping", { 168, 10, 80, 20 } },
                          { "Mix", { 168, 110, 80, 20 } },
                          { "Width", { 10, 110, 80, 20 } } },
                        390, 240)
{
}
