/*
 * Turns edits of a filter's controls into parameter writes and draws the resulting response. An
 * edit arrives in userChanged, is written to the processor, and designCopy then fetches the
 * processor's design, rebuilds the local filter under filterLock and queues a job, so the writes
 * have to come before designCopy. The job, computeResponse, publishes its arrays and serial under
 * responseLock, and a change message repaints the curve, which looks up one height per column
 * through getCurveY. Changes made elsewhere come in through valueShown, which queues a single
 * updateFromParameters; that path sets the controls silently and ends in designCopy too.
 */
#include "VTextBookFilterView.h"

#include "processors/core/VFrequencyResponse.h"
#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/controls/VResponseCurveWorker.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"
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
// A skew below 1 gives the low frequencies more of the knob's travel: over 20 to 20000 Hz, 1000 Hz
// sits at (980 / 19980)^0.3, about 40% of the way.
constexpr double cutoffSkew = 0.3;
// Equals topDb - rangeDb (30 - 130), so the spectrum spans the same dB range as the curve in front
// of it.
constexpr float spectrumFloorDb = -100.0f;
// Stands in for the logarithm of zero. It lies below the plot's -100 dB, so the curve leaves
// through the bottom edge instead of running along it.
constexpr float lowestDb = -150.0f;
// Margins of the grid image around the plot; the plot's origin inside the image is (gridLeft,
// gridTop). paint and drawGridImage both depend on them.
constexpr int gridLeft = 10, gridTop = 20, gridRight = 40, gridBottom = 20;
/** Below this column the curve interpolates between response points. */
constexpr int interpolatedColumns = 100;
/** Realtime cutoff changes glide only up to these orders (band designs double the order). */
constexpr int realtimeOrderLimit = 16, realtimeBandOrderLimit = 4;
constexpr int radioGroup = 2000;

const juce::Array<int> magnitudeLevels { 30, 20, 10, 0, -10, -20, -30, -40, -50, -60, -70, -80, -90, -100 };
// In degrees, while the phase array holds radians; getCurveY puts pi on the top edge and -pi on
// the bottom one.
const juce::Array<int> phaseLevels { 180, 160, 140, 120, 100, 80, 60, 40, 20, 0, -20, -40, -60, -80, -100, -120,
                                     -140, -160, -180 };

// The design numbers come from P::typeFor; these ranges, the switch in highestOrderFor and that
// numbering have to change together.
bool isElliptic (int design) { return design >= 19 && design <= 22; }
bool isChebyshev (int design) { return design >= 11 && design <= 18; }

// The pass ripple in dB that a newly chosen family or type starts with. familyOrTypeChanged puts
// it in the field over whatever was set before.
double passRippleFor (int design)
{
    return isElliptic (design) ? 0.1 : isChebyshev (design) ? 0.01 : 3.0;
}

// A missing parameter reads as 0, which updateFromParameters clamps to 1 for family and kind.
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

/** In VTextBookFilterView::Control order; the editor sets the cutoff knobs' and the gain's ranges. */
std::vector<VParameterEditor::Control> controlTable()
{
    using E = VParameterEditor;
    // The order of the choice items counts too: their ids run from 1 and go straight into
    // P::typeFor as family and kind.
    return { E::knob (P::cutoff1Parameter, nullptr, {}, " Hz", 1.0),
             E::knob (P::cutoff2Parameter, nullptr, {}, " Hz", 1.0),
             E::number (P::orderParameter, nullptr, {}, {}, 1.0),
             E::number (P::passRippleParameter, nullptr, {}, {}, 0.001, " dB"),
             E::number (P::stopRippleParameter, nullptr, {}, {}, 0.1, " dB"),
             { P::outputGainParameter, E::Kind::slider, nullptr, {}, {}, 0.1 },
             E::choice (P::familyParameter, nullptr, {}, {},
                        { TRANS ("Butterworth"), TRANS ("Chebyshev") + TRANS (" I"), TRANS ("Chebyshev") + TRANS (" II"),
                          TRANS ("Elliptic") }),
             E::choice (P::kindParameter, nullptr, {}, {},
                        { TRANS ("LowPass"), TRANS ("HighPass"), TRANS ("BandPass"), TRANS ("BandStop") }),
             { P::realtimeToggleParameter, E::Kind::toggle, nullptr, {}, {}, 1.0, "", true } };
}
} // namespace

//==============================================================================
/** The curve over the plot: magnitude or phase, read from the published arrays. */
class VTextBookFilterView::FreqResponseView : public juce::Component
{
public:
    explicit FreqResponseView (VTextBookFilterView& o) : owner (o)
    {
        // The view covers the whole plot, so without this it would take the mouse events meant for
        // what lies beneath.
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        juce::Path path;
        for (int x = 0; x < plotWidth; ++x)
        {
            const float y = owner.getCurveY (x);
            // NaN means that no response has arrived yet. The stroke comes after the loop, so
            // returning here leaves the plot without a curve rather than with part of one.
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
    : VParameterEditor (p, controlTable(), P::editorWidth, P::editorHeight), processor (p),
      sampleRate (p.getSpectrumSampleRate()), nyquist ((float) (sampleRate * 0.5)),
      numPoints (juce::jmax (1, (int) (sampleRate * 0.5)))
{
    setWantsKeyboardFocus (true);

    // What a cutoff knob shows is what the processor applies: nothing above 0.48 x the rate.
    const double cutoffMaximum = juce::jmin (highestCutoff, P::cutoffRateLimit * sampleRate);
    // At 32 kHz the knobs end at 15360 Hz; at 44.1 kHz the rate's limit would be 21168 Hz, so the
    // 20000 Hz limit applies.
    for (auto* knob : { &getCutoffKnob(), &getUpperCutoffKnob() })
    {
        knob->setRange (lowestCutoff, cutoffMaximum, 1.0);
        knob->setSkewFactor (cutoffSkew, false);
        // Only the starting state: updateFromParameters and valueShown switch this with the
        // realtime toggle.
        knob->setChangeNotificationOnlyOnRelease (false);
    }
    // Each report from these fields means a parameter write and a new design, so they report once
    // per gesture. The cast throws if the control table stops making them number fields.
    for (const int field : { orderControl, passRippleControl, stopRippleControl })
        dynamic_cast<VNumberSlider&> (getControl (field)).setNotifyOnReleaseOnly();

    frequencyButton.setButtonText (TRANS ("Frequency Response"));
    phaseButton.setButtonText (TRANS ("Phase Response"));
    for (auto* button : { &frequencyButton, &phaseButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (radioGroup);
        // Both radio buttons report a change; the one switched on does the work.
        button->onClick = [this, button]
        {
            if (button->getToggleState())
                showResponseKind();
        };
        addAndMakeVisible (*button);
    }
    // Silent, because showResponseKind uses spectrumView, which does not exist yet.
    frequencyButton.setToggleState (true, juce::dontSendNotification);

    auto& outputGain = dynamic_cast<VSlider&> (getOutputGainSlider());
    outputGain.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
    outputGain.setTextBoxIsEditable (true);
    outputGain.setRange (-40.0, 6.0, 0.1);
    outputGain.hideScaleTicks();
    // In front of the response buttons, as the other controls of the top row.
    outputGain.toFront (false);

    showCaption (*this, outputGainLabel, TRANS ("Output Gain"), juce::Justification::centredRight);
    showCaption (*this, familyLabel, TRANS ("Filter Family"), juce::Justification::centredRight);
    showCaption (*this, typeLabel, TRANS ("Filter Type"), juce::Justification::centredRight);
    showCaption (*this, cutoffLabel, TRANS ("Cutoff"), juce::Justification::centredRight);
    showCaption (*this, upperCutoffLabel, TRANS ("Upper Cutoff"), juce::Justification::centredLeft);
    showCaption (*this, passRippleLabel, TRANS ("Pass Ripple"), juce::Justification::centredRight);
    showCaption (*this, stopRippleLabel, TRANS ("Stop Ripple"), juce::Justification::centredRight);
    showCaption (*this, orderLabel, TRANS ("Order"), juce::Justification::centredRight);

    // The boxes and the switch in front of the captions beside them.
    getFamilyBox().toFront (false);
    getTypeBox().toFront (false);
    auto& realtime = getRealtimeToggle();
    realtime.toFront (false);
    realtime.setButtonText (TRANS ("Disable Realtime Cutoff Change"));
    realtime.setTooltip (TRANS ("Disable realtime cutoff change to avoid audio glitching, for example when order > 16"));
    realtime.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());

    showSpectrumButton.setButtonText (TRANS ("Show Spectrum"));
    showSpectrumButton.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    showSpectrumButton.setToggleState (true, juce::dontSendNotification);
    showSpectrumButton.onClick = [this] { spectrumView->setVisible (showSpectrumButton.getToggleState()); };
    addAndMakeVisible (showSpectrumButton);

    // One value per hertz up to half the sample rate, 24000 at 48 kHz. Both arrays are filled
    // before the first response, so a lookup always finds a valid index.
    magnitudeDb.assign ((size_t) numPoints, 0.0f);
    phase.assign ((size_t) numPoints, 0.0f);
    gridLevels = magnitudeLevels;

    // Added before the response view, so the curve is painted over the spectrum.
    spectrumView = std::make_unique<VSpectrumView> (p, plotWidth, plotHeight, spectrumFloorDb,
                                                    VSpectrumView::zeroLineFor (plotHeight, topDb, spectrumFloorDb));
    spectrumView->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*spectrumView);
    responseView = std::make_unique<FreqResponseView> (*this);
    addAndMakeVisible (*responseView);

    // Has to exist before updateFromParameters below, which ends by handing it the first request.
    worker = std::make_unique<VResponseCurveWorker> ("TextBookFilter Thread");
    worker->addChangeListener (this);

    // Places both plot views and so has to follow their creation. A resize during the base
    // constructor could not have reached this override.
    resized();
    updateFromParameters();
}

VTextBookFilterView::~VTextBookFilterView()
{
    // A running evaluation finishes before the copy and the arrays go.
    worker->removeChangeListener (this);
    worker.reset();
    // Drops a refresh that valueShown may have queued, so none is left waiting for this editor.
    cancelPendingUpdate();
    // The look-and-feel is a shared instance that these buttons do not own. The toggle belongs to
    // the base class and outlives this destructor's body, so it is detached here.
    getRealtimeToggle().setLookAndFeel (nullptr);
    showSpectrumButton.setLookAndFeel (nullptr);
}

//==============================================================================
int VTextBookFilterView::highestOrderFor (int design) noexcept
{
    // Applied when the user changes order, family or type: order 40 under design 13 becomes 26.
    // updateFromParameters does not apply it and shows the order as the parameter holds it.
    switch (design)
    {
        case 9: case 11: case 12: return 34;
        case 10: case 14:         return 6;
        case 13:                  return 26;
        case 19: case 20: case 21: case 22: return 82;
        default:                  return 100;
    }
}

juce::Component& VTextBookFilterView::getSpectrumView() const { return *spectrumView; }

//==============================================================================
bool VTextBookFilterView::write (int index, double value, bool notify, double tolerance)
{
    // Callers with a stepped control pass half its step as tolerance, such as 0.5 for the 1 Hz
    // cutoffs or 0.0005 for the 0.001 dB pass ripple; choices and the toggle use 0.
    return VEditorWriteBack::write (processor, index, (float) value, notify, (float) tolerance);
}

void VTextBookFilterView::handleAsyncUpdate()
{
    // Triggers that pile up before the message loop gets here merge into one call, so a preset
    // that changes many parameters costs one refresh and one new design.
    updateFromParameters();
}

void VTextBookFilterView::updateFromParameters()
{
    // Clamped because the values serve both as combo box ids and as arguments of typeFor, where 1
    // to 4 are the choices on offer.
    const int family = juce::jlimit (1, 4, (int) plainValue (processor, P::familyParameter));
    const int kind = juce::jlimit (1, 4, (int) plainValue (processor, P::kindParameter));
    designIndex = P::typeFor (family, kind);

    // All controls are set without notification; otherwise showing a value would count as an edit
    // and be written back.
    getFamilyBox().setSelectedId (family, juce::dontSendNotification);
    getTypeBox().setSelectedId (kind, juce::dontSendNotification);
    getCutoffKnob().setValue (plainValue (processor, P::cutoff1Parameter), juce::dontSendNotification);
    getUpperCutoffKnob().setValue (plainValue (processor, P::cutoff2Parameter), juce::dontSendNotification);
    getOrderSlider().setValue (plainValue (processor, P::orderParameter), juce::dontSendNotification);
    getPassRippleSlider().setValue (plainValue (processor, P::passRippleParameter), juce::dontSendNotification);
    getStopRippleSlider().setValue (plainValue (processor, P::stopRippleParameter), juce::dontSendNotification);
    getOutputGainSlider().setValue (plainValue (processor, P::outputGainParameter), juce::dontSendNotification);
    // The parameter is a "disable" switch: 1 means that the cutoff knobs report on release only.
    // The toggle changes silently here, so the knobs get their mode directly as well as in
    // valueShown.
    const bool realtimeOff = plainValue (processor, P::realtimeToggleParameter) >= 1.0f;
    getRealtimeToggle().setToggleState (realtimeOff, juce::dontSendNotification);
    for (auto* knob : { &getCutoffKnob(), &getUpperCutoffKnob() })
        knob->setChangeNotificationOnlyOnRelease (realtimeOff);

    enableControlsForDesign();
    // Needs the designIndex set above: order 10 leaves the toggle usable for a low-pass but greys
    // it out for a band design, whose bound is 4. Unlike limitOrderForDesign, this leaves the
    // toggle's state and parameter alone.
    const int order = (int) getOrderSlider().getValue();
    const int bound = P::isBandType (designIndex) ? realtimeBandOrderLimit : realtimeOrderLimit;
    getRealtimeToggle().setEnabled (order <= bound);
    designCopy();
}

void VTextBookFilterView::enableControlsForDesign()
{
    // Disabled controls keep their values, and familyOrTypeChanged still writes them. Pass ripple
    // stays enabled for every design.
    const bool band = P::isBandType (designIndex);
    getUpperCutoffKnob().setEnabled (band);
    upperCutoffLabel.setEnabled (band);
    const bool elliptic = isElliptic (designIndex);
    getStopRippleSlider().setEnabled (elliptic);
    stopRippleLabel.setEnabled (elliptic);
}

//==============================================================================
void VTextBookFilterView::designCopy()
{
    // The processor's own design: a cutoff it did not take is not drawn either.
    copyDesign = processor.getDesign();
    {
        // The worker may be reading the sections of the previous design. The request follows once
        // the lock is released, so its job finds the new sections.
        const juce::ScopedLock sl (filterLock);
        VTextBookFilter::applyDesign (copy, copyDesign, sampleRate);
    }
    requestResponse();
}

void VTextBookFilterView::requestResponse()
{
    // Serials start at 1, which leaves a deliveredSerial of 0 to mean "nothing yet". The job
    // carries its own number by value, so a late result is not taken for the newest.
    const int serial = ++requestedSerial;
    worker->request ([this, serial] { computeResponse (serial); });
}

void VTextBookFilterView::computeResponse (int serial)
{
    // Created by the first job and used only here, so building it does not hold up the message
    // thread.
    if (evaluator == nullptr)
        evaluator = std::make_unique<VFrequencyResponse> (numPoints);

    const auto n = (size_t) numPoints;
    // The previous run swapped these with the published arrays, so they hold an old response and
    // have to return to the neutral values of a product and a sum.
    product.assign (n, 1.0f);
    phaseSum.assign (n, 0.0f);
    sectionMagnitude.resize (n);
    sectionPhase.resize (n);

    std::vector<std::vector<double>> sections;
    {
        // Only the coefficients are copied under the lock. The long evaluation runs without it, so
        // designCopy never waits for a whole response.
        const juce::ScopedLock sl (filterLock);
        for (int s = 0; s < copy.getNumSections(); ++s)
        {
            const auto& section = copy.getSection (s);
            sections.push_back (section.b);
            sections.push_back (section.a);
        }
    }

    // Entries alternate between b and a of one section. With no sections the loop is skipped and
    // the result is a flat 0 dB with zero phase.
    for (size_t s = 0; s + 1 < sections.size(); s += 2)
    {
        evaluator->calculate (sections[s], sections[s + 1], sectionMagnitude.data(), sectionPhase.data(), numPoints);
        for (size_t i = 0; i < n; ++i)
        {
            // Sections in series multiply their magnitudes and add their phases: two sections of
            // 0.5 each give 0.25, about -12 dB after the conversion below.
            product[i] *= sectionMagnitude[i];
            phaseSum[i] += sectionPhase[i];
        }
    }

    for (size_t i = 0; i < n; ++i)
    {
        // The comparison also fails for NaN, so a zero or undefined magnitude becomes lowestDb and
        // never reaches the logarithm.
        const float m = product[i];
        product[i] = m > 0.0f ? juce::jlimit (lowestDb, topDb, 20.0f * std::log10 (m)) : lowestDb;
        // Wrapped by a whole turn into [-pi, pi], the range the phase grid shows.
        phaseSum[i] = (float) std::remainder ((double) phaseSum[i], 2.0 * juce::MathConstants<double>::pi);
    }

    // Swapping keeps the lock short and hands the old arrays back as work storage. The serial
    // changes under the same lock, so a reader never sees it paired with the wrong arrays.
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
    // Guards deliveredSerial, which the worker writes. requestedSerial is raised outside this
    // lock, so call this on the message thread.
    const juce::ScopedLock sl (responseLock);
    return deliveredSerial == requestedSerial;
}

float VTextBookFilterView::valueAt (const std::vector<float>& values, double frequency) const
{
    // Callers hold responseLock. At 48 kHz there is one point per hertz, so 1000 Hz reads index
    // 1000; anything beyond Nyquist reads the last point.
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
    // Equal column steps are equal frequency ratios from 20 Hz to Nyquist. At 48 kHz the middle
    // column, 355, falls on sqrt(20 * 24000), about 693 Hz. The result f is a fractional array
    // index.
    const double lowest = std::log10 (20.0), highest = std::log10 ((double) nyquist);
    const double f = std::pow (10.0, lowest + x * (highest - lowest) / plotWidth) * numPoints / nyquist;
    const auto last = (double) (numPoints - 1);
    float value;
    // At the left edge neighbouring columns are only about 0.2 Hz apart at 48 kHz, so several
    // share one point and would draw steps. Index 20.25 takes a quarter of the way from point 20
    // to point 21.
    if (x < interpolatedColumns)
    {
        const double below = juce::jlimit (0.0, last, std::floor (f)), above = juce::jlimit (0.0, last, std::ceil (f));
        const float a = values[(size_t) below], b = values[(size_t) above];
        value = below == above ? b : a + (b - a) * (float) (f - below);
    }
    else
        value = values[(size_t) juce::jlimit (0.0, last, std::floor (f))];

    const auto h = (float) plotHeight;
    // With a height of 170, pi lands on 0, zero phase on 85 and -pi on 170.
    if (showPhase)
        return h / 2.0f - value * (h / 2.0f) / juce::MathConstants<float>::pi;
    // The 0 dB line is cut to a whole pixel: 170 * 30 / 130 is 39.2, giving 39. From there -20 dB
    // lies about 26 pixels lower, near 65.
    const auto zero = (float) (int) (h * topDb / rangeDb);
    return zero - (h / rangeDb) * value;
}

//==============================================================================
void VTextBookFilterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // The grid is drawn once per layout and display scale, at the display's pixel density.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // An invalid image is the signal to redraw: resized and showResponseKind clear it. At scale 2
    // the 760 by 210 area becomes a 1520 by 420 image.
    if (! gridImage.isValid() || scale != gridImageScale)
    {
        const int w = gridLeft + plotWidth + gridRight, h = gridTop + plotHeight + gridBottom;
        gridImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) w * scale),
                                 juce::roundToInt ((float) h * scale), true);
        juce::Graphics ig (gridImage);
        drawGridImage (ig, scale);
        gridImageScale = scale;
    }
    // Shrinks the image back to logical size and places it at (20, 15), so that its inner origin
    // (10, 20) meets the plot at (30, 35).
    g.drawImageTransformed (gridImage, juce::AffineTransform::scale (1.0f / scale)
                                           .translated ((float) (plotX - gridLeft), (float) (plotY - gridTop)));
}

void VTextBookFilterView::drawGridImage (juce::Graphics& g, float scale)
{
    // Lets the grid be drawn in logical units, whatever the pixel size of the image.
    g.addTransform (juce::AffineTransform::scale (scale));
    drawFrequencyGrid (g, { (float) gridLeft, (float) gridTop, (float) plotWidth, (float) plotHeight }, gridLevels, nyquist);
}

void VTextBookFilterView::resized()
{
    // The layout follows the plot constants, not the component's size. Many bounds are read from a
    // control placed just before, so the order of these calls matters.
    const int l = plotX, t = plotY, w = plotWidth, h = plotHeight;
    frequencyButton.setBounds (l, t - 30, 150, 30);
    phaseButton.setBounds (frequencyButton.getRight() + 20, t - 30, 150, 30);
    getOutputGainSlider().setBounds (l + w - 200, 5, 200, 30);
    outputGainLabel.setBounds (getOutputGainSlider().getX() - 100, 5, 100, 30);

    // The family box is wide enough for "Chebyshev II" beside its arrow; the row stays centred.
    const int familyRow = t + h + 30;
    // 410 is the width of the row: 80 + 120 + 80 + 100 for the four parts and three gaps of 10.
    familyLabel.setBounds ((w - 410) / 2 + l - 10, familyRow, 80, 30);
    getFamilyBox().setBounds (familyLabel.getRight() + 10, familyRow, 120, 30);
    typeLabel.setBounds (getFamilyBox().getRight() + 10, familyRow, 80, 30);
    getTypeBox().setBounds (typeLabel.getRight() + 10, familyRow, 100, 30);

    const int orderRow = t + h + 70;
    orderLabel.setBounds ((w - 635) / 2 + l + 60, orderRow, 80, 30);
    // The fields are 22 high beside captions of 30, so 4 pixels down puts both on one centre line;
    // the next caption takes the 4 off again.
    getOrderSlider().setBounds (orderLabel.getRight() + 10, orderRow + 4, 30, 22);
    passRippleLabel.setBounds (getOrderSlider().getRight() + 30, getOrderSlider().getY() - 4, 80, 30);
    getPassRippleSlider().setBounds (passRippleLabel.getRight() + 10, getOrderSlider().getY(), 60, 22);
    stopRippleLabel.setBounds (getPassRippleSlider().getRight() + 15, passRippleLabel.getY(), 80, 30);
    getStopRippleSlider().setBounds (stopRippleLabel.getRight() + 10, getOrderSlider().getY(), 60, 22);

    cutoffLabel.setBounds (w / 2 + l - 140, getStopRippleSlider().getBottom() + 30, 70, 30);
    // Starting 24 above the caption's centre lines up the middle of the knob's upper 48 by 48
    // square with the text, leaving 23 pixels below it.
    getCutoffKnob().setBounds (cutoffLabel.getRight() + 5, cutoffLabel.getBounds().getCentreY() - 24, 48, 71);
    getUpperCutoffKnob().setBounds (getCutoffKnob().getRight() + 40, getCutoffKnob().getY(), 48, 71);
    upperCutoffLabel.setBounds (getUpperCutoffKnob().getRight() + 5, cutoffLabel.getY(), 100, 30);

    showSpectrumButton.setBounds (l, t + h + 200, 140, 30);
    getRealtimeToggle().setBounds (showSpectrumButton.getRight() + 10, showSpectrumButton.getY(), 250, 30);

    // Only the position is set, since the view received the plot's width and height when it was
    // built.
    spectrumView->setTopLeftPosition (l, t);
    responseView->setBounds (l, t, w, h);
    gridImage = {};
}

//==============================================================================
void VTextBookFilterView::showResponseKind()
{
    // No new response is requested: magnitude and phase are published together, and getCurveY
    // picks one by the button's state.
    gridLevels = frequencyButton.getToggleState() ? magnitudeLevels : phaseLevels;
    gridImage = {};
    spectrumView->setVisible (frequencyButton.getToggleState());
    // The enlargement takes in the grid's margins, up to 40 pixels at the side and 20 above and
    // below, where the old levels would otherwise remain.
    repaint (juce::Rectangle<int> (plotX, plotY, plotWidth, plotHeight).expanded (50, 20));
}

void VTextBookFilterView::setRealtimeToggle (bool on)
{
    if (getRealtimeToggle().getToggleState() != on)
        getRealtimeToggle().setToggleState (on, juce::sendNotificationSync);
    // Runs even if the button already stood right, because the parameter may still differ.
    write (P::realtimeToggleParameter, on ? 1.0 : 0.0, true);
}

// Uses designIndex, so that has to be current. The slider is lowered silently, and the caller has
// to write the order afterwards.
void VTextBookFilterView::limitOrderForDesign()
{
    const int limit = highestOrderFor (designIndex);
    if (getOrderSlider().getValue() > limit)
        getOrderSlider().setValue (limit, juce::dontSendNotification);

    const int order = (int) getOrderSlider().getValue();
    const int bound = P::isBandType (designIndex) ? realtimeBandOrderLimit : realtimeOrderLimit;
    // An order of 26 is above either bound, so the toggle goes on and is locked. An order within
    // the bound switches it off and unlocks it, whatever it showed before.
    setRealtimeToggle (order > bound);
    getRealtimeToggle().setEnabled (order <= bound);
}

//==============================================================================
void VTextBookFilterView::valueShown (int control)
{
    // The toggle only decides when the knobs report, so it is handled here without a refresh of
    // the whole editor.
    if (control == realtimeControl)
    {
        const bool on = getRealtimeToggle().getToggleState();
        for (auto* knob : { &getCutoffKnob(), &getUpperCutoffKnob() })
            knob->setChangeNotificationOnlyOnRelease (on);
        return;
    }
    // A control showing a change made elsewhere (a preset, a reset) is shown by the whole editor
    // once the parameters are all in.
    if (control != outputGainControl && QMHostParamControl::isUpdating (getControl (control)))
        triggerAsyncUpdate();
}

void VTextBookFilterView::userChanged (int control, float)
{
    // Cases that break go on to designCopy at the end. Those that return either redesign through
    // their own method or leave the curve unchanged, as output gain and the toggle do.
    switch (control)
    {
        case cutoffControl:
        case upperCutoffControl:
            cutoffChanged (control == upperCutoffControl);
            return;
        case outputGainControl:
            write (P::outputGainParameter, getOutputGainSlider().getValue(), false, 0.05);
            return;
        case orderControl:
            // Comes first, so that the write below stores the order already limited.
            limitOrderForDesign();
            write (P::orderParameter, getOrderSlider().getValue(), true, 0.5);
            break;
        case passRippleControl:
            write (P::passRippleParameter, getPassRippleSlider().getValue(), true, 0.0005);
            break;
        case stopRippleControl:
            write (P::stopRippleParameter, getStopRippleSlider().getValue(), true, 0.05);
            break;
        case familyControl:
        case typeControl:
            // A combo box reports id 0 while nothing is selected, and that is not a valid family
            // or kind.
            if (getFamilyBox().getSelectedId() > 0 && getTypeBox().getSelectedId() > 0)
                familyOrTypeChanged();
            return;
        case realtimeControl:
            write (P::realtimeToggleParameter, getRealtimeToggle().getToggleState() ? 1.0 : 0.0, true);
            return;
        default:
            return;
    }
    designCopy();
}

void VTextBookFilterView::cutoffChanged (bool upper)
{
    auto& knob = upper ? getUpperCutoffKnob() : getCutoffKnob();
    const int index = upper ? P::cutoff2Parameter : P::cutoff1Parameter;
    // Band designs keep their cutoffs apart: the knob stops there instead of showing a value
    // the filter does not take.
    if (P::isBandType (designIndex))
    {
        // Only the knob being moved gives way, and silently, so this method is not entered again.
        // With the lower cutoff at 1000, an upper one dragged to 1005 is set to 1010.
        if (upper && knob.getValue() < getCutoffKnob().getValue() + cutoffGap)
            knob.setValue (getCutoffKnob().getValue() + cutoffGap, juce::dontSendNotification);
        else if (! upper && knob.getValue() > getUpperCutoffKnob().getValue() - cutoffGap)
            knob.setValue (getUpperCutoffKnob().getValue() - cutoffGap, juce::dontSendNotification);
    }
    write (index, knob.getValue(), false, 0.5);
    designCopy();
}

void VTextBookFilterView::familyOrTypeChanged()
{
    // Set before anything else, as the helpers below choose their limits and enabled controls by
    // it.
    designIndex = P::typeFor (getFamilyBox().getSelectedId(), getTypeBox().getSelectedId());

    // Outside band designs the cutoffs may cross. On entering one the lower gives way: 5000 with
    // an upper cutoff of 1000 becomes 990.
    if (P::isBandType (designIndex) && getCutoffKnob().getValue() > getUpperCutoffKnob().getValue() - cutoffGap)
        getCutoffKnob().setValue (getUpperCutoffKnob().getValue() - cutoffGap, juce::dontSendNotification);
    getPassRippleSlider().setValue (passRippleFor (designIndex), juce::dontSendNotification);
    enableControlsForDesign();

    // One new design in the processor for all of it.
    {
        // The inner scope destroys the batch before designCopy asks the processor for its design.
        const VTextBookFilter::DesignBatch batch (processor);
        write (P::familyParameter, getFamilyBox().getSelectedId(), true);
        write (P::kindParameter, getTypeBox().getSelectedId(), true);
        // Inside the batch because it may write the toggle's parameter, and ahead of the order's
        // write because it may lower the order.
        limitOrderForDesign();
        write (P::orderParameter, getOrderSlider().getValue(), true, 0.5);
        write (P::cutoff1Parameter, getCutoffKnob().getValue(), false, 0.5);
        write (P::cutoff2Parameter, getUpperCutoffKnob().getValue(), false, 0.5);
        write (P::passRippleParameter, getPassRippleSlider().getValue(), true, 0.0005);
        write (P::stopRippleParameter, getStopRippleSlider().getValue(), true, 0.05);
    }
    designCopy();
}
