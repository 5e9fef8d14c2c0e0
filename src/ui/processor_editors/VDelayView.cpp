#include "VDelayView.h"

#include "processors/effects/VDelay.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int knobWidth = 48, knobHeight = 71;
constexpr int bottomRowOffset = 120;   // the bottom row's top, from the editor's bottom edge
constexpr int titleTop = 9, titleWidth = 80, titleHeight = 20;

struct KnobSpec
{
    int parameter;
    double step;
    const char* suffix;
};

constexpr KnobSpec knobSpecs[VDelayView::numKnobs] = {
    { 0, 0.01, " s" }, { 1, 0.01, "" }, { 2, 0.01, " s" }, { 3, 0.01, "" },
    { VDelay::mixParameter, 0.01, "" }, { VDelay::lowPassParameter, 1.0, " Hz" }, { VDelay::highPassParameter, 1.0, " Hz" },
};

std::unique_ptr<VLabel> makeCaption (juce::Component& editor, const juce::String& text,
                                     juce::Justification justification = juce::Justification::centredRight)
{
    auto caption = std::make_unique<VLabel>();
    VEditorCaption::show (editor, *caption, text);
    caption->setJustificationType (justification);
    return caption;
}

/** Sets the knob from its bound parameter without telling anyone. */
void showParameter (VParamSlider& knob)
{
    if (const auto* parameter = knob.getParameter())
        knob.setValue (parameter->getPlainValue(), juce::dontSendNotification);
}
} // namespace

VDelayView::VDelayView (VDelay& processor)
    : juce::AudioProcessorEditor (processor), delay (processor),
      numChannels (juce::jlimit (0, VInternalAudioProcessor::maximumChannelCount, processor.getTotalNumInputChannels()))
{

    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& spec = knobSpecs[k];
        auto knob = std::make_unique<VParamSlider> (processor, spec.parameter);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        if (const auto* parameter = knob->getParameter())
            knob->setRange (parameter->getMinimum(), parameter->getMaximum(), spec.step);
        showParameter (*knob);
        knob->setTextValueSuffix (spec.suffix);
        knob->addListener (this);
        addAndMakeVisible (*knob);
        knobs[(size_t) k] = std::move (knob);
    }

    delayCaption = makeCaption (*this, TRANS ("Delay Time"));
    feedbackCaption = makeCaption (*this, TRANS ("Feedback"));
    mixCaption = makeCaption (*this, TRANS ("Mix"));
    highCutCaption = makeCaption (*this, TRANS ("High Cut"));
    lowCutCaption = makeCaption (*this, TRANS ("Low Cut"));
    firstTitle = makeCaption (*this, TRANS ("Channel") + " 1", juce::Justification::centred);
    secondTitle = makeCaption (*this, TRANS ("Channel") + " 2", juce::Justification::centred);

    for (int i = 1; i < numChannels; ++i)
        channelBox.addItem (TRANS ("Channel") + " " + juce::String (i + 1), i);
    channelBox.setSelectedId (1, juce::dontSendNotification);
    channelBox.addListener (this);
    addChildComponent (channelBox);

    if (numChannels == 1)
    {
        secondTitle->setEnabled (false);
        getKnob (delay2).setEnabled (false);
        getKnob (feedback2).setEnabled (false);
    }
    else if (numChannels >= 3)
    {
        secondTitle->setEnabled (false);
        secondTitle->setVisible (false);
        channelBox.setVisible (true);
    }
    channelBox.setEnabled (numChannels >= 3);

    setSize (editorWidth, editorHeight);
}

VDelayView::~VDelayView()
{
    channelBox.removeListener (this);
    for (auto& knob : knobs)
        knob->removeListener (this);
}

void VDelayView::paint (juce::Graphics& g)
{
    // The separator between the two columns, in the context's own colour (black).
    const auto& highCutKnob = getKnob (highCut);
    const int x = highCutKnob.getX() + highCutKnob.getWidth() / 2;
    const int top = firstTitle->getY(), bottom = getKnob (feedback1).getBottom();
    if (bottom > top)
        g.fillRect (x, top, 1, bottom - top);
}

void VDelayView::resized()
{
    const int b = getHeight() - bottomRowOffset;

    lowCutCaption->setBounds (20, b, 50, 20);
    getKnob (lowCut).setBounds (lowCutCaption->getRight() + 10, b, knobWidth, knobHeight);
    highCutCaption->setBounds (getKnob (lowCut).getRight() + 5, b, 80, 20);
    getKnob (highCut).setBounds (highCutCaption->getRight() + 10, b, knobWidth, knobHeight);
    mixCaption->setBounds (getKnob (highCut).getRight() + 5, b, 80, 20);
    getKnob (mix).setBounds (mixCaption->getRight() + 10, b, knobWidth, knobHeight);

    firstTitle->setBounds (getKnob (highCut).getX() - 85, titleTop, titleWidth, titleHeight);
    getKnob (delay1).setBounds (firstTitle->getX() + 16, firstTitle->getBottom() + 15, knobWidth, knobHeight);
    getKnob (feedback1).setBounds (getKnob (delay1).getX(), getKnob (delay1).getBottom() + 10, knobWidth, knobHeight);
    delayCaption->setBounds (getKnob (delay1).getX() - 110, getKnob (delay1).getY() + 14, 80, 20);
    feedbackCaption->setBounds (delayCaption->getX(), getKnob (feedback1).getY() + 14, 80, 20);

    secondTitle->setBounds (getKnob (highCut).getRight() + 5, firstTitle->getY(), firstTitle->getWidth(), firstTitle->getHeight());
    getKnob (delay2).setBounds (secondTitle->getX() + 16, secondTitle->getBottom() + 15, knobWidth, knobHeight);
    getKnob (feedback2).setBounds (getKnob (delay2).getX(), getKnob (feedback1).getY(), knobWidth, knobHeight);

    // The combo box takes the second title's place, a little wider.
    channelBox.setBounds (secondTitle->getBounds().expanded (5, 0));
}

int VDelayView::secondColumnDelayIndex() const
{
    if (numChannels == 2)
        return 2;
    if (numChannels >= 3 && channelBox.isEnabled() && channelBox.getSelectedId() > 0)
        return 2 * channelBox.getSelectedId();
    return -1;
}

void VDelayView::sliderValueChanged (juce::Slider* slider)
{
    int index = -1;
    for (int k = 0; k < numKnobs; ++k)
    {
        if (slider != knobs[(size_t) k].get())
            continue;
        if (k == delay2 || k == feedback2)
        {
            const int first = secondColumnDelayIndex();
            index = first < 0 ? -1 : first + (k == feedback2 ? 1 : 0);
        }
        else
        {
            index = knobSpecs[k].parameter;
        }
        if (index >= 0 && ! QMHostParamControl::isUpdating (*slider))
            delay.setParameterValue (index, (float) slider->getValue(), false);
        return;
    }
}

void VDelayView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &channelBox || channelBox.getSelectedId() <= 0)
        return;
    const int k = channelBox.getSelectedId();
    for (const auto& [knob, index] : { std::pair { delay2, 2 * k }, std::pair { feedback2, 2 * k + 1 } })
    {
        getKnob (knob).rebind (index);
        showParameter (getKnob (knob));
    }
}
