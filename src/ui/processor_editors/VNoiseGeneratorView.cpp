#include "VNoiseGeneratorView.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
enum { typeParameter = 0, durationParameter = 1, scaleParameter = 2 };
constexpr double fieldStep = 0.01;
} // namespace

VNoiseGeneratorView::VNoiseGeneratorView (VInternalAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), typeBox (p, typeParameter),
      durationField (this, p, durationParameter), scaleField (this, p, scaleParameter)
{
    setLookAndFeel (VLookAndFeel::getInstance());
    setWantsKeyboardFocus (true);

    // "Scale" here is the output level, not the musical scale of the pitch correction: its
    // translation has a key of its own.
    const std::pair<VLabel*, juce::String> captions[] = { { &typeCaption, TRANS ("Noise Type") },
                                                          { &durationCaption, TRANS ("Duration") },
                                                          { &scaleCaption, juce::translate ("Noise Scale", "Scale") } };
    for (const auto& [caption, text] : captions)
        VEditorCaption::show (*this, *caption, text);

    typeBox.addItem (TRANS ("White"), 1);
    typeBox.addItem (TRANS ("Pink"), 2);
    const auto* type = typeBox.getParameter();
    typeBox.setSelectedId (type != nullptr && (int) type->getPlainValue() == 2 ? 2 : 1, juce::dontSendNotification);
    typeBox.addListener (this);
    addAndMakeVisible (typeBox);

    durationField.setTextValueSuffix (" s");
    for (auto* field : { &durationField, &scaleField })
    {
        if (const auto* parameter = field->getParameter())
        {
            field->setRange (parameter->getMinimum(), parameter->getMaximum(), fieldStep);
            field->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        }
        addAndMakeVisible (field);
    }
    setSize (250, 180);
}

VNoiseGeneratorView::~VNoiseGeneratorView()
{
    typeBox.removeListener (this);
    setLookAndFeel (nullptr);
}

void VNoiseGeneratorView::resized()
{
    typeCaption.setBounds (60, 20, 100, 20);
    typeBox.setBounds (typeCaption.getRight() + 20, typeCaption.getY() - 1, 70, 22);
    durationCaption.setBounds (60, typeCaption.getBottom() + 15, 100, 20);
    durationField.setBounds (durationCaption.getRight() + 20, durationCaption.getY(), 60, 20);
    scaleCaption.setBounds (60, durationCaption.getBottom() + 15, 100, 20);
    scaleField.setBounds (scaleCaption.getRight() + 20, scaleCaption.getY(), 60, 20);
}

void VNoiseGeneratorView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &typeBox || typeBox.getSelectedId() <= 0)
        return;
    if (VEditorWriteBack::write (processor, typeParameter, (float) typeBox.getSelectedId(), true))
        processor.setParameterValue (scaleParameter, (float) scaleField.getValue(), false);
}

void VNoiseGeneratorView::sliderValueChanged (juce::Slider* slider)
{
    const auto tolerance = (float) (fieldStep / 2.0);
    if (slider == &durationField)
        VEditorWriteBack::write (processor, durationParameter, (float) durationField.getValue(), false, tolerance);
    else if (slider == &scaleField)
        VEditorWriteBack::write (processor, scaleParameter, (float) scaleField.getValue(), false, tolerance);
}
