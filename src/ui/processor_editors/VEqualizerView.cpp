/*
 * Binds a column of controls per equalizer band to the processor's parameters and draws the
 * combined response over a live spectrum and a frequency grid. A dragged point sets knobs, and
 * knob changes reach valueShown, which redesigns the view's own copy of that band's filter,
 * snapshots its sections and hands the snapshots to a worker. The worker publishes one decibel
 * array per changed band under a spin lock, and painting sums the arrays of the bands that are on.
 * The constructor depends on its order: sample rate, controls, filter copies, child views, first
 * curve, worker.
 */
#include "VEqualizerView.h"

#include "document/engine/VAudioEngine.h"
#include "processors/core/VFrequencyResponse.h"
#include "processors/effects/VEqualizer.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VSpectrumView.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr double fallbackSampleRate = 44100.0;
constexpr double highestKnobCutoff = 20000.0;
constexpr double cutoffMidpoint = 1200.0;
constexpr double gainMidpoint = 0.0;
constexpr double knobStep = 0.01;

// Filter types of the band copies: Butterworth high-pass, low shelf, five peaks, high shelf,
// Butterworth low-pass.
constexpr int bandTypes[VEqualizerView::numBands] = { 8, 5, 4, 4, 4, 4, 4, 6, 7 };

// Layout: one column per band, four rows of controls below the plot.
constexpr int columnLeft = 120, columnStep = 80;
constexpr int columnKnobHeight = 84;   // the knob and its value box
// The knobs' value boxes take most of the column, so "10000 Hz" needs no smaller font.
constexpr int readoutWidth = 72;
constexpr int firstRowY = VEqualizerView::plotTop + VEqualizerView::plotHeight + 30;
// One pixel more than a knob's height, so the rows do not overlap.
constexpr int rowStep = 85;
// The third row starts at 2 × 85 = 170 below the first; the flat order slider sits 14 pixels
// further down.
constexpr int orderSliderY = firstRowY + 184, orderSliderHeight = 20;
// The third row of knobs ends at 170 + 84 = 254, where the switches begin.
constexpr int switchY = firstRowY + 254, switchWidth = 28, switchHeight = 20;
constexpr int gridRightMargin = 40, gridTopMargin = 20, gridBottomMargin = 20;
constexpr int outputGainWidth = 250, outputGainHeight = 30, outputGainTextWidth = 54, outputGainTextHeight = 16;
constexpr int toggleWidth = 120, toggleHeight = 30;
constexpr float firstLabelFontHeight = 14.0f;

// Indexes the labels vector, so the order must match the texts array in createLabelsAndToggles.
enum LabelIndex
{
    outputGainLabel,
    cutoffLabel,
    qLabel,
    gainLabel,
    switchLabel
};

double skewForMidpoint (double minimum, double maximum, double midpoint)
{
    // Solves proportion^skew = 0.5 for the midpoint's proportion of the range. For 20 to 20000
    // with midpoint 1200 the proportion is about 0.059 and the skew about 0.245. The midpoint must
    // lie strictly between the limits, or a logarithm is undefined or the divisor becomes zero.
    return std::log (0.5) / std::log ((midpoint - minimum) / (maximum - minimum));
}

double editorSampleRate (VAudioEngine& engine)
{
    auto* file = engine.getCurrentFile();
    // The file's rate counts only once the file is ready and the rate is positive; otherwise the
    // view works at 44100 Hz.
    if (file != nullptr && file->getStatus() == statusReady && file->getSampleRate() > 0)
        return (double) file->getSampleRate();
    return fallbackSampleRate;
}

/** Control i bound to parameter i; the editor sets the knobs' ranges for its rate. */
std::vector<VParameterEditor::Control> controlTable()
{
    using E = VParameterEditor;
    // The order of entries is a contract, because the rest of the view uses parameter numbers as
    // control numbers. Entries 0 to 26 hold three per band (frequency, Q, then gain or order),
    // followed by the output gain and the nine switches.
    std::vector<E::Control> table;
    for (int band = 0; band < VEqualizerView::numBands; ++band)
    {
        const int first = band * 3;
        const bool cut = band == 0 || band == VEqualizerView::numBands - 1;
        table.push_back (E::knob (first, nullptr, {}, " Hz", 1.0));
        table.push_back (E::knob (first + 1, nullptr, {}, "", knobStep));
        table.push_back (cut ? E::number (first + 2, nullptr, {}, {}, 1.0) : E::knob (first + 2, nullptr, {}, " dB", knobStep));
    }
    table.push_back ({ VEqualizer::outputGainParameter, E::Kind::slider, nullptr, {}, {}, knobStep, " dB" });
    // The processor derives its bands from the switch parameters: their writes are announced.
    for (int band = 0; band < VEqualizerView::numBands; ++band)
        table.push_back ({ VEqualizer::firstSwitchParameter + band, E::Kind::toggle, nullptr, {}, {}, 1.0, "", true });
    return table;
}

float toDecibels (float magnitude)
{
    // Zero has no logarithm and gets the floor directly. A magnitude of 0.5 gives about -6 dB;
    // results outside the plot's range are clamped to it.
    const float db = magnitude > 0.0f ? juce::jmax (VEqualizerView::floorDb, 20.0f * std::log10 (magnitude))
                                      : VEqualizerView::floorDb;
    return juce::jmin (db, VEqualizerView::topDb);
}
} // namespace

//==============================================================================
VEqualizerView::FreqResponseView::FreqResponseView (VEqualizerView& o) : owner (o)
{
    // The curve covers the whole plot, so it lets the mouse through to what lies beneath it.
    setInterceptsMouseClicks (false, false);
}

void VEqualizerView::FreqResponseView::paint (juce::Graphics& g)
{
    // Pixels per decibel. Screen y grows downwards, which is why the response is subtracted from
    // the zero line.
    const float s = (float) plotHeight / (topDb - floorDb);
    const float zeroLine = (float) (int) ((float) plotHeight * topDb / (topDb - floorDb));
    const double logLow = std::log10 (20.0), logHigh = std::log10 (owner.nyquist);

    juce::Path curve;
    curve.startNewSubPath (0.0f, zeroLine - s * owner.getResponseDb (20.0));
    for (int x = 1; x < plotWidth; ++x)
    {
        // Pixels are spaced evenly in the logarithm of frequency. With a top of 22050 Hz the
        // middle of the plot is the square root of 20 × 22050, about 664 Hz.
        const double f = std::pow (10.0, logLow + x * (logHigh - logLow) / plotWidth);
        curve.lineTo ((float) x, zeroLine - s * owner.getResponseDb (f));
    }
    g.setColour (juce::Colour (curveColour));
    g.strokePath (curve, juce::PathStrokeType (1.0f));
}

//==============================================================================
VEqualizerView::VEqualizerView (VEqualizer& processor, VAudioEngine& engine)
    : VParameterEditor (processor, controlTable(), editorWidth, editorHeight), equalizer (processor)
{
    setWantsKeyboardFocus (true);

    // These four values come first: the knob ranges, the filter copies and the response arrays are
    // derived from them.
    sampleRate = editorSampleRate (engine);
    nyquist = sampleRate * 0.5;
    // One point per hertz, roughly: 44100 Hz gives 22050 points. At least one keeps the arrays
    // from being empty.
    numPoints = juce::jmax (1, (int) nyquist);
    highestCutoff = juce::jmin (highestKnobCutoff, VCascadeFilter::cutoffRateLimit * sampleRate);

    for (int band = 0; band < numBands; ++band)
        setUpBandControls (band);
    createLabelsAndToggles();
    // Runs after the knobs are set up, because the filter copies take their settings from the
    // knobs.
    initialiseBandFilters();

    // The live spectrum lies behind the curve, its 0 dB line on the curve's.
    spectrum = std::make_unique<VSpectrumView> (processor, plotWidth, plotHeight, floorDb,
                                                VSpectrumView::zeroLineFor (plotHeight, topDb, floorDb));
    spectrum->setTopLeftPosition (plotLeft, plotTop);
    addAndMakeVisible (*spectrum);

    responseView = std::make_unique<FreqResponseView> (*this);
    responseView->setBounds (plotLeft, plotTop, plotWidth, plotHeight);
    addAndMakeVisible (*responseView);

    for (int band = 0; band < numBands; ++band)
    {
        // The points are added after the curve and the spectrum and so lie in front of them.
        // placePoint looks the point up by band, so it must already be in the list.
        auto point = std::make_unique<VDragPointEQ> (*this);
        addAndMakeVisible (*point);
        points.push_back (std::move (point));
        placePoint (band);
    }

    for (int band = 0; band < numBands; ++band)
    {
        auto& toggle = getSwitch (band);
        toggle.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
        // The switches stay in front of the plot's layers.
        toggle.toFront (false);
        // Brings the points, the knobs and bandOn into line with the stored switch state; this
        // needs the points created above.
        applyBandSwitch (band, toggle.getToggleState());
    }

    // The first curve is there before the editor shows; later ones come from the worker.
    computeChangedBands (snapshots);
    // The evaluator and its work buffers have been used on this thread until now. Once the worker
    // exists they belong to its jobs, so computeChangedBands must not be called directly any more.
    worker = std::make_unique<VResponseCurveWorker> (threadName);
    worker->addChangeListener (this);

    // Needs the labels, the toggle and the spectrum, so it comes after their creation.
    resized();
}

VEqualizerView::~VEqualizerView()
{
    // The worker's jobs read the evaluator and the published arrays: it stops first.
    worker->removeChangeListener (this);
    worker.reset();

    // The switches belong to the base class and outlive this destructor, so they let go of the
    // shared look-and-feel here.
    for (int band = 0; band < numBands; ++band)
        getSwitch (band).setLookAndFeel (nullptr);
    showSpectrum->setLookAndFeel (nullptr);
}

void VEqualizerView::setUpBandControls (int band)
{
    const int first = band * 3;

    auto& frequency = getFrequencyKnob (band);
    const double minimum = frequency.getMinimum();
    // The processor applies cutoffs up to a share of the rate: the knob offers no more, so what
    // it shows is what is written and heard.
    frequency.setRange (minimum, highestCutoff, 1.0);
    // Changing the range may have altered the knob's value, so it is read again from the
    // parameter, without a notification that would write it back.
    frequency.setValue (equalizer.getParameterAt (first)->getPlainValue(), juce::dontSendNotification);
    // skewForMidpoint needs 1200 Hz strictly inside the range; at a low sample rate the upper
    // limit can fall below it, and the knob then keeps its current skew.
    if (highestCutoff > minimum && cutoffMidpoint > minimum && cutoffMidpoint < highestCutoff)
        frequency.setSkewFactor (skewForMidpoint (minimum, highestCutoff, cutoffMidpoint), false);
    frequency.getProperties().set (VLookAndFeel::knobDiameterProperty, knobWidth);

    auto& q = getQKnob (band);
    q.getProperties().set (VLookAndFeel::knobDiameterProperty, knobWidth);
    // The cut bands are Butterworth designs: their Q does nothing.
    if (isCutBand (band))
    {
        q.setEnabled (false);
        q.setVisible (false);
    }

    auto& third = getThirdRowControl (band);
    if (isCutBand (band))
    {
        // A redesign per pixel of drag would be wasted: the order changes on release.
        dynamic_cast<VNumberSlider&> (third).setNotifyOnReleaseOnly();
    }
    else
    {
        // Puts 0 dB in the middle of the knob's travel. A range symmetric about 0 gives a skew of
        // exactly 1.
        third.setSkewFactor (skewForMidpoint (third.getMinimum(), third.getMaximum(), gainMidpoint), false);
        third.getProperties().set (VLookAndFeel::knobDiameterProperty, knobWidth);
    }
}

void VEqualizerView::createLabelsAndToggles()
{
    // A cast to a reference throws if the control is of another type, so the table entry must stay
    // a slider.
    auto& outputGain = dynamic_cast<VSlider&> (getOutputGainSlider());
    outputGain.setTextBoxStyle (juce::Slider::TextBoxRight, false, outputGainTextWidth, outputGainTextHeight);
    outputGain.setTextBoxIsEditable (true);
    outputGain.hideScaleTicks();

    // Same order as LabelIndex.
    const juce::String texts[] = { TRANS ("Output Gain"), TRANS ("Cutoff"), TRANS ("Q / ") + TRANS ("Bandwidth"),
                                   TRANS ("Gain") + " / " + TRANS ("Order"), TRANS ("Switch") };
    for (const auto& text : texts)
    {
        auto label = std::make_unique<VLabel>();
        VEditorCaption::show (*this, *label, text);
        labels.push_back (std::move (label));
    }
    labels[outputGainLabel]->setFont (juce::Font (firstLabelFontHeight, juce::Font::plain));

    showSpectrum = std::make_unique<juce::ToggleButton> (TRANS ("Show Spectrum"));
    showSpectrum->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    showSpectrum->setToggleState (true, juce::dontSendNotification);
    // Affects the view's visibility alone. The spectrum is created later in the constructor, which
    // is fine because the lambda first runs on a click.
    showSpectrum->onClick = [this] { spectrum->setVisible (showSpectrum->getToggleState()); };
    addAndMakeVisible (*showSpectrum);
}

void VEqualizerView::initialiseBandFilters()
{
    // The copies start where the processor is (its parameters, as a preset left them), not at the
    // factory settings, so the first curve is already the sound.
    for (int band = 0; band < numBands; ++band)
    {
        auto filter = std::make_unique<VCascadeFilter>();
        filter->setType (bandTypes[band]);
        if (isCutBand (band))
            filter->setOrder ((int) getThirdRowControl (band).getValue());
        // The filter takes gain as a linear factor, so +6 dB becomes about 2. For the cut bands
        // the third control holds an order, not a gain, hence the neutral 1.
        const double gain = isCutBand (band) ? 1.0 : juce::Decibels::decibelsToGain (gainDbOf (band), (double) floorDb);
        filter->setParameters (cutoffOf (band), filter->getUpperCutoff(), gain, getQKnob (band).getValue(),
                               sampleRate, VCascadeFilter::all);
        filters[(size_t) band] = std::move (filter);
        // Gives the band its first revision and sections, which the first curve is computed from.
        takeSnapshot (band);
    }
    // The evaluator and both buffers must have the same length, since computeBandResponse fills
    // and multiplies them point by point.
    evaluator = std::make_unique<VFrequencyResponse> (numPoints);
    product.resize ((size_t) numPoints);
    sectionMagnitude.resize ((size_t) numPoints);
}

double VEqualizerView::cutoffOf (int band) const
{
    return getFrequencyKnob (band).getValue();
}

double VEqualizerView::gainDbOf (int band) const
{
    // The cut bands' third control is their order and must not be read as decibels.
    return isCutBand (band) ? 0.0 : getThirdRowControl (band).getValue();
}

//==============================================================================
int VEqualizerView::frequencyToX (double frequency) const
{
    return plotLeft + (int) frequencyToPosition ((float) frequency, (float) plotWidth, (float) nyquist);
}

double VEqualizerView::xToFrequency (int x) const
{
    const double logLow = std::log10 (20.0);
    // Maps the plot's left edge to 20 Hz and its right edge to the Nyquist frequency, in even
    // logarithmic steps.
    return std::pow (10.0, logLow + (x - plotLeft) * (std::log10 (nyquist) - logLow) / plotWidth);
}

int VEqualizerView::gainToY (double gainDb)
{
    // The top level maps to plotTop. The cast drops fractions of a pixel, so going through yToGain
    // and back need not return the same value.
    return (int) (plotTop + (topDb - gainDb) / (topDb - floorDb) * plotHeight);
}

double VEqualizerView::yToGain (int y)
{
    return topDb - (double) (y - plotTop) / plotHeight * (topDb - floorDb);
}

int VEqualizerView::getCutLevelY()
{
    // The cut bands have no gain: their points sit at their −3 dB level.
    return (int) (plotTop + plotHeight * 33.0 / (topDb - floorDb));
}

void VEqualizerView::placePoint (int band)
{
    // Reads the knobs, not the filter copy, so the point shows what the controls show.
    const int y = isCutBand (band) ? getCutLevelY() : gainToY (gainDbOf (band));
    points[(size_t) band]->setCentre (frequencyToX (cutoffOf (band)), y);
}

//==============================================================================
void VEqualizerView::takeSnapshot (int band)
{
    auto& filter = *filters[(size_t) band];
    auto& snapshot = snapshots[(size_t) band];
    // The revision tells computeChangedBands that this band needs computing; it rises even if the
    // sections turn out the same.
    ++snapshot.revision;
    snapshot.sections.clear();
    // Keeps the filter from being redesigned while its coefficients are copied.
    const juce::ScopedLock sl (filter.getLock());
    for (int i = 0; i < filter.getNumSections(); ++i)
    {
        const auto& section = filter.getSection (i);
        // Sections are stored normalised: a0 is 1 whatever the array holds.
        Section copy { section.b, section.a };
        if (! copy.denominator.empty())
            copy.denominator[0] = 1.0;
        snapshot.sections.push_back (std::move (copy));
    }
}

// Captures the snapshots by value, so the worker does not read the member array that takeSnapshot
// modifies on this side.
void VEqualizerView::requestResponses()
{
    // The job carries every band's sections, so a newer job replacing a waiting one loses nothing.
    worker->request ([this, bands = snapshots] { computeChangedBands (bands); });
}

void VEqualizerView::computeChangedBands (const Snapshots& bands)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto& snapshot = bands[(size_t) band];
        // After a change to one band the other eight keep their revisions and are skipped. A
        // missing response is computed whatever its revision.
        if (snapshot.revision == computedRevision[(size_t) band] && responses[(size_t) band] != nullptr)
            continue;

        // The long calculation happens before the lock is taken, so painting waits for no more
        // than a pointer swap.
        Response response = std::make_shared<const std::vector<float>> (computeBandResponse (snapshot));
        computedRevision[(size_t) band] = snapshot.revision;
        const juce::SpinLock::ScopedLockType sl (publishLock);
        // The old array ends up in the local variable, which is declared before the lock and so is
        // freed after the lock is released.
        std::swap (responses[(size_t) band], response);
    }
}

std::vector<float> VEqualizerView::computeBandResponse (const BandSnapshot& snapshot)
{
    // Sections in series multiply: two magnitudes of 0.5 give 0.25, about -12 dB. A band without
    // sections stays at 1, which is 0 dB.
    std::fill (product.begin(), product.end(), 1.0f);
    for (const auto& section : snapshot.sections)
    {
        evaluator->calculate (section.numerator, section.denominator, sectionMagnitude.data(), nullptr, numPoints);
        for (size_t i = 0; i < product.size(); ++i)
            product[i] *= sectionMagnitude[i];
    }

    std::vector<float> decibels (product.size());
    for (size_t i = 0; i < product.size(); ++i)
        decibels[i] = toDecibels (product[i]);
    return decibels;
}

float VEqualizerView::getResponseDb (double frequency) const
{
    std::array<Response, numBands> published;
    {
        // Copying the pointers keeps the arrays alive, so the rest can run unlocked even if the
        // worker publishes new ones meanwhile.
        const juce::SpinLock::ScopedLockType sl (publishLock);
        published = responses;
    }

    // Point k stands for k × nyquist / numPoints Hz.
    const double position = juce::jlimit (0.0, (double) (numPoints - 1), frequency * numPoints / nyquist);
    const int below = (int) position;
    const int above = juce::jmin (below + 1, numPoints - 1);
    const double fraction = position - below;

    double sum = 0.0;
    for (int band = 0; band < numBands; ++band)
    {
        const auto& r = published[(size_t) band];
        // Bands that are off or have no full array yet add 0 dB.
        if (! bandOn[(size_t) band] || r == nullptr || (int) r->size() < numPoints)
            continue;
        // Adding decibels equals multiplying magnitudes. Each band was clamped beforehand, so the
        // sum itself can leave the plot's range.
        sum += (*r)[(size_t) below] + fraction * ((*r)[(size_t) above] - (*r)[(size_t) below]);
    }
    return (float) sum;
}

void VEqualizerView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == worker.get())
        repaintCurve();
}

void VEqualizerView::repaintCurve()
{
    responseView->repaint();
}

//==============================================================================
void VEqualizerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Redraws when resized has discarded the image or the window has moved to a display of another
    // scale.
    if (! gridImage.isValid() || ! juce::approximatelyEqual (scale, gridImageScale))
        drawGridImage (scale);

    const int w = plotWidth + gridRightMargin, h = gridTopMargin + plotHeight + gridBottomMargin;
    // Drawn at its logical size, so an image with more pixels comes out sharp.
    g.drawImage (gridImage, juce::Rectangle<float> ((float) plotLeft, (float) (plotTop - gridTopMargin), (float) w, (float) h));
}

void VEqualizerView::drawGridImage (float scale)
{
    // Drawn once per layout and display scale, at the display's pixel density.
    const int w = plotWidth + gridRightMargin, h = gridTopMargin + plotHeight + gridBottomMargin;
    gridImageScale = scale;
    gridImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (gridImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::Array<int> levels;
    for (int db = (int) topDb; db >= (int) floorDb; db -= 10)
        levels.add (db);
    // The plot starts below the top margin within the image; the margins leave room for the
    // labels.
    drawFrequencyGrid (g, { 0.0f, (float) gridTopMargin, (float) plotWidth, (float) plotHeight }, levels, (float) nyquist);
}

void VEqualizerView::resized()
{
    for (int band = 0; band < numBands; ++band)
    {
        const int x = columnLeft + columnStep * band;
        // The slider is made as wide as its value box and centred on the column's knob. Boxes of
        // 72 pixels in steps of 80 leave 8 pixels between columns.
        const int readoutX = x + knobWidth / 2 - readoutWidth / 2;
        getFrequencyKnob (band).setBounds (readoutX, firstRowY, readoutWidth, columnKnobHeight);
        getQKnob (band).setBounds (readoutX, firstRowY + rowStep, readoutWidth, columnKnobHeight);
        if (isCutBand (band))
            getThirdRowControl (band).setBounds (x, orderSliderY, knobWidth, orderSliderHeight);
        else
            getThirdRowControl (band).setBounds (readoutX, firstRowY + 2 * rowStep, readoutWidth, columnKnobHeight);
        getSwitch (band).setBounds (x + knobWidth / 2 - 12, switchY, switchWidth, switchHeight);
    }

    getOutputGainSlider().setBounds (plotLeft + plotWidth - outputGainWidth, plotTop - 30, outputGainWidth, outputGainHeight);
    labels[outputGainLabel]->setBounds (getOutputGainSlider().getX() - 100, getOutputGainSlider().getY(), 100, 30);
    labels[cutoffLabel]->setBounds (columnLeft - 100, firstRowY + knobWidth / 2 - 10, 80, 20);
    labels[qLabel]->setBounds (columnLeft - 110, firstRowY + rowStep + knobWidth / 2 - 10, 90, 20);
    labels[gainLabel]->setBounds (columnLeft - 110, firstRowY + 2 * rowStep + knobWidth / 2 - 10, 90, 20);
    labels[switchLabel]->setBounds (columnLeft - 110, switchY, 90, 20);
    showSpectrum->setBounds (plotLeft, plotTop - 30, toggleWidth, toggleHeight);
    spectrum->setTopLeftPosition (plotLeft, plotTop);

    // The grid is drawn again at the next paint.
    gridImage = {};
    for (int band = 0; band < (int) points.size(); ++band)
    {
        const auto c = points[(size_t) band]->getCentre();
        points[(size_t) band]->setCentre (c.x, c.y);
    }
}

//==============================================================================
void VEqualizerView::valueShown (int control)
{
    // Switches come first because their numbers lie above the output gain's and would otherwise be
    // caught by the next test. They change no filter, so no response is computed.
    if (control >= VEqualizer::firstSwitchParameter)
    {
        const int band = control - VEqualizer::firstSwitchParameter;
        applyBandSwitch (band, getSwitch (band).getToggleState());
        return;
    }
    // The output gain is not part of the drawn curve.
    if (control >= VEqualizer::outputGainParameter)
        return;

    // Control 14, for example, is band 4, row 2: that band's gain.
    const int band = control / 3, row = control % 3;
    const double value = getSlider (control).getValue();
    auto& filter = *filters[(size_t) band];
    auto& point = *points[(size_t) band];
    // During a drag the point stays where dragPointMoved put it; placing it from the knob's
    // rounded value would pull it away from the mouse.
    const bool followsMouse = band == draggedBand;
    {
        const juce::ScopedLock sl (filter.getLock());
        if (row == 2 && isCutBand (band))
        {
            const int order = (int) value;
            // An unchanged order leaves the whole function, so neither a snapshot nor a job is
            // made.
            if (order == filter.getOrder())
                return;
            filter.setOrder (order);
            filter.rebuildSections();
        }
        else if (row == 0)
        {
            // A row changes one setting and passes the filter's own values for the others.
            filter.setParameters (value, filter.getUpperCutoff(), filter.getGain(), filter.getQ(), sampleRate,
                                  VCascadeFilter::all);
            if (! followsMouse)
                point.setCentre (frequencyToX (value), point.getCentre().y);
        }
        else if (row == 1)
        {
            filter.setParameters (filter.getCutoff(), filter.getUpperCutoff(), filter.getGain(), value, sampleRate,
                                  VCascadeFilter::all);
        }
        else
        {
            // Levels at or below the plot's floor become a factor of 0.
            const double gain = juce::Decibels::decibelsToGain (value, (double) floorDb);
            filter.setParameters (filter.getCutoff(), filter.getUpperCutoff(), gain, filter.getQ(), sampleRate,
                                  VCascadeFilter::all);
            if (! followsMouse)
                point.setCentre (point.getCentre().x, gainToY (value));
        }
    }

    // The snapshot must precede the request, which copies the snapshots as they stand.
    takeSnapshot (band);
    requestResponses();
}

void VEqualizerView::applyBandSwitch (int band, bool on)
{
    // Switching needs no new computation: the band's array is kept up to date even while it is
    // off, and getResponseDb merely includes or skips it.
    bandOn[(size_t) band] = on;
    points[(size_t) band]->setVisible (on);
    getFrequencyKnob (band).setEnabled (on);
    getThirdRowControl (band).setEnabled (on);
    if (! isCutBand (band))
        getQKnob (band).setEnabled (on);
    if (responseView != nullptr)
        repaintCurve();
}

//==============================================================================
void VEqualizerView::dragPointMoved (VDragPointEQ& point, int x, int y)
{
    const int band = indexOfDragPoint (point);
    if (band < 0)
        return;

    x = juce::jlimit (plotLeft, plotLeft + plotWidth, x);
    // A cut band moves sideways only. For the others the limits are rounded outwards to whole
    // pixels so that the extreme gains stay reachable; the excess is removed when the gain is set
    // below.
    if (isCutBand (band))
        y = point.getCentre().y;
    else
        y = juce::jlimit ((int) std::floor (plotTop + plotHeight * (topDb - highestGainDb) / (topDb - floorDb)),
                          (int) std::ceil (plotTop + plotHeight * (topDb - lowestGainDb) / (topDb - floorDb)), y);
    point.setCentre (x, y);

    // Synchronous, so that valueShown runs while draggedBand still names this band.
    getFrequencyKnob (band).setValue (xToFrequency (x), juce::sendNotificationSync);
    if (! isCutBand (band))
        getThirdRowControl (band).setValue (juce::jlimit ((double) lowestGainDb, (double) highestGainDb, yToGain (y)),
                                           juce::sendNotificationSync);
}

void VEqualizerView::dragPointDoubleClicked (VDragPointEQ& point)
{
    const int band = indexOfDragPoint (point);
    if (band < 0)
        return;

    // Ends the drag state so that valueShown may move the point to the default values.
    draggedBand = -1;
    getFrequencyKnob (band).setValue (equalizer.getParameterAt (band * 3)->getDefaultPlainValue(),
                                             juce::sendNotificationSync);
    if (! isCutBand (band))
        getThirdRowControl (band).setValue (equalizer.getParameterAt (band * 3 + 2)->getDefaultPlainValue(),
                                           juce::sendNotificationSync);
    // A knob already at its default sends no notification, so the point is placed explicitly; a
    // drag may have left it slightly off the knob's value.
    placePoint (band);
}

int VEqualizerView::indexOfDragPoint (const VDragPointEQ& point) const
{
    // Points are told apart by address, and their position in the list is the band number.
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].get() == &point)
            return (int) i;
    return -1;
}

void VEqualizerView::dragPointGestureChanged (VDragPointEQ& point, bool dragging)
{
    // An unknown point also gives -1, the same as no drag.
    draggedBand = dragging ? indexOfDragPoint (point) : -1;
}

//==============================================================================
juce::Button& VEqualizerView::getSwitch (int band) const { return getButton (VEqualizer::firstSwitchParameter + band); }
// The band indexes the list unchecked, so it must be 0 to 8.
VDragPointEQ& VEqualizerView::getDragPoint (int band) const { return *points[(size_t) band]; }
juce::Slider& VEqualizerView::getOutputGainSlider() const { return getSlider (VEqualizer::outputGainParameter); }
juce::Button& VEqualizerView::getShowSpectrumToggle() const { return *showSpectrum; }
juce::Component& VEqualizerView::getResponseView() const { return *responseView; }
VSpectrumView& VEqualizerView::getSpectrumView() const { return *spectrum; }
const VCascadeFilter& VEqualizerView::getBandFilterCopy (int band) const { return *filters[(size_t) band]; }
