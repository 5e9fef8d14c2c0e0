/*
 * Shows loudness and peak readings that it polls from the analyser on two timers. The fast timer
 * only invalidates the right half; paint itself reads the peaks, advances the strip and the
 * highest peak, and takes one loudness snapshot that bars and readouts share. The slow timer
 * shifts the histories, which paint then traces from newest at the right to oldest at the left. A
 * change message from the processor rebuilds the channels, lays the view out again and rechecks
 * the sample rate. The lock covers the strip, the peak buffer and the layout derived from the
 * channel count.
 */
#include "VLoudnessMeterView.h"

#include "document/engine/VAudioEngine.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

namespace
{
const std::vector<double> scaleSteps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0 };

// The bars span y 49 to 362. On the 40 LU scale that is about 7.8 pixels per LU.
constexpr int meterTop = 49, meterHeight = 313;
constexpr int headingHeight = 32, loudnessHeadingDrop = 8, peakHeadingOverhang = 12;
constexpr int historyGraphOffset = 250;   // labelX - this = the graph's right edge
// One less than historyLength: 300 entries drawn one pixel apart span 299 pixels. The two must
// change together, because drawHistory indexes the histories up to historyWidth.
constexpr int historyWidth = 299;
constexpr int barWidth = 20;
constexpr int readoutMargin = 3;
constexpr float readoutFontHeight = 12.0f, noticeFontHeight = 13.0f, headingFontHeight = 13.0f;

const juce::uint32 viewBackground = VPalette::panelBackground, textColour = VPalette::text;
const juce::uint32 momentaryColour = VPalette::loudnessMomentary, shortTermColour = VPalette::loudnessShortTerm,
                   integratedColour = VPalette::loudnessIntegrated, rangeColour = VPalette::loudnessRange;
constexpr float rangeAlpha = 0.86f;

/** x offsets from labelX of each readout's text area and bar. */
constexpr int readoutOffset[] = { 50, 90, 130, 170 };
// Each bar offset is 10 less than its readout offset, which centres a 20 pixel bar over its 40
// pixel text field: for momentary the field starts at labelX - 50 and the bar at labelX - 40, so
// both centre on labelX - 30.
constexpr int barOffset[] = { 40, 80, 120, 160 };
} // namespace

// The order matters: the label width and the strip's channels must exist before setSize, since
// that triggers resized, which divides by the channel count and renders the scales. Timers and the
// change listener start only when everything they touch is set up.
VLoudnessMeterView::VLoudnessMeterView (VLoudnessMeter& p, VAudioEngine& engineToUse)
    : juce::AudioProcessorEditor (p), processor (p), engine (engineToUse), peakTypeBox (p, 0)
{
    labelWidth = VPeakMeterStrip::textWidth ("-24.0");
    // Every trace starts on the bottom line, so the graph is flat until values arrive, and the
    // range band has no height because its low and high edges coincide.
    for (auto& history : histories)
        history.fill (loudnessBottom);

    const auto setUp = [this] (VLabel& label, const juce::String& text, juce::uint32 colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (colour));
        // Labels let clicks through to whatever lies beneath them.
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    };
    setUp (peakHeading, TRANS ("Peak") + " (dB)", VPeakMeterStrip::scaleColour);
    peakHeading.setFont (peakHeading.getFont().withHeight (headingFontHeight));
    setUp (momentaryHeading, "M", textColour);
    setUp (shortTermHeading, "S", textColour);
    setUp (integratedHeading, "I", textColour);
    setUp (rangeHeading, "LRA", textColour);
    setUp (unitHeading, "LUFS", textColour);
    setUp (historyHeading, TRANS ("History") + " (s)", textColour);
    setUp (time0, "0", textColour);
    setUp (time20, "20", textColour);
    setUp (time40, "40", textColour);
    setUp (time60, "60", textColour);

    peakTypeBox.addItem (TRANS ("True Peak"), truePeakId);
    peakTypeBox.addItem (TRANS ("Sample Peak"), samplePeakId);
    // The box shows what the analyser remembers (the first item for a fresh one).
    const auto* parameter = processor.getParameterAt (0);
    // A missing parameter, or a value other than samplePeakId, falls back to true peak. The
    // selection is made silently and before the listener is added, so restoring it does not run
    // comboBoxChanged.
    const int remembered = parameter != nullptr ? (int) parameter->getPlainValue() : truePeakId;
    peakTypeBox.setSelectedId (remembered == samplePeakId ? samplePeakId : truePeakId, juce::dontSendNotification);
    peakTypeBox.addListener (this);
    addAndMakeVisible (peakTypeBox);

    // The decay is tied to the peak timer's period because the strip advances in paint, which that
    // timer triggers.
    strip.setDecayInterval (peakTimerMs);
    {
        const juce::ScopedLock sl (lock);
        strip.rebuild (processor.getTotalNumInputChannels());
        peaks.assign ((size_t) strip.getNumChannels(), 0.0f);
    }
    setSize (viewWidth, viewHeight);

    startTimer (peakTimer, peakTimerMs);
    startTimer (historyTimer, historyTimerMs);
    processor.addChangeListener (this);
    updateEnablement();
}

VLoudnessMeterView::~VLoudnessMeterView()
{
    // Callbacks are cut off first, so that neither the processor nor a timer can reach a view that
    // is being taken down.
    processor.removeChangeListener (this);
    stopTimer (peakTimer);
    stopTimer (historyTimer);
    peakTypeBox.removeListener (this);
}

// Sets the state on the view and on its present children, so it has to run after children are
// added: at the end of the constructor and after rebuildChannels. The view's own flag also decides
// whether paint shows the notice.
void VLoudnessMeterView::updateEnablement()
{
    const bool supported = processor.getSampleRate() > VLoudnessMeter::lowestMeasuredRate;
    setEnabled (supported);
    for (auto* child : getChildren())
        child->setEnabled (supported);
    repaint();
}

float VLoudnessMeterView::readPeak (int channel, int peakType) const
{
    // Without playback the level counts as 0, so the bars fall instead of holding the analyser's
    // last peak. The loudness values have no such gate.
    if (! engine.isPlaying())
        return 0.0f;
    return (float) (peakType == samplePeakId ? processor.getSamplePeak (channel) : processor.getTruePeak (channel));
}

VLoudnessMeterView::Loudness VLoudnessMeterView::readLoudness() const
{
    // This local is the analyser's meter engine and hides the audio engine member of the same
    // name.
    const auto& engine = processor.getMeterEngine();
    return { engine.getMomentaryLoudness(), engine.getShortTermLoudness(), engine.getIntegratedLoudness(),
             engine.getRangeLow(), engine.getRangeHigh() };
}

// Formats the snapshot that paint stored in shown, or the highest peak, rather than asking the
// engine again, so text and bars agree within a pass.
juce::String VLoudnessMeterView::getReadoutText (Readout readout) const
{
    float value = 0.0f, floor = maxPeakReset;
    switch (readout)
    {
        case momentaryReadout:  value = (float) shown.momentary; floor = (float) VMeterEngine::floorLoudness; break;
        case shortTermReadout:  value = (float) shown.shortTerm; floor = (float) VMeterEngine::floorLoudness; break;
        case integratedReadout: value = (float) shown.integrated; floor = (float) VMeterEngine::floorLoudness; break;
        // The range keeps the -150 floor from above. With both percentiles at -300 the difference
        // is 0, which lies above that floor and prints as "0.00", not as silence.
        case rangeReadout:      value = (float) (shown.rangeHigh - shown.rangeLow); break;
        case peakReadout:       value = maxPeakDb; break;
        case numReadouts:       break;
    }
    // Silence (no loudness yet, no peak since the reset) is a word, not the engine's marker value.
    if (! std::isfinite (value) || value <= floor)
        return TRANS (silenceText);
    return juce::String::formatted ("%.2f", (double) value);
}

juce::Rectangle<int> VLoudnessMeterView::getReadoutArea (Readout readout) const
{
    const int r = meterArea.getBottom() + 5;
    if (readout == peakReadout)
        return { meterArea.getX() - 3, r, 40, 20 };
    return { meterArea.getX() - readoutOffset[(int) readout], r, 40, 20 };
}

void VLoudnessMeterView::drawReadout (juce::Graphics& g, Readout readout) const
{
    // The fields touch each other: a margin inside each keeps neighbouring values apart.
    g.drawFittedText (getReadoutText (readout), getReadoutArea (readout).reduced (readoutMargin, 0), juce::Justification::centred, 1);
}

juce::Rectangle<int> VLoudnessMeterView::getHistoryArea() const
{
    const int right = meterArea.getX() - historyGraphOffset;
    return { right - historyWidth, meterArea.getY(), historyWidth, meterArea.getHeight() };
}

// Clamps the value, then measures down from the top. For -10 in an area at y 49 with height 313, f
// is 10 / 40 = 0.25, so the bar starts at 127.25 and is 234.75 high, ending on the area's bottom
// edge.
juce::Rectangle<float> VLoudnessMeterView::loudnessBar (float value, float barX, juce::Rectangle<int> area)
{
    const float c = juce::jlimit (loudnessBottom, loudnessTop, value);
    const float f = (loudnessTop - c) / (loudnessTop - loudnessBottom);
    return { barX, (float) area.getY() + f * (float) area.getHeight(), (float) barWidth,
             (1.0f - f) * (float) area.getHeight() };
}

juce::Rectangle<float> VLoudnessMeterView::rangeBar (float low, float high, float barX, juce::Rectangle<int> area)
{
    const float hi = juce::jmin (high, loudnessTop), lo = juce::jmax (low, loudnessBottom);
    const float span = loudnessTop - loudnessBottom;
    const float top = (float) area.getY() + (loudnessTop - hi) / span * (float) area.getHeight();
    // The height is zero when the range is empty or lies wholly off the scale. From -60 to -50, hi
    // stays -50 while lo is raised to -40, and the negative span is dropped. From -20 to -8 the
    // bar is 12 / 40 of the area.
    const float height = high > low && hi > lo ? (hi - lo) / span * (float) area.getHeight() : 0.0f;
    return { barX, top, (float) barWidth, height };
}

void VLoudnessMeterView::pushHistory()
{
    const auto values = readLoudness();
    // Moving backward from the end lets source and destination overlap without overwriting entries
    // not yet moved. The oldest entry drops out and index 0 is free to be replaced.
    for (auto& history : histories)
        std::move_backward (history.begin(), history.end() - 1, history.end());

    const auto limit = [] (double v) { return juce::jlimit (loudnessBottom, loudnessTop, (float) v); };
    histories[momentaryHistory][0] = limit (values.momentary);
    histories[shortTermHistory][0] = limit (values.shortTerm);
    histories[integratedHistory][0] = limit (values.integrated);
    // Only a real range is clamped to the scale. An empty one keeps its raw values, so an
    // unmeasured -300 is drawn far below the view instead of as a line along the bottom of the
    // graph.
    const bool band = values.rangeHigh > values.rangeLow;
    histories[rangeLowHistory][0] = band ? limit (values.rangeLow) : (float) values.rangeLow;
    histories[rangeHighHistory][0] = band ? limit (values.rangeHigh) : (float) values.rangeHigh;
}

void VLoudnessMeterView::timerCallback (int timerId)
{
    if (timerId == peakTimer)
    {
        // The right half holds all bars and readouts: the leftmost readout starts at 568 - 170 =
        // 398, beyond the middle at 330. The history graph ends at 318 and is left to its own
        // timer.
        const int half = getWidth() / 2;
        repaint (half, meterArea.getY(), half, getReadoutArea (momentaryReadout).getBottom() - meterArea.getY());
    }
    else if (timerId == historyTimer)
    {
        pushHistory();
        // One extra row, because a curve at -40 runs along the area's bottom edge and its one
        // pixel stroke reaches half a pixel below it.
        repaint (getHistoryArea().withHeight (meterArea.getHeight() + 1));
    }
}

// Painting has side effects: each pass reads the peaks, advances the strip and may raise
// maxPeakDb, so extra repaints also move the meter on.
void VLoudnessMeterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (viewBackground));
    const int labelX = meterArea.getX();

    if (peakScaleImage.isValid())
    {
        // The offset must equal the one resized used to render the image. Drawing into a rectangle
        // in view units scales the denser image back to its logical size.
        const int x0 = meterArea.getRight() + 1;
        g.drawImage (peakScaleImage, juce::Rectangle<int> (x0, 0, getWidth() - x0, getHeight()).toFloat());
    }
    if (loudnessScaleImage.isValid())
    {
        const int x0 = labelX - 230;
        g.drawImage (loudnessScaleImage, juce::Rectangle<int> (x0, 0, getWidth() - x0, getHeight()).toFloat());
    }

    g.setFont (readoutFontHeight);
    {
        const juce::ScopedLock sl (lock);
        const int peakType = peakTypeBox.getSelectedId();
        for (int i = 0; i < (int) peaks.size(); ++i)
        {
            const float v = readPeak (i, peakType);
            peaks[(size_t) i] = v;
            if (v > 0.0f)
            {
                const float d = VPeakMeterStrip::toDb (v);
                // Peaks above full scale are held at 0 dB: a linear 1.2 is recorded as 0, never as
                // a positive value.
                if (d > maxPeakDb)
                    maxPeakDb = v <= 1.0f ? d : 0.0f;
            }
        }
        strip.advance (peaks);
        strip.drawBars (g, meterArea, columnWidth);
    }

    g.setColour (juce::Colour (textColour));
    drawReadout (g, peakReadout);

    // Taken once per pass; the bars below and getReadoutText both work from this copy.
    shown = readLoudness();
    const float values[] = { (float) shown.momentary, (float) shown.shortTerm, (float) shown.integrated };
    const juce::uint32 colours[] = { momentaryColour, shortTermColour, integratedColour };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colour (colours[i]));
        g.fillRect (loudnessBar (values[i], (float) (labelX - barOffset[i]), meterArea));
    }
    g.setColour (juce::Colour (rangeColour).withAlpha (rangeAlpha));
    g.fillRect (rangeBar ((float) shown.rangeLow, (float) shown.rangeHigh, (float) (labelX - barOffset[3]), meterArea));

    g.setColour (juce::Colour (textColour));
    for (auto readout : { momentaryReadout, shortTermReadout, integratedReadout, rangeReadout })
        drawReadout (g, readout);

    drawHistory (g);

    if (! isEnabled())
    {
        const auto font = VLookAndFeel::getInstance()->languageFont (noticeFontHeight, noticeFontHeight + 3.0f);
        const auto notice = TRANS (unsupportedRateText);
        // The notice appears twice, centred over the history graph and over the block from the
        // range bar to the peak bars.
        for (auto area : { getHistoryArea(), juce::Rectangle<int> (meterArea.getX() - 160, meterArea.getY(),
                                                                    meterArea.getWidth() + 160, meterArea.getHeight()) })
        {
            juce::AttributedString text (notice);
            text.setFont (font);
            text.setColour (juce::Colour (textColour));
            text.setJustification (juce::Justification::centred);
            text.setWordWrap (juce::AttributedString::byWord);
            text.draw (g, area.toFloat());
        }
    }
}

void VLoudnessMeterView::drawHistory (juce::Graphics& g) const
{
    const auto area = getHistoryArea();
    g.setColour (juce::Colour (VPeakMeterStrip::backgroundColour));
    g.fillRect (area);

    const float xR = (float) area.getRight();
    // Does not clamp. It relies on pushHistory having limited the curves, and lets the raw values
    // of an empty range fall outside the graph.
    const auto y = [this] (float v)
    { return (loudnessTop - v) / (loudnessTop - loudnessBottom) * (float) meterArea.getHeight() + (float) meterArea.getY(); };

    const auto& low = histories[rangeLowHistory];
    const auto& high = histories[rangeHighHistory];
    juce::Path band;
    // The outline runs along the low edge from newest to oldest and returns along the high edge,
    // enclosing the range as one filled shape.
    band.startNewSubPath (xR, y (low[0]));
    for (int i = 1; i < historyWidth + 1; ++i)
        band.lineTo (xR - (float) i, y (low[(size_t) i]));
    for (int i = historyWidth; i >= 0; --i)
        band.lineTo (xR - (float) i, y (high[(size_t) i]));
    band.closeSubPath();
    g.setColour (juce::Colour (rangeColour).withAlpha (rangeAlpha));
    g.fillPath (band);

    // Drawn in this order so that the momentary curve ends up on top and the integrated one
    // beneath.
    const std::pair<History, juce::uint32> curves[] = { { integratedHistory, integratedColour },
                                                        { shortTermHistory, shortTermColour },
                                                        { momentaryHistory, momentaryColour } };
    for (const auto& [which, colour] : curves)
    {
        const auto& values = histories[(size_t) which];
        juce::Path curve;
        curve.startNewSubPath (xR, y (values[0]));
        for (int i = 1; i < historyWidth + 1; ++i)
            curve.lineTo (xR - (float) i, y (values[(size_t) i]));
        g.setColour (juce::Colour (colour));
        g.strokePath (curve, juce::PathStrokeType (1.0f));
    }
}

// Draws ticks and labels in view units into an image sized in physical pixels; at scale 2 a 322 by
// 460 region becomes 644 by 920. The image starts at the top of the view, so tick positions need
// no shift, and its left edge must match the one in paint.
juce::Image VLoudnessMeterView::renderLoudnessScale (float pixelScale) const
{
    const int x0 = meterArea.getX() - 230;
    const int width = getWidth() - x0, height = getHeight();
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * pixelScale)),
                       juce::jmax (1, juce::roundToInt ((float) height * pixelScale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.setColour (juce::Colour (VPeakMeterStrip::scaleColour));
    g.setFont (VPeakMeterStrip::scaleFontHeight);
    for (int i = 0; i < loudnessTicks.y.size(); ++i)
    {
        const int ty = loudnessTicks.y[i];
        auto label = loudnessTicks.labels[i];
        // "0" is moved right, and "-5" gets a leading space, to line their digits up with the
        // two-digit labels.
        const int x = label == "0" ? 16 : 9;
        if (label == "-5")
            label = " -5";
        // Starts two pixels outside the image, so 7 of its 9 pixels show, as many as the tick
        // right of the label has.
        g.fillRect (-2, ty, 9, 1);
        g.drawText (label, juce::Rectangle<int> (x, ty - 6, labelWidth, 12), juce::Justification::centredLeft, false);
        g.fillRect (labelWidth + 4, ty, 7, 1);
    }
    return image;
}

// Everything hangs off meterArea, so it is computed first, then the ticks, then the images drawn
// from them. Also called directly when the channel count or the window changes, although the size
// stays the same.
void VLoudnessMeterView::resized()
{
    const juce::ScopedLock sl (lock);
    const int t = VPeakMeterStrip::textWidth ("-24");
    meterArea = { getWidth() - 92, meterTop, 72 - (t + 18), meterHeight };
    const int labelX = meterArea.getX();
    const int numChannels = strip.getNumChannels();
    // Rounds down, so the columns may leave a few pixels unused at the right. With no channels the
    // full width avoids a division by zero.
    columnWidth = numChannels > 0 ? (int) ((float) meterArea.getWidth() / (float) numChannels) : meterArea.getWidth();

    // The heading reaches a little past the bars on both sides: "Peak (dB)" is wider than they are.
    const juce::Rectangle<int> heading (labelX, 0, meterArea.getWidth(), headingHeight);
    peakHeading.setBounds (heading.expanded (peakHeadingOverhang, 0));
    strip.layoutClipButtons (meterArea, columnWidth);

    const auto loudnessHeading = heading.translated (0, loudnessHeadingDrop);
    momentaryHeading.setBounds (loudnessHeading.withX (labelX - 50));
    shortTermHeading.setBounds (loudnessHeading.withX (labelX - 90));
    integratedHeading.setBounds (loudnessHeading.withX (labelX - 130));
    rangeHeading.setBounds (loudnessHeading.withX (labelX - 170));
    unitHeading.setBounds (loudnessHeading.withX (labelX - 228));

    peakTypeBox.setBounds (labelX - 12, meterArea.getBottom() + 30, 90, 25);
    historyHeading.setBounds ((int) (labelX - historyGraphOffset - 150 - 35), heading.getY(), 70, heading.getHeight());

    const int r = meterArea.getBottom() + 5;
    // Time labels are 30 wide and centred on their moment. The history gains one pixel every 200
    // ms, so 20 s lies 100 pixels left of the graph's right edge.
    time0.setBounds (labelX - 265, r, 30, 20);
    time20.setBounds ((int) (labelX - historyGraphOffset - 100 - 15), r, 30, 20);
    time40.setBounds ((int) (labelX - historyGraphOffset - 200 - 15), r, 30, 20);
    time60.setBounds (labelX - 565, r, 30, 20);

    peakTicks = VPeakMeterStrip::computeTicks (meterArea.getY(), meterArea.getHeight(), -VPeakMeterStrip::bottomDb, scaleSteps);
    loudnessTicks = VPeakMeterStrip::computeTicks (meterArea.getY(), meterArea.getHeight(),
                                                   loudnessTop - loudnessBottom, scaleSteps);

    const float pixelScale = VPeakMeterStrip::pixelScaleFor (*this);
    const int x0 = meterArea.getRight() + 1;
    peakScaleImage = VPeakMeterStrip::renderScale (juce::jmax (1, getWidth() - x0), juce::jmax (1, getHeight()),
                                                   pixelScale, peakTicks, labelWidth);
    loudnessScaleImage = renderLoudnessScale (pixelScale);
}

void VLoudnessMeterView::resetPeakReadout()
{
    const juce::ScopedLock sl (lock);
    maxPeakDb = maxPeakReset;
    strip.resetClipIndicators();
}

void VLoudnessMeterView::buttonClicked (juce::Button* button)
{
    if (strip.isClipButton (button))
        resetPeakReadout();
}

void VLoudnessMeterView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &peakTypeBox)
        return;
    // The highest peak so far belongs to the kind chosen before, so it is dropped along with the
    // clip indicators.
    resetPeakReadout();

    // A refresh from the parameter shows what it already holds: nothing to write back.
    const int id = peakTypeBox.getSelectedId();
    const auto* parameter = processor.getParameterAt (0);
    // An id of 0 means that nothing is selected and is not written.
    if (id > 0 && (parameter == nullptr || (int) parameter->getPlainValue() != id))
        processor.setParameterValue (0, (float) id, true);
}

void VLoudnessMeterView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &processor)
        return;
    rebuildChannels();
    strip.setDecayInterval (peakTimerMs);
    updateEnablement();
}

// Adapts strip and peak buffer to the processor's channel count. The buffer is sized from the
// strip's own count, since advance receives it. Layout follows because the column width depends on
// that count.
void VLoudnessMeterView::rebuildChannels()
{
    {
        const juce::ScopedLock sl (lock);
        strip.rebuild (processor.getTotalNumInputChannels());
        peaks.assign ((size_t) strip.getNumChannels(), 0.0f);
        maxPeakDb = maxPeakReset;
    }
    resized();
    repaint();
}
