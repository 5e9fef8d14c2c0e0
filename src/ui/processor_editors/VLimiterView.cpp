#include "VLimiterView.h"

#include "processors/dynamics/VLimiter.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VDynamicsControls.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
/** Captions in parameter order. */
constexpr const char* captionTexts[] = { "Threshold", "Attack", "Release", "Input Gain", "Output Gain" };
/** The limiter's knobs sit closer to their captions than the compressor's. */
constexpr int knobGap = 5;
} // namespace

VLimiterView::VLimiterView (VLimiter& p)
    : juce::AudioProcessorEditor (p), limiter (p)
{
    setLookAndFeel (VLookAndFeel::getInstance());

    controls[VLimiter::thresholdIndex] = VDynamicsControls::makeKnob (p, VLimiter::thresholdIndex, " dB", *this);
    controls[VLimiter::attackIndex] = VDynamicsControls::makeNumberSlider (p, VLimiter::attackIndex, *this);
    controls[VLimiter::releaseIndex] = VDynamicsControls::makeNumberSlider (p, VLimiter::releaseIndex, *this);
    controls[VLimiter::inputGainIndex] = VDynamicsControls::makeKnob (p, VLimiter::inputGainIndex, " dB", *this);
    controls[VLimiter::outputGainIndex] = VDynamicsControls::makeKnob (p, VLimiter::outputGainIndex, " dB", *this);
    for (auto& control : controls)
        addAndMakeVisible (*control);

    for (int i = 0; i < numControls; ++i)
    {
        captions[(size_t) i] = std::make_unique<VLabel>();
        VEditorCaption::show (*this, *captions[(size_t) i], TRANS (captionTexts[i]));
    }

    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);
}

VLimiterView::~VLimiterView()
{
    scope.reset();
    for (auto& control : controls)
        control->removeListener (this);
    setLookAndFeel (nullptr);
}

void VLimiterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));
    scope->paintGrid (g);
}

void VLimiterView::resized()
{
    scope->layout (editorWidth);
    const auto rows = VDynamicsControls::layoutTimes (scope->getScopeBounds(), getCaption (VLimiter::attackIndex),
                                                      getControl (VLimiter::attackIndex), getCaption (VLimiter::releaseIndex),
                                                      getControl (VLimiter::releaseIndex));
    int x = rows.knobRowLeft;
    for (int index : { (int) VLimiter::thresholdIndex, (int) VLimiter::inputGainIndex, (int) VLimiter::outputGainIndex })
        x = VDynamicsControls::placeKnob (getCaption (index), getControl (index), x, rows.knobTop, knobGap);
}

void VLimiterView::sliderValueChanged (juce::Slider* slider)
{
    const juce::ScopedLock sl (limiter.getProcessorLock());
    for (int index = 0; index < numControls; ++index)
        if (controls[(size_t) index].get() == slider)
        {
            VEditorWriteBack::write (limiter, index, (float) slider->getValue(), false, (float) (slider->getInterval() / 2.0));
            return;
        }
}
