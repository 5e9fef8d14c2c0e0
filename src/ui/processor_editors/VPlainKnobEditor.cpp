#include "VPlainKnobEditor.h"

#include "ui/foundation/VLookAndFeel.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
const juce::uint32 captionColour = 0xff9a9ca1;
} // namespace

VPlainKnobEditor::VPlainKnobEditor (VInternalAudioProcessor& p, const std::vector<Knob>& table, int width, int height)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (VLookAndFeel::getInstance());
    for (int i = 0; i < (int) table.size(); ++i)
    {
        auto* caption = captions.add (new VLabel ({}, TRANS (table[(size_t) i].caption)));
        caption->setColour (juce::Label::textColourId, juce::Colour (captionColour));
        caption->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (caption);
        captionBounds.push_back (table[(size_t) i].captionBounds);

        auto* knob = knobs.add (new VParamSlider (p, i));
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        if (const auto* parameter = p.getParameterAt (i))
        {
            knob->setRange (parameter->getMinimum(), parameter->getMaximum(), knobStep);
            knob->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        }
        knob->setTextValueSuffix (table[(size_t) i].suffix);
        knob->addListener (this);
        addAndMakeVisible (knob);
    }
    setSize (width, height);
}

VPlainKnobEditor::~VPlainKnobEditor()
{
    for (auto* knob : knobs)
        knob->removeListener (this);
    setLookAndFeel (nullptr);
}

void VPlainKnobEditor::resized()
{
    for (int i = 0; i < knobs.size(); ++i)
    {
        const auto caption = captionBounds[(size_t) i];
        captions[i]->setBounds (caption);
        knobs[i]->setBounds (caption.getRight() + knobGap, caption.getY(), knobWidth, knobHeight);
    }
}

void VPlainKnobEditor::sliderValueChanged (juce::Slider* slider)
{
    const int index = knobs.indexOf (static_cast<VParamSlider*> (slider));
    if (index >= 0)
        VEditorWriteBack::write (processor, index, (float) slider->getValue(), false, (float) (knobStep / 2.0));
}
