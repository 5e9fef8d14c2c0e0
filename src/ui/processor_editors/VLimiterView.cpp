#include "VLimiterView.h"

#include "processors/dynamics/VLimiter.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VDynamicsControls.h"

namespace
{
/** The limiter's knobs sit closer to their captions than the compressor's. */
constexpr int captionToKnob = 5;
} // namespace

VLimiterView::VLimiterView (VLimiter& p)
    : VParameterEditor (p,
                        { VDynamicsControls::knob (VLimiter::thresholdIndex, "Threshold", " dB"),
                          VDynamicsControls::time (VLimiter::attackIndex, "Attack"),
                          VDynamicsControls::time (VLimiter::releaseIndex, "Release"),
                          VDynamicsControls::knob (VLimiter::inputGainIndex, "Input Gain", " dB"),
                          VDynamicsControls::knob (VLimiter::outputGainIndex, "Output Gain", " dB") },
                        editorWidth, editorHeight)
{
    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    resized();
    setWantsKeyboardFocus (true);
}

VLimiterView::~VLimiterView()
{
    scope.reset();
}

void VLimiterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));
    scope->paintGrid (g);
}

void VLimiterView::resized()
{
    if (scope == nullptr)
        return;
    scope->layout (editorWidth);
    const auto rows = VDynamicsControls::layoutTimes (scope->getScopeBounds(), getCaption (VLimiter::attackIndex),
                                                      getControl (VLimiter::attackIndex), getCaption (VLimiter::releaseIndex),
                                                      getControl (VLimiter::releaseIndex));
    int x = rows.knobRowLeft;
    for (int index : { (int) VLimiter::thresholdIndex, (int) VLimiter::inputGainIndex, (int) VLimiter::outputGainIndex })
        x = VDynamicsControls::placeKnob (getCaption (index), getControl (index), x, rows.knobTop, captionToKnob);
}

void VLimiterView::userChanged (int control, float plainValue)
{
    const juce::ScopedLock sl (processor.getProcessorLock());
    VParameterEditor::userChanged (control, plainValue);
}
