#include "VTextBookFilterView.h"

#include "processors/core/VFrequencyResponse.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"
#include "ui/processor_editors/VResponseCurveWorker.h"
#include "ui/processor_editors/VSpectrumView.h"

#include <cmath>
#include <limits>

namespace
{
using P = VTextBookFilter;

constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr double lowestCutoff = 20.0, highestCutoff = 20000.0;
/** The cutoffs of a band design stay at least this far apart. */
constexpr double cutoffGap = 10.0;
constexpr double cutoffSkew = 0.3;
constexpr float spectrumFloorDb = -100.0f;
constexpr float lowestDb = -150.0f;
constexpr int gridLeft = 10, gridTop = 20, gridRight = 40, gridBottom = 20;
/** Below this column the curve interpolates between response points. */
constexpr int interpolatedColumns = 100;
/** Realtime cutoff changes glide only up to these orders (band designs double the order). */
constexpr int realtimeOrderLimit = 16, realtimeBandOrderLimit = 4;
constexpr int radioGroup = 2000;

const juce::Array<int> magnitudeLevels { 30, 20, 10, 0, -10, -20, -30, -40, -50, -60, -70, -80, -90, -100 };
const juce::Array<int> phaseLevels { 180, 160, 140, 120, 100, 80, 60, 40, 20, 0, -20, -40, -60, -80, -100, -120,
                                     -140, -160, -180 };

bool isElliptic (int design) { return design >= 19 && design <= 22; }
bool isChebyshev (int design) { return design >= 11 && design <= 18; }

double passRippleFor (int design)
{
    return isElliptic (design) ? 0.1 : isChebyshev (design) ? 0.01 : 3.0;
}

float plainValue (const VInternalAudioProcessor& p, int index)
{
    const auto* parameter = p.getParameterAt (index);
    return parameter != nullptr ? parameter->getPlainValue() : 0.0f;
}

void showCaption (juce::Component& editor, VLabel& label, const juce::String& text, juce::Justification justification)
{
    VEditorCaption::show (editor, label, text);
    label.setJustificationType (justification);
}
} // namespace

//==============================================================================
/** The curve over the plot: magnitude or phase, read from the published arrays. */
class VTextBookFilterView::FreqResponseView : public juce::Component
{
public:
    explicit FreqResponseView (VTextBookFilterView& o) : owner (o)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        juce::Path path;
        for (int x = 0; x < plotWidth; ++x)
        {
            const float y = owner.getCurveY (x);
            if (! std::isfinite (y))
                return;
            if (x == 0)
                path.startNewSubPath (0.0f, y);
            else
                path.lineTo ((float) x, y);
        }
        g.setColour (juce::Colour (curveColour));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

private:
    VTextBookFilterView& owner;
};

//==============================================================================
VTextBookFilterView::VTextBookFilterView (VTextBookFilter& p)
    : juce::AudioProcessorEditor (p), processor (p), sampleRate (p.getSpectrumSampleRate()),
      nyquist ((float) (sampleRate * 0.5)), numPoints (juce::jmax (1, (int) (sampleRate * 0.5)))
{
    setWantsKeyboardFocus (true);

    // What a cutoff knob shows is what the processor applies: nothing above 0.48 x the rate.
    const double cutoffMaximum = juce::jmin (highestCutoff, P::cutoffRateLimit * sampleRate);
    cutoffKnob = std::make_unique<VParamSlider> (p, P::cutoff1Parameter);
    upperCutoffKnob = std::make_unique<VParamSlider> (p, P::cutoff2Parameter);
    for (auto* knob : { cutoffKnob.get(), upperCutoffKnob.get() })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setRange (lowestCutoff, cutoffMaximum, 1.0);
        knob->setSkewFactor (cutoffSkew, false);
        knob->setTextValueSuffix (" Hz");
        knob->setChangeNotificationOnlyOnRelease (false);
        knob->addListener (this);
        addAndMakeVisible (*knob);
    }

    orderSlider = std::make_unique<VParamNumberSlider> (this, p, P::orderParameter);
    passRippleSlider = std::make_unique<VParamNumberSlider> (this, p, P::passRippleParameter);
    stopRippleSlider = std::make_unique<VParamNumberSlider> (this, p, P::stopRippleParameter);
    const std::pair<VParamNumberSlider*, double> steps[] = { { orderSlider.get(), 1.0 },
                                                             { passRippleSlider.get(), 0.001 },
                                                             { stopRippleSlider.get(), 0.1 } };
    for (const auto& [slider, step] : steps)
    {
        if (const auto* parameter = slider->getParameter())
            slider->setRange (parameter->getMinimum(), parameter->getMaximum(), step);
        slider->setNotifyOnReleaseOnly();
        addAndMakeVisible (*slider);
    }
    passRippleSlider->setTextValueSuffix (" dB");
    stopRippleSlider->setTextValueSuffix (" dB");

    frequencyButton.setButtonText (TRANS ("Frequency Response"));
    phaseButton.setButtonText (TRANS ("Phase Response"));
    for (auto* button : { &frequencyButton, &phaseButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (radioGroup);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    frequencyButton.setToggleState (true, juce::dontSendNotification);

    outputGainSlider = std::make_unique<VParamSlider> (p, P::outputGainParameter);
    outputGainSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    outputGainSlider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
    outputGainSlider->setTextBoxIsEditable (true);
    outputGainSlider->setRange (-40.0, 6.0, 0.1);
    outputGainSlider->hideScaleTicks();
    outputGainSlider->addListener (this);
    addAndMakeVisible (*outputGainSlider);

    showCaption (*this, outputGainLabel, TRANS ("Output Gain"), juce::Justification::centredRight);
    showCaption (*this, familyLabel, TRANS ("Filter Family"), juce::Justification::centredRight);
    showCaption (*this, typeLabel, TRANS ("Filter Type"), juce::Justification::centredRight);
    showCaption (*this, cutoffLabel, TRANS ("Cutoff"), juce::Justification::centredRight);
    showCaption (*this, upperCutoffLabel, TRANS ("Upper Cutoff"), juce::Justification::centredLeft);
    showCaption (*this, passRippleLabel, TRANS ("Pass Ripple"), juce::Justification::centredRight);
    showCaption (*this, stopRippleLabel, TRANS ("Stop Ripple"), juce::Justification::centredRight);
    showCaption (*this, orderLabel, TRANS ("Order"), juce::Justification::centredRight);

    familyBox = std::make_unique<VParamComboBox> (p, P::familyParameter);
    familyBox->addItem (TRANS ("Butterworth"), 1);
    familyBox->addItem (TRANS ("Chebyshev") + TRANS (" I"), 2);
    familyBox->addItem (TRANS ("Chebyshev") + TRANS (" II"), 3);
    familyBox->addItem (TRANS ("Elliptic"), 4);
    typeBox = std::make_unique<VParamComboBox> (p, P::kindParameter);
    typeBox->addItem (TRANS ("LowPass"), 1);
    typeBox->addItem (TRANS ("HighPass"), 2);
    typeBox->addItem (TRANS ("BandPass"), 3);
    typeBox->addItem (TRANS ("BandStop"), 4);
    for (auto* box : { familyBox.get(), typeBox.get() })
    {
        box->setSelectedId (1, juce::dontSendNotification);
        box->addListener (this);
        addAndMakeVisible (*box);
    }

    realtimeToggle = std::make_unique<VParamToggleButton> (p, P::realtimeToggleParameter);
    realtimeToggle->setButtonText (TRANS ("Disable Realtime Cutoff Change"));
    realtimeToggle->setTooltip (TRANS ("Disable realtime cutoff change to avoid audio glitching, for example when order > 16"));
    realtimeToggle->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    realtimeToggle->setToggleState (plainValue (p, P::realtimeToggleParameter) >= 1.0f, juce::dontSendNotification);
    realtimeToggle->addListener (this);
    addAndMakeVisible (*realtimeToggle);

    showSpectrumButton.setButtonText (TRANS ("Show Spectrum"));
    showSpectrumButton.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    showSpectrumButton.setToggleState (true, juce::dontSendNotification);
    showSpectrumButton.addListener (this);
    addAndMakeVisible (showSpectrumButton);

    magnitudeDb.assign ((size_t) numPoints, 0.0f);
    phase.assign ((size_t) numPoints, 0.0f);
    gridLevels = magnitudeLevels;

    spectrumView = std::make_unique<VSpectrumView> (p, plotWidth, plotHeight, spectrumFloorDb,
                                                    VSpectrumView::zeroLineFor (plotHeight, topDb, spectrumFloorDb));
    spectrumView->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*spectrumView);
    responseView = std::make_unique<FreqResponseView> (*this);
    addAndMakeVisible (*responseView);

    worker = std::make_unique<VResponseCurveWorker> ("TextBookFilter Thread");
    worker->addChangeListener (this);

    setSize (P::editorWidth, P::editorHeight);
    updateFromParameters();
}

VTextBookFilterView::~VTextBookFilterView()
{
    // A running evaluation finishes before the copy and the arrays go.
    worker->removeChangeListener (this);
    worker.reset();
    cancelPendingUpdate();
    realtimeToggle->setLookAndFeel (nullptr);
    showSpectrumButton.setLookAndFeel (nullptr);
}

//==============================================================================
int VTextBookFilterView::highestOrderFor (int design) noexcept
{
    switch (design)
    {
        case 9: case 11: case 12: return 34;
        case 10: case 14:         return 6;
        case 13:                  return 26;
        case 19: case 20: case 21: case 22: return 82;
        default:                  return 100;
    }
}

juce::Slider& VTextBookFilterView::getCutoffKnob() const { return *cutoffKnob; }
juce::Slider& VTextBookFilterView::getUpperCutoffKnob() const { return *upperCutoffKnob; }
juce::Slider& VTextBookFilterView::getOrderSlider() const { return *orderSlider; }
juce::Slider& VTextBookFilterView::getPassRippleSlider() const { return *passRippleSlider; }
juce::Slider& VTextBookFilterView::getStopRippleSlider() const { return *stopRippleSlider; }
juce::Slider& VTextBookFilterView::getOutputGainSlider() const { return *outputGainSlider; }
juce::ComboBox& VTextBookFilterView::getFamilyBox() const { return *familyBox; }
juce::ComboBox& VTextBookFilterView::getTypeBox() const { return *typeBox; }
juce::Button& VTextBookFilterView::getRealtimeToggle() const { return *realtimeToggle; }
juce::Component& VTextBookFilterView::getSpectrumView() const { return *spectrumView; }

//==============================================================================
bool VTextBookFilterView::write (int index, double value, bool notify, double tolerance)
{
    return VEditorWriteBack::write (processor, index, (float) value, notify, (float) tolerance);
}

void VTextBookFilterView::handleAsyncUpdate()
{
    updateFromParameters();
}

void VTextBookFilterView::updateFromParameters()
{
    const int family = juce::jlimit (1, 4, (int) plainValue (processor, P::familyParameter));
    const int kind = juce::jlimit (1, 4, (int) plainValue (processor, P::kindParameter));
    designIndex = P::typeFor (family, kind);

    familyBox->setSelectedId (family, juce::dontSendNotification);
    typeBox->setSelectedId (kind, juce::dontSendNotification);
    cutoffKnob->setValue (plainValue (processor, P::cutoff1Parameter), juce::dontSendNotification);
    upperCutoffKnob->setValue (plainValue (processor, P::cutoff2Parameter), juce::dontSendNotification);
    orderSlider->setValue (plainValue (processor, P::orderParameter), juce::dontSendNotification);
    passRippleSlider->setValue (plainValue (processor, P::passRippleParameter), juce::dontSendNotification);
    stopRippleSlider->setValue (plainValue (processor, P::stopRippleParameter), juce::dontSendNotification);
    outputGainSlider->setValue (plainValue (processor, P::outputGainParameter), juce::dontSendNotification);
    const bool realtimeOff = plainValue (processor, P::realtimeToggleParameter) >= 1.0f;
    realtimeToggle->setToggleState (realtimeOff, juce::dontSendNotification);
    for (auto* knob : { cutoffKnob.get(), upperCutoffKnob.get() })
        knob->setChangeNotificationOnlyOnRelease (realtimeOff);

    enableControlsForDesign();
    const int order = (int) orderSlider->getValue();
    const int bound = P::isBandType (designIndex) ? realtimeBandOrderLimit : realtimeOrderLimit;
    realtimeToggle->setEnabled (order <= bound);
    designCopy();
}

void VTextBookFilterView::enableControlsForDesign()
{
    const bool band = P::isBandType (designIndex);
    upperCutoffKnob->setEnabled (band);
    upperCutoffLabel.setEnabled (band);
    const bool elliptic = isElliptic (designIndex);
    stopRippleSlider->setEnabled (elliptic);
    stopRippleLabel.setEnabled (elliptic);
}

//==============================================================================
void VTextBookFilterView::designCopy()
{
    // The processor's own design: a cutoff it did not take is not drawn either.
    copyDesign = processor.getDesign();
    {
        const juce::ScopedLock sl (filterLock);
        VTextBookFilter::applyDesign (copy, copyDesign, sampleRate);
    }
    requestResponse();
}

void VTextBookFilterView::requestResponse()
{
    const int serial = ++requestedSerial;
    worker->request ([this, serial] { computeResponse (serial); });
}

void VTextBookFilterView::computeResponse (int serial)
{
    if (evaluator == nullptr)
        evaluator = std::make_unique<VFrequencyResponse> (numPoints);

    const auto n = (size_t) numPoints;
    product.assign (n, 1.0f);
    phaseSum.assign (n, 0.0f);
    sectionMagnitude.resize (n);
    sectionPhase.resize (n);

    std::vector<std::vector<double>> sections;
    {
        const juce::ScopedLock sl (filterLock);
        for (int s = 0; s < copy.getNumSections(); ++s)
        {
            const auto& section = copy.getSection (s);
            sections.push_back (section.b);
            sections.push_back (section.a);
        }
    }

    for (size_t s = 0; s + 1 < sections.size(); s += 2)
    {
        evaluator->calculate (sections[s], sections[s + 1], sectionMagnitude.data(), sectionPhase.data(), numPoints);
        for (size_t i = 0; i < n; ++i)
        {
            product[i] *= sectionMagnitude[i];
            phaseSum[i] += sectionPhase[i];
        }
    }

    for (size_t i = 0; i < n; ++i)
    {
        const float m = product[i];
        product[i] = m > 0.0f ? juce::jlimit (lowestDb, topDb, 20.0f * std::log10 (m)) : lowestDb;
        // Wrapped by a whole turn into [-pi, pi], the range the phase grid shows.
        phaseSum[i] = (float) std::remainder ((double) phaseSum[i], 2.0 * juce::MathConstants<double>::pi);
    }

    const juce::ScopedLock sl (responseLock);
    magnitudeDb.swap (product);
    phase.swap (phaseSum);
    deliveredSerial = serial;
}

void VTextBookFilterView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == worker.get())
        responseView->repaint();
}

bool VTextBookFilterView::isResponseUpToDate() const
{
    const juce::ScopedLock sl (responseLock);
    return deliveredSerial == requestedSerial;
}

float VTextBookFilterView::valueAt (const std::vector<float>& values, double frequency) const
{
    const double position = frequency * (double) numPoints / (double) nyquist;
    const auto last = (double) (numPoints - 1);
    const double index = juce::jlimit (0.0, last, position);
    return values[(size_t) juce::roundToInt (index)];
}

float VTextBookFilterView::getDrawnMagnitudeDb (double frequency) const
{
    const juce::ScopedLock sl (responseLock);
    return valueAt (magnitudeDb, frequency);
}

float VTextBookFilterView::getDrawnPhase (double frequency) const
{
    const juce::ScopedLock sl (responseLock);
    return valueAt (phase, frequency);
}

float VTextBookFilterView::getCurveY (int x) const
{
    const juce::ScopedLock sl (responseLock);
    if (deliveredSerial == 0)
        return std::numeric_limits<float>::quiet_NaN();

    const bool showPhase = phaseButton.getToggleState();
    const auto& values = showPhase ? phase : magnitudeDb;
    const double lowest = std::log10 (20.0), highest = std::log10 ((double) nyquist);
    const double f = std::pow (10.0, lowest + x * (highest - lowest) / plotWidth) * numPoints / nyquist;
    const auto last = (double) (numPoints - 1);
    float value;
    if (x < interpolatedColumns)
    {
        const double below = juce::jlimit (0.0, last, std::floor (f)), above = juce::jlimit (0.0, last, std::ceil (f));
        const float a = values[(size_t) below], b = values[(size_t) above];
        value = below == above ? b : a + (b - a) * (float) (f - below);
    }
    else
        value = values[(size_t) juce::jlimit (0.0, last, std::floor (f))];

    const auto h = (float) plotHeight;
    if (showPhase)
        return h / 2.0f - value * (h / 2.0f) / juce::MathConstants<float>::pi;
    const auto zero = (float) (int) (h * topDb / rangeDb);
    return zero - (h / rangeDb) * value;
}

//==============================================================================
void VTextBookFilterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // The grid is drawn once per layout and display scale, at the display's pixel density.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! gridImage.isValid() || scale != gridImageScale)
    {
        const int w = gridLeft + plotWidth + gridRight, h = gridTop + plotHeight + gridBottom;
        gridImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) w * scale),
                                 juce::roundToInt ((float) h * scale), true);
        juce::Graphics ig (gridImage);
        drawGridImage (ig, scale);
        gridImageScale = scale;
    }
    g.drawImageTransformed (gridImage, juce::AffineTransform::scale (1.0f / scale)
                                           .translated ((float) (plotX - gridLeft), (float) (plotY - gridTop)));
}

void VTextBookFilterView::drawGridImage (juce::Graphics& g, float scale)
{
    g.addTransform (juce::AffineTransform::scale (scale));
    drawFrequencyGrid (g, { (float) gridLeft, (float) gridTop, (float) plotWidth, (float) plotHeight }, gridLevels, nyquist);
}

void VTextBookFilterView::resized()
{
    const int l = plotX, t = plotY, w = plotWidth, h = plotHeight;
    frequencyButton.setBounds (l, t - 30, 150, 30);
    phaseButton.setBounds (frequencyButton.getRight() + 20, t - 30, 150, 30);
    outputGainSlider->setBounds (l + w - 200, 5, 200, 30);
    outputGainLabel.setBounds (outputGainSlider->getX() - 100, 5, 100, 30);

    // The family box is wide enough for "Chebyshev II" beside its arrow; the row stays centred.
    const int familyRow = t + h + 30;
    familyLabel.setBounds ((w - 410) / 2 + l - 10, familyRow, 80, 30);
    familyBox->setBounds (familyLabel.getRight() + 10, familyRow, 120, 30);
    typeLabel.setBounds (familyBox->getRight() + 10, familyRow, 80, 30);
    typeBox->setBounds (typeLabel.getRight() + 10, familyRow, 100, 30);

    const int orderRow = t + h + 70;
    orderLabel.setBounds ((w - 635) / 2 + l + 60, orderRow, 80, 30);
    orderSlider->setBounds (orderLabel.getRight() + 10, orderRow + 4, 30, 22);
    passRippleLabel.setBounds (orderSlider->getRight() + 30, orderSlider->getY() - 4, 80, 30);
    passRippleSlider->setBounds (passRippleLabel.getRight() + 10, orderSlider->getY(), 60, 22);
    stopRippleLabel.setBounds (passRippleSlider->getRight() + 15, passRippleLabel.getY(), 80, 30);
    stopRippleSlider->setBounds (stopRippleLabel.getRight() + 10, orderSlider->getY(), 60, 22);

    cutoffLabel.setBounds (w / 2 + l - 140, stopRippleSlider->getBottom() + 30, 70, 30);
    cutoffKnob->setBounds (cutoffLabel.getRight() + 5, cutoffLabel.getBounds().getCentreY() - 24, 48, 71);
    upperCutoffKnob->setBounds (cutoffKnob->getRight() + 40, cutoffKnob->getY(), 48, 71);
    upperCutoffLabel.setBounds (upperCutoffKnob->getRight() + 5, cutoffLabel.getY(), 100, 30);

    showSpectrumButton.setBounds (l, t + h + 200, 140, 30);
    realtimeToggle->setBounds (showSpectrumButton.getRight() + 10, showSpectrumButton.getY(), 250, 30);

    spectrumView->setTopLeftPosition (l, t);
    responseView->setBounds (l, t, w, h);
    gridImage = {};
}

//==============================================================================
void VTextBookFilterView::showResponseKind()
{
    gridLevels = frequencyButton.getToggleState() ? magnitudeLevels : phaseLevels;
    gridImage = {};
    spectrumView->setVisible (frequencyButton.getToggleState());
    repaint (juce::Rectangle<int> (plotX, plotY, plotWidth, plotHeight).expanded (50, 20));
}

void VTextBookFilterView::buttonClicked (juce::Button* button)
{
    if (button == &frequencyButton || button == &phaseButton)
    {
        // Both radio buttons report a change; the one switched on does the work.
        if (button->getToggleState())
            showResponseKind();
        return;
    }

    if (button == &showSpectrumButton)
    {
        spectrumView->setVisible (showSpectrumButton.getToggleState());
        return;
    }

    if (button == realtimeToggle.get())
    {
        const bool on = realtimeToggle->getToggleState();
        for (auto* knob : { cutoffKnob.get(), upperCutoffKnob.get() })
            knob->setChangeNotificationOnlyOnRelease (on);
        write (P::realtimeToggleParameter, on ? 1.0 : 0.0, true);
    }
}

void VTextBookFilterView::setRealtimeToggle (bool on)
{
    if (realtimeToggle->getToggleState() != on)
        realtimeToggle->setToggleState (on, juce::sendNotificationSync);
    write (P::realtimeToggleParameter, on ? 1.0 : 0.0, true);
}

void VTextBookFilterView::limitOrderForDesign()
{
    const int limit = highestOrderFor (designIndex);
    if (orderSlider->getValue() > limit)
        orderSlider->setValue (limit, juce::dontSendNotification);

    const int order = (int) orderSlider->getValue();
    const int bound = P::isBandType (designIndex) ? realtimeBandOrderLimit : realtimeOrderLimit;
    setRealtimeToggle (order > bound);
    realtimeToggle->setEnabled (order <= bound);
}

//==============================================================================
void VTextBookFilterView::sliderValueChanged (juce::Slider* slider)
{
    // A control showing a change made elsewhere (a preset, a reset) is shown by the whole editor.
    if (QMHostParamControl::isUpdating (*slider))
    {
        if (slider != outputGainSlider.get())
            triggerAsyncUpdate();
        return;
    }

    if (slider == cutoffKnob.get() || slider == upperCutoffKnob.get())
    {
        cutoffChanged (slider == upperCutoffKnob.get());
        return;
    }

    if (slider == outputGainSlider.get())
    {
        write (P::outputGainParameter, slider->getValue(), false, 0.05);
        return;
    }

    int index = -1;
    double tolerance = 0.0;
    if (slider == orderSlider.get())
        index = P::orderParameter, tolerance = 0.5;
    else if (slider == passRippleSlider.get())
        index = P::passRippleParameter, tolerance = 0.0005;
    else if (slider == stopRippleSlider.get())
        index = P::stopRippleParameter, tolerance = 0.05;
    if (index < 0)
        return;

    if (slider == orderSlider.get())
    {
        limitOrderForDesign();
        write (P::orderParameter, orderSlider->getValue(), true, tolerance);
    }
    else
        write (index, slider->getValue(), true, tolerance);
    designCopy();
}

void VTextBookFilterView::cutoffChanged (bool upper)
{
    auto& knob = upper ? *upperCutoffKnob : *cutoffKnob;
    const int index = upper ? P::cutoff2Parameter : P::cutoff1Parameter;
    // Band designs keep their cutoffs apart: the knob stops there instead of showing a value
    // the filter does not take.
    if (P::isBandType (designIndex))
    {
        if (upper && knob.getValue() < cutoffKnob->getValue() + cutoffGap)
            knob.setValue (cutoffKnob->getValue() + cutoffGap, juce::dontSendNotification);
        else if (! upper && knob.getValue() > upperCutoffKnob->getValue() - cutoffGap)
            knob.setValue (upperCutoffKnob->getValue() - cutoffGap, juce::dontSendNotification);
    }
    write (index, knob.getValue(), false, 0.5);
    designCopy();
}

void VTextBookFilterView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != familyBox.get() && box != typeBox.get())
        return;
    if (familyBox->getSelectedId() <= 0 || typeBox->getSelectedId() <= 0)
        return;
    // A box showing a preset's value: the other controls follow the parameters once they are all in.
    if (QMHostParamControl::isUpdating (*box))
    {
        triggerAsyncUpdate();
        return;
    }
    familyOrTypeChanged();
}

void VTextBookFilterView::familyOrTypeChanged()
{
    designIndex = P::typeFor (familyBox->getSelectedId(), typeBox->getSelectedId());

    if (P::isBandType (designIndex) && cutoffKnob->getValue() > upperCutoffKnob->getValue() - cutoffGap)
        cutoffKnob->setValue (upperCutoffKnob->getValue() - cutoffGap, juce::dontSendNotification);
    passRippleSlider->setValue (passRippleFor (designIndex), juce::dontSendNotification);
    enableControlsForDesign();

    // One new design in the processor for all of it.
    {
        const VTextBookFilter::DesignBatch batch (processor);
        write (P::familyParameter, familyBox->getSelectedId(), true);
        write (P::kindParameter, typeBox->getSelectedId(), true);
        limitOrderForDesign();
        write (P::orderParameter, orderSlider->getValue(), true, 0.5);
        write (P::cutoff1Parameter, cutoffKnob->getValue(), false, 0.5);
        write (P::cutoff2Parameter, upperCutoffKnob->getValue(), false, 0.5);
        write (P::passRippleParameter, passRippleSlider->getValue(), true, 0.0005);
        write (P::stopRippleParameter, stopRippleSlider->getValue(), true, 0.05);
    }
    designCopy();
}
