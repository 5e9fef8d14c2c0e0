/*
 * Builds one caption and one knob per table entry and keeps captions, caption bounds and knobs in
 * parallel arrays, where the shared index is also the parameter number. Knob movements arrive in
 * sliderValueChanged(), which looks up the knob's index and passes the value on for that
 * parameter.
 */
#include "VPlainKnobEditor.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

VPlainKnobEditor::VPlainKnobEditor (VInternalAudioProcessor& p, const std::vector<Knob>& table, int width, int height)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (VLookAndFeel::getInstance());
    for (int i = 0; i < (int) table.size(); ++i)
    {
        VEditorCaption::show (*this, *captions.add (new VLabel()), TRANS (table[(size_t) i].caption));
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
    // Comes last, because it triggers resized(), which places the children created above.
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
        // Caption bounds of { 10, 10, 50, 20 } put the knob at x = 10 + 50 + 10 = 70, y = 10.
        knobs[i]->setBounds (caption.getRight() + knobGap, caption.getY(), knobWidth, knobHeight);
    }
}

void VPlainKnobEditor::sliderValueChanged (juce::Slider* slider)
{
    const int index = knobs.indexOf (static_cast<VParamSlider*> (slider));
    // Half a step, 0.005, is the most that rounding to the knob's step can shift a value.
    if (index >= 0)
        VEditorWriteBack::write (processor, index, (float) slider->getValue(), false, (float) (knobStep / 2.0));
}
