#include "VPhaserView.h"

VPhaserView::VPhaserView (VInternalAudioProcessor& processor)
    : VPlainKnobEditor (processor,
                        { { "Rate", { 10, 10, 50, 20 }, " Hz" },
                          { "Feedback", { 128, 10, 80, 20 } },
                          { "Depth", { 276, 10, 80, 20 } } },
                        480, 125)
{
}
