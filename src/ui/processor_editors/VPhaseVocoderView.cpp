#include "VPhaseVocoderView.h"

#include "processors/spectral/VPhaseVocoder.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/controls/VParamSlider.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

#include <cmath>

namespace
{
constexpr int timeParameter = 0, frequencyParameter = 1;
constexpr double knobStep = 0.01, targetStep = 0.01;
constexpr int knobWidth = 48, knobHeight = 71;
constexpr juce::uint32 separatorColour = VPalette::sectionDivider;

/** A knob with 1.0 at the middle of its travel. */
void setUpRatioKnob (VParamSlider& knob, const QMParameter* parameter)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    if (parameter == nullptr)
        return;
    const double minimum = parameter->getMinimum(), maximum = parameter->getMaximum();
    knob.setRange (minimum, maximum, knobStep);
    knob.setSkewFactor (std::log (0.5) / std::log ((1.0 - minimum) / (maximum - minimum)), false);
    knob.setValue (parameter->getPlainValue(), juce::dontSendNotification);
}
} // namespace

VPhaseVocoderView::VPhaseVocoderView (VPhaseVocoder& processor)
    : juce::AudioProcessorEditor (processor), vocoder (processor)
{

    timeKnob = std::make_unique<VParamSlider> (processor, timeParameter);
    setUpRatioKnob (*timeKnob, processor.getParameterAt (timeParameter));
    timeKnob->addListener (this);
    addAndMakeVisible (*timeKnob);

    target = std::make_unique<VNumberSlider> (this);
    target->setTextValueSuffix (" s");
    showTarget (getFileDuration(), 1.0);
    addAndMakeVisible (*target);

    frequencyKnob = std::make_unique<VParamSlider> (processor, frequencyParameter);
    setUpRatioKnob (*frequencyKnob, processor.getParameterAt (frequencyParameter));
    frequencyKnob->addListener (this);
    addAndMakeVisible (*frequencyKnob);

    ratioCaption = std::make_unique<VLabel>();
    targetCaption = std::make_unique<VLabel>();
    timeCaption = std::make_unique<VLabel>();
    frequencyCaption = std::make_unique<VLabel>();
    VEditorCaption::show (*this, *ratioCaption, TRANS ("Ratio"));
    VEditorCaption::show (*this, *targetCaption, TRANS ("Target") + "\n" + TRANS ("Time"));
    VEditorCaption::show (*this, *timeCaption, TRANS ("Time Stretch"));
    VEditorCaption::show (*this, *frequencyCaption, TRANS ("Frequency Shift"));
    for (auto* centred : { targetCaption.get(), timeCaption.get(), frequencyCaption.get() })
        centred->setJustificationType (juce::Justification::centred);

    livePreview = std::make_unique<juce::ToggleButton> (TRANS ("Live Preview"));
    livePreview->setClickingTogglesState (true);
    livePreview->setToggleState (true, juce::dontSendNotification);
    livePreview->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    livePreview->setTooltip (TRANS ("Primitive preview. Quality is not as good as applying offline."));
    livePreview->addListener (this);
    addAndMakeVisible (*livePreview);

    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);
}

VPhaseVocoderView::~VPhaseVocoderView()
{
    livePreview->setLookAndFeel (nullptr);
}

juce::Slider& VPhaseVocoderView::getTimeKnob() const { return *timeKnob; }
juce::Slider& VPhaseVocoderView::getFrequencyKnob() const { return *frequencyKnob; }
VNumberSlider& VPhaseVocoderView::getTargetField() const { return *target; }
juce::Button& VPhaseVocoderView::getLivePreviewButton() const { return *livePreview; }

double VPhaseVocoderView::getFileDuration() const
{
    // The processor lets go of a closing document: read through it, never a remembered file.
    const double duration = vocoder.getInputDurationSeconds();
    return std::isfinite (duration) && duration > 0.0 ? duration : 0.0;
}

void VPhaseVocoderView::showTarget (double duration, double ratio)
{
    const auto* parameter = vocoder.getParameterAt (timeParameter);
    if (duration <= 0.0 || parameter == nullptr || ! (ratio > 0.0))
    {
        // Nothing to stretch: the field rests at 0 and takes no input.
        target->setRange (0.0, 1.0, targetStep);
        target->setValue (0.0, juce::dontSendNotification);
        target->setEnabled (false);
        return;
    }

    const double minimum = parameter->getMinimum() * duration, maximum = parameter->getMaximum() * duration;
    if (target->getMinimum() != minimum || target->getMaximum() != maximum)
        target->setRange (minimum, maximum, targetStep);
    target->setValue (duration / ratio, juce::dontSendNotification);
    target->setEnabled (true);
}

void VPhaseVocoderView::paint (juce::Graphics& g)
{
    const auto time = timeKnob->getBounds();
    const int x = (time.getRight() + frequencyKnob->getX()) / 2;
    const int bottom = targetCaption->getBottom();
    if (bottom > time.getY())
    {
        g.setColour (juce::Colour (separatorColour));
        g.fillRect (x, time.getY(), 1, bottom - time.getY());
    }
}

void VPhaseVocoderView::resized()
{
    timeKnob->setBounds (100, 40, knobWidth, knobHeight);
    const auto t = timeKnob->getBounds();
    ratioCaption->setBounds (t.getX() - 120, t.getY() + t.getWidth() / 2 - 10, 80, 20);
    timeCaption->setBounds (t.getX() + t.getWidth() / 2 - 50, t.getY() - 30, 100, 20);
    frequencyKnob->setBounds (t.getRight() + 80, t.getY(), knobWidth, knobHeight);
    const auto f = frequencyKnob->getBounds();
    frequencyCaption->setBounds (f.getX() + f.getWidth() / 2 - 50, f.getY() - 30, 100, 20);
    targetCaption->setBounds (t.getX() - 93, t.getBottom() + 10, 80, 40);
    target->setBounds (t.getX() + t.getWidth() / 2 - 27, targetCaption->getY() + 10, 54, 20);
    livePreview->setBounds ((t.getRight() + f.getX()) / 2 - 50, target->getBottom() + 20, 120, 20);
}

void VPhaseVocoderView::sliderValueChanged (juce::Slider* slider)
{
    if (slider == timeKnob.get())
    {
        const double ratio = timeKnob->getValue();
        if (! QMHostParamControl::isUpdating (*slider))
            vocoder.setParameterValue (timeParameter, (float) ratio, false);
        showTarget (getFileDuration(), ratio);
    }
    else if (slider == frequencyKnob.get())
    {
        if (! QMHostParamControl::isUpdating (*slider))
            vocoder.setParameterValue (frequencyParameter, (float) frequencyKnob->getValue(), false);
    }
    else if (slider == target.get())
    {
        const double duration = getFileDuration(), seconds = target->getValue();
        // No document, an empty one or no time: no ratio can be derived, none is written.
        if (duration <= 0.0 || ! (seconds > 0.0) || ! std::isfinite (seconds))
            return;
        const double ratio = juce::jlimit (timeKnob->getMinimum(), timeKnob->getMaximum(), duration / seconds);
        timeKnob->setValue (ratio, juce::dontSendNotification);
        vocoder.setParameterValue (timeParameter, (float) ratio, false);
    }
}

void VPhaseVocoderView::buttonClicked (juce::Button* button)
{
    if (button == livePreview.get())
        vocoder.setSuspended (! livePreview->getToggleState());
}
