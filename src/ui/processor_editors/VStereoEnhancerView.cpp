#include "VStereoEnhancerView.h"

#include "processors/effects/VStereoEnhancer.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int knobWidth = 48, knobHeight = 71;

struct KnobSpec
{
    double step;
    const char* suffix;
};

// By parameter index: Width, Pan, Pan_L, Pan_R, Gain, Mix, Delay.
constexpr KnobSpec knobSpecs[VStereoEnhancerView::numKnobs] = {
    { 1.0, " %" }, { 1.0, " %" }, { 1.0, " %" }, { 1.0, " %" }, { 0.01, " dB" }, { 1.0, " %" }, { 1.0, " %" },
};

enum Caption { widthCaption, delayCaption, delayLeftCaption, delayRightCaption, mixCaption, leftCaption,
               panCaption, rightCaption, gainCaption };
const char* const captionTexts[] = { "Width", "Delay", "L", "R", "Mix", "L", "Pan", "R", "Gain" };
} // namespace

VStereoEnhancerView::VStereoEnhancerView (VStereoEnhancer& processor)
    : juce::AudioProcessorEditor (processor), enhancer (processor)
{

    for (int i = 0; i < numKnobs; ++i)
    {
        auto& knob = knobs[i];
        knob = std::make_unique<VParamSlider> (processor, i);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        if (const auto* parameter = processor.getParameterAt (i))
        {
            knob->setRange (parameter->getMinimum(), parameter->getMaximum(), knobSpecs[i].step);
            knob->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        }
        knob->setTextValueSuffix (knobSpecs[i].suffix);
        knob->addListener (this);
        addAndMakeVisible (*knob);
    }

    for (int i = 0; i < (int) std::size (captions); ++i)
    {
        captions[i] = std::make_unique<VLabel>();
        VEditorCaption::show (*this, *captions[i], TRANS (captionTexts[i]));
    }
    captions[delayRightCaption]->setJustificationType (juce::Justification::centredLeft);

    independentPan = std::make_unique<juce::ToggleButton> (TRANS ("Independent Pan"));
    independentPan->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    independentPan->addListener (this);
    addAndMakeVisible (*independentPan);
    showIndependentPan();
    mirrorPanOnLevels();
    enhancer.independentPanChanges.addChangeListener (this);

    setSize (editorWidth, editorHeight);
}

VStereoEnhancerView::~VStereoEnhancerView()
{
    enhancer.independentPanChanges.removeChangeListener (this);
    independentPan->setLookAndFeel (nullptr);
    independentPan.reset();
    for (auto& knob : knobs)
        knob.reset();
    for (auto& caption : captions)
        caption.reset();
}

juce::Slider& VStereoEnhancerView::getKnob (int parameterIndex) const
{
    return *knobs[parameterIndex];
}

juce::Button& VStereoEnhancerView::getIndependentPanButton() const
{
    return *independentPan;
}

juce::Label& VStereoEnhancerView::getCaption (int index) const
{
    return *captions[index];
}

void VStereoEnhancerView::resized()
{
    auto place = [this] (int parameter, int x, int y) { knobs[parameter]->setBounds (x, y, knobWidth, knobHeight); };

    captions[widthCaption]->setBounds (30, 20, 80, 20);
    place (VStereoEnhancer::widthParameter, captions[widthCaption]->getRight() + 10, 20);
    const auto width = knobs[VStereoEnhancer::widthParameter]->getBounds();

    captions[delayCaption]->setBounds (width.getRight() + 10, 20, 60, 20);
    place (VStereoEnhancer::delayParameter, captions[delayCaption]->getRight() + 10, 20);
    const auto delay = knobs[VStereoEnhancer::delayParameter]->getBounds();
    captions[delayLeftCaption]->setBounds (delay.getX() - 10, delay.getBottom() - 35, 10, 20);
    captions[delayRightCaption]->setBounds (delay.getRight(), delay.getBottom() - 35, 10, 20);

    captions[mixCaption]->setBounds (delay.getRight() + 50, 20, 80, 20);
    place (VStereoEnhancer::mixParameter, captions[mixCaption]->getRight() + 10, 20);

    const int levelY = width.getBottom() + 20;
    place (VStereoEnhancer::panLeftParameter, (delay.getX() + width.getRight()) / 2 - 24, levelY);
    const auto left = knobs[VStereoEnhancer::panLeftParameter]->getBounds();
    captions[leftCaption]->setBounds (left.getX() - 90, levelY, 80, 20);
    captions[panCaption]->setBounds (captions[leftCaption]->getX() - 118, levelY, 80, 20);
    place (VStereoEnhancer::panParameter, captions[panCaption]->getRight() + 10, levelY);
    captions[rightCaption]->setBounds (captions[leftCaption]->getX() + 118, levelY, 80, 20);
    place (VStereoEnhancer::panRightParameter, captions[rightCaption]->getRight() + 10, levelY);

    captions[gainCaption]->setBounds (captions[mixCaption]->getX(), levelY, 80, 20);
    place (VStereoEnhancer::gainParameter, knobs[VStereoEnhancer::mixParameter]->getX(), levelY);

    independentPan->setBounds (left.getX() - 23, knobs[VStereoEnhancer::panParameter]->getBottom() + 15, 150, 20);
}

void VStereoEnhancerView::sliderValueChanged (juce::Slider* slider)
{
    for (int i = 0; i < numKnobs; ++i)
    {
        if (knobs[i].get() != slider)
            continue;

        // A knob refreshed from its parameter (a preset, a reset) shows what is stored: not written.
        if (! QMHostParamControl::isUpdating (*slider))
            enhancer.setParameterValue (i, (float) slider->getValue(), false);
        if (i == VStereoEnhancer::panParameter
            || ((i == VStereoEnhancer::panLeftParameter || i == VStereoEnhancer::panRightParameter)
                && ! enhancer.isIndependentPan()))
            mirrorPanOnLevels();
        return;
    }
}

void VStereoEnhancerView::mirrorPanOnLevels()
{
    if (enhancer.isIndependentPan())
        return;
    const double p = knobs[VStereoEnhancer::panParameter]->getValue();
    knobs[VStereoEnhancer::panLeftParameter]->setValue (100.0 - p, juce::dontSendNotification);
    knobs[VStereoEnhancer::panRightParameter]->setValue (p + 100.0, juce::dontSendNotification);
}

void VStereoEnhancerView::buttonClicked (juce::Button* button)
{
    if (button != independentPan.get())
        return;
    enhancer.setIndependentPan (independentPan->getToggleState());
    showIndependentPan();
}

void VStereoEnhancerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showIndependentPan();
    mirrorPanOnLevels();
}

void VStereoEnhancerView::showIndependentPan()
{
    const bool on = enhancer.isIndependentPan();
    independentPan->setToggleState (on, juce::dontSendNotification);
    knobs[VStereoEnhancer::panParameter]->setEnabled (! on);
    knobs[VStereoEnhancer::panLeftParameter]->setEnabled (on);
    knobs[VStereoEnhancer::panRightParameter]->setEnabled (on);
    captions[panCaption]->setEnabled (! on);
    captions[leftCaption]->setEnabled (on);
    captions[rightCaption]->setEnabled (on);

    // Switched on, the level knobs show the levels they set (the balance mirror was display only).
    if (on)
        for (const int index : { (int) VStereoEnhancer::panLeftParameter, (int) VStereoEnhancer::panRightParameter })
            if (const auto* parameter = enhancer.getParameterAt (index))
                knobs[index]->setValue (parameter->getPlainValue(), juce::dontSendNotification);
}
