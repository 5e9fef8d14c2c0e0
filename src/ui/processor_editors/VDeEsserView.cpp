#include "VDeEsserView.h"

#include "processors/dynamics/VDeEsser.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int knobWidth = 48, knobHeight = 71;
constexpr int captionWidth = 80, captionHeight = 20;
constexpr int thresholdWidth = 360, thresholdHeight = 20, textBoxWidth = 60, textBoxHeight = 16;
constexpr int toggleWidth = 100, toggleHeight = 20;
constexpr int bandModeRadioGroup = 5000;
constexpr int readoutWidth = 50, readoutHeight = 20, readoutGap = 10;
constexpr int scaleSteps = 10, tickHeight = 5, tickGap = 5, scaleLabelTop = 13;
constexpr float scaleFontHeight = 12.0f;

constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 meterBackgroundColour = VPalette::wellBackground;
constexpr juce::uint32 scaleColour = VPalette::scaleText;
constexpr juce::uint32 readoutColour = VPalette::text;
constexpr juce::uint32 levelBarColour = VPalette::levelBar;
constexpr juce::uint32 reductionBarColour = VPalette::reductionBar;

struct ControlSpec
{
    int parameter;
    double step;
    const char* suffix;
};

std::unique_ptr<VParamSlider> makeControl (VDeEsser& processor, juce::AudioProcessorEditor& editor,
                                           juce::Slider::Listener& listener, const ControlSpec& spec,
                                           juce::Slider::SliderStyle style)
{
    auto control = std::make_unique<VParamSlider> (processor, spec.parameter);
    control->setSliderStyle (style);
    if (const auto* parameter = control->getParameter())
    {
        control->setRange (parameter->getMinimum(), parameter->getMaximum(), spec.step);
        control->setValue (parameter->getPlainValue(), juce::dontSendNotification);
    }
    control->setTextValueSuffix (spec.suffix);
    control->addListener (&listener);
    editor.addAndMakeVisible (*control);
    return control;
}

std::unique_ptr<VLabel> makeCaption (juce::Component& editor, const juce::String& text)
{
    auto caption = std::make_unique<VLabel>();
    VEditorCaption::show (editor, *caption, text);
    return caption;
}
} // namespace

VDeEsserView::VDeEsserView (VDeEsser& processor)
    : juce::AudioProcessorEditor (processor), deEsser (processor)
{

    threshold = makeControl (processor, *this, *this, { VDeEsser::thresholdIndex, 0.01, " dB" }, juce::Slider::LinearHorizontal);
    threshold->setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    threshold->setTextBoxIsEditable (true);
    threshold->hideScaleTicks();
    const auto rotary = juce::Slider::RotaryVerticalDrag;
    reductionKnob = makeControl (processor, *this, *this, { VDeEsser::reductionIndex, 0.01, " dB" }, rotary);
    lookAhead = makeControl (processor, *this, *this, { VDeEsser::lookAheadIndex, 0.01, " ms" }, rotary);
    // A drag changes the look-ahead (and the processor's latency) once, when it ends.
    lookAhead->setChangeNotificationOnlyOnRelease (true);
    lowCutoff = makeControl (processor, *this, *this, { VDeEsser::lowCutoffIndex, 1.0, " Hz" }, rotary);
    highCutoff = makeControl (processor, *this, *this, { VDeEsser::highCutoffIndex, 1.0, " Hz" }, rotary);

    thresholdCaption = makeCaption (*this, TRANS ("Threshold"));
    reductionCaption = makeCaption (*this, TRANS ("Reduction"));
    lookAheadCaption = makeCaption (*this, TRANS ("LookAhead"));
    lowCutoffCaption = makeCaption (*this, TRANS ("Low Cutoff"));
    highCutoffCaption = makeCaption (*this, TRANS ("High Cutoff"));
    sideChainCaption = makeCaption (*this, TRANS ("Side-Chain Level"));
    // Two lines rather than squeezed into one.
    sideChainCaption->setMinimumHorizontalScale (1.0f);
    reductionMeterCaption = makeCaption (*this, TRANS ("Reduction"));

    wideBand = std::make_unique<VParamToggleButton> (processor, VDeEsser::wideBandIndex);
    splitBand = std::make_unique<VParamToggleButton> (processor, VDeEsser::splitBandIndex);
    for (auto& [toggle, text] : { std::pair { wideBand.get(), TRANS ("Wide Band") }, std::pair { splitBand.get(), TRANS ("Split Band") } })
    {
        toggle->setButtonText (text);
        toggle->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
        toggle->setRadioGroupId (bandModeRadioGroup);
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }
    // Every editor starts in wide-band operation, whatever the processor was in.
    wideBand->setToggleState (true, juce::sendNotification);

    scaleLabelWidth = (int) std::ceil (juce::Font (scaleFontHeight).getStringWidthFloat ("-24.0"));

    startTimer (timerIntervalMs);
    setSize (editorWidth, editorHeight);
}

VDeEsserView::~VDeEsserView()
{
    stopTimer();
    for (auto* toggle : { wideBand.get(), splitBand.get() })
    {
        toggle->removeListener (this);
        toggle->setLookAndFeel (nullptr);
    }
    for (auto* control : { threshold.get(), reductionKnob.get(), lookAhead.get(), lowCutoff.get(), highCutoff.get() })
        control->removeListener (this);
}

void VDeEsserView::resized()
{
    lowCutoffCaption->setBounds (20, 20, captionWidth, captionHeight);
    lowCutoff->setBounds (lowCutoffCaption->getRight() + 10, 20, knobWidth, knobHeight);
    highCutoffCaption->setBounds (lowCutoff->getRight() + 20, 20, captionWidth, captionHeight);
    highCutoff->setBounds (highCutoffCaption->getRight() + 10, 20, knobWidth, knobHeight);

    const int secondRow = lowCutoff->getBottom() + 30;
    reductionCaption->setBounds (20, secondRow, captionWidth, captionHeight);
    reductionKnob->setBounds (reductionCaption->getRight() + 10, secondRow, knobWidth, knobHeight);
    lookAheadCaption->setBounds (reductionKnob->getRight() + 20, secondRow, captionWidth, captionHeight);
    lookAhead->setBounds (lookAheadCaption->getRight() + 10, secondRow, knobWidth, knobHeight);

    const int thresholdRow = reductionKnob->getBottom() + 20;
    thresholdCaption->setBounds (15, thresholdRow, captionWidth, captionHeight);
    threshold->setBounds (thresholdCaption->getRight() + 3, thresholdRow, thresholdWidth, thresholdHeight);

    sideChainCaption->setBounds (18, threshold->getBottom() + 2, captionWidth, 2 * captionHeight);
    levelMeterArea = { sideChainCaption->getRight() + 10, sideChainCaption->getY() + 13, meterWidth, meterHeight };
    reductionMeterArea = { levelMeterArea.getX(), levelMeterArea.getBottom() + 10, meterWidth, meterHeight };
    reductionMeterCaption->setBounds (15, reductionMeterArea.getY() - 2, captionWidth, captionHeight);

    wideBand->setBounds (highCutoff->getRight() + 50, 80, toggleWidth, toggleHeight);
    splitBand->setBounds (wideBand->getX(), 115, toggleWidth, toggleHeight);
}

juce::String VDeEsserView::getLevelText() const
{
    return juce::String (sideChainLevel, 2);
}

void VDeEsserView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // The scale under the reduction meter: 0 dB at the right end, -50 dB at the left.
    const auto r = reductionMeterArea;
    const double step = r.getWidth() / (double) scaleSteps;
    g.setColour (juce::Colour (scaleColour));
    g.setFont (juce::Font (scaleFontHeight));
    for (int i = 0; i <= scaleSteps; ++i)
    {
        const int x = (int) (r.getX() + r.getWidth() - i * step);
        g.fillRect (i < scaleSteps ? x - 1 : x, r.getBottom() + tickGap, 1, tickHeight);
        g.drawText (juce::String (-5 * i), x - scaleLabelWidth / 2, r.getBottom() + scaleLabelTop, scaleLabelWidth,
                    (int) scaleFontHeight, juce::Justification::centredTop, false);
    }

    g.setColour (juce::Colour (meterBackgroundColour));
    g.fillRect (levelMeterArea);
    g.fillRect (reductionMeterArea);

    const auto l = levelMeterArea;
    g.setColour (juce::Colour (readoutColour));
    g.drawText (getLevelText(), l.getRight() + readoutGap, l.getY(), readoutWidth, readoutHeight,
                juce::Justification::centred, true);

    const double span = scaleTop - scaleBottom;
    const double f = (scaleTop - sideChainLevel) / span;
    g.setColour (juce::Colour (levelBarColour));
    g.fillRect (l.getX(), l.getY(), (int) ((1.0 - f) * l.getWidth()), l.getHeight());

    const double u = (scaleTop - reduction) / span;
    g.setColour (juce::Colour (reductionBarColour));
    g.fillRect ((int) (r.getX() + (1.0 - u) * r.getWidth()), r.getY(), (int) (r.getWidth() * u), r.getHeight());
}

double VDeEsserView::readSideChainLevelDb() const
{
    return deEsser.getDetectorPowerDb();
}

double VDeEsserView::readReductionDb() const
{
    return deEsser.getDetectorLevelDb();
}

void VDeEsserView::timerCallback()
{
    sideChainLevel = juce::jlimit (scaleBottom, scaleTop, readSideChainLevelDb());
    reduction = juce::jlimit (scaleBottom, scaleTop, readReductionDb());
    repaint (juce::Rectangle<int>::leftTopRightBottom (levelMeterArea.getX(), levelMeterArea.getY(), getWidth(),
                                                       reductionMeterArea.getBottom()));
}

void VDeEsserView::sliderValueChanged (juce::Slider* slider)
{
    if (QMHostParamControl::isUpdating (*slider))
        return;
    for (auto* control : { threshold.get(), reductionKnob.get(), lookAhead.get(), lowCutoff.get(), highCutoff.get() })
        if (slider == control)
            deEsser.setParameterValue (control->getParameterIndex(), (float) slider->getValue(), false);
}

void VDeEsserView::buttonClicked (juce::Button*)
{
    const bool wide = wideBand->getToggleState(), split = splitBand->getToggleState();
    // A toggle refreshed from its parameter (and its radio partner with it) writes nothing back;
    // a click on the toggle that is on leaves the mode as it is.
    const bool refresh = wideBand->isUpdatingFromParameter() || splitBand->isUpdatingFromParameter();
    if (wide != split && ! refresh && deEsser.isWideBand() != wide)
        deEsser.setWideBand (wide);
    repaint();
}
