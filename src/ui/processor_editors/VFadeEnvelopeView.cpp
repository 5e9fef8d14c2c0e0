/*
 * Shows the fade curve in a square curve editor; updateCurve, which a state reload also calls, has
 * the curve read from the processor again.
 */
#include "VFadeEnvelopeView.h"

#include "processors/effects/VFadeEnvelope.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr float curveShare = 0.75f;
} // namespace

VFadeEnvelopeView::VFadeEnvelopeView (VFadeEnvelope& processor)
    : juce::AudioProcessorEditor (processor), curveEditor (processor, 0.0f, 1.0f)
{
    addAndMakeVisible (curveEditor);
    setSize (editorSize, editorSize);
}

void VFadeEnvelopeView::updateCurve()
{
    curveEditor.reloadCurve();
}

void VFadeEnvelopeView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VFadeEnvelopeView::resized()
{
    // The width alone decides the side: 0.75 * 400 gives 300, which leaves a margin of 50 all
    // round.
    const int side = (int) (curveShare * (float) getWidth());
    curveEditor.setBounds (curveMargin, curveMargin, side, side);
}
