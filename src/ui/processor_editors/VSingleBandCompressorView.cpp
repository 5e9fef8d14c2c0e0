#include "VSingleBandCompressorView.h"

#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VDynamicsControls.h"

namespace
{
using Setting = VSingleBandCompressor::Setting;

enum Control { attack, release, ratio, threshold, gain };
constexpr int captionToKnob = 10;
} // namespace

VSingleBandCompressorView::VSingleBandCompressorView (VSingleBandCompressor& p)
    : VParameterEditor (p,
                        { VDynamicsControls::time (Setting::attackSetting, "Attack"),
                          VDynamicsControls::time (Setting::releaseSetting, "Release"),
                          VDynamicsControls::knob (Setting::ratioSetting, "Ratio", ""),
                          VDynamicsControls::knob (Setting::thresholdSetting, "Threshold", " dB"),
                          VDynamicsControls::knob (Setting::makeUpSetting, "Gain", " dB") },
                        editorWidth, editorHeight)
{
    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    resized();
    setWantsKeyboardFocus (true);
}

VSingleBandCompressorView::~VSingleBandCompressorView()
{
    scope.reset();
}

void VSingleBandCompressorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));
    scope->paintGrid (g);
}

void VSingleBandCompressorView::resized()
{
    if (scope == nullptr)
        return;
    scope->layout (editorWidth);
    const auto rows = VDynamicsControls::layoutTimes (scope->getScopeBounds(), getCaption (attack), getControl (attack),
                                                      getCaption (release), getControl (release));

    // Threshold, ratio and gain knobs, each right of its caption.
    int x = rows.knobRowLeft;
    for (int knob : { threshold, ratio, gain })
        x = VDynamicsControls::placeKnob (getCaption (knob), getControl (knob), x, rows.knobTop, captionToKnob);
}

void VSingleBandCompressorView::userChanged (int control, float plainValue)
{
    const juce::ScopedLock sl (processor.getProcessorLock());
    VParameterEditor::userChanged (control, plainValue);
}
