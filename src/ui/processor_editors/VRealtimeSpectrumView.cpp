/*
 * Draws a live spectrum from the processor's published data. One timer fetches pitch estimates;
 * the faster one copies each channel's spectrum, smooths it in decibels into displayed and peak
 * arrays and asks for a repaint. Painting then interpolates those arrays into one curve per
 * channel or averages the channels into bars, above a grid image that is rendered ahead and
 * reused. Each timer tick first compares sample rate, channel count and FFT size with the
 * processor, because numChannels, numBins and the arrays must agree before they are indexed.
 */
#include "VRealtimeSpectrumView.h"

#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground, textColour = VPalette::text,
                       barColour = VPalette::accent,
                       barOutline = VPalette::spectrumBarOutline, markerColour = VPalette::spectrumMarker;
constexpr juce::uint32 firstColours[] = { VPalette::firstChannel, VPalette::secondChannel };
// Indexed by note number modulo 12, so C has to stay first.
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
// Strips around the drawing area that the grid image covers as well: the 630 x 250 area becomes a
// 670 x 290 image.
constexpr int gridMarginTop = 20, gridMarginBottom = 20, gridMarginRight = 40;
constexpr int readoutHeight = 20;
/** Amplitudes of −100 dB and below count as silence in the bars' average. */
constexpr double barFloorDb = -100.0, barSilence = 1.0e-15;
} // namespace

VRealtimeSpectrumView::VRealtimeSpectrumView (VSpectrum& p)
    : juce::AudioProcessorEditor (p), processor (p), graphTypeBox (p, 0), fftLengthBox (p, 1)
{
    // Seeded before createChannelArrays() below draws colours from it.
    random.setSeedRandomly();

    // Smoothing per 20 ms tick: rising bins follow within about 16 ms, falling ones decay with
    // 96 ms and peaks with 192 ms.
    const double rate = 1000.0 / smoothingTimerMs, base = pitchTimerMs * 0.001, decay = 0.6 * base;
    // With 50 ticks a second these come to about 0.81 for falling, 0.29 for rising and 0.90 for
    // peaks. Each is the share of the old value kept per tick, so a larger one moves more slowly.
    fallCoefficient = std::exp (-1.0 / (rate * decay));
    riseCoefficient = std::exp (-1.0 / (rate * 0.1 * base));
    peakCoefficient = std::exp (-1.0 / (rate * 2.0 * decay));
    // The y of 0 dB: 250 / 150 * 10 = 16.67, cut to 16. levelToY() adds it to every result.
    zeroOffset = (int) ((double) area.getHeight() / (topLevel - bottomLevel) * topLevel);

    const auto caption = [this] (VLabel& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colour (textColour));
        label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    };
    caption (graphTypeLabel, TRANS ("Graph Type"));
    caption (fftLengthLabel, "FFT " + TRANS ("Length"));
    caption (estimateLabel, TRANS ("Est. Freq.") + ": ");
    caption (cursorLabel, TRANS ("Cursor") + ": ");

    graphTypeBox.addItem (TRANS ("Line"), lineId);
    graphTypeBox.addItem (TRANS ("Bar"), barId);
    fftLengthBox.addItem ("1024", 1);
    fftLengthBox.addItem ("2048", 2);
    // The boxes show what the analyser remembers.
    for (auto* box : { &graphTypeBox, &fftLengthBox })
    {
        // Parameter 0 holds the graph type and parameter 1 the FFT length, both using the box ids
        // 1 and 2. A missing parameter or any value other than 2 selects the first item. The
        // listener is added after the selection, so opening the editor changes nothing in the
        // processor.
        const auto* parameter = processor.getParameterAt (box == &graphTypeBox ? 0 : 1);
        box->setSelectedId (parameter != nullptr && (int) parameter->getPlainValue() == 2 ? 2 : 1, juce::dontSendNotification);
        box->addListener (this);
        addAndMakeVisible (box);
    }

    {
        // Has to come before setSize(): that runs resized(), which draws the grid up to half of
        // sampleRate.
        numChannels = processor.getNumChannels();
        sampleRate = processor.getSpectrumSampleRate();
        createChannelArrays();
    }
    inner.setBounds (area);
    addAndMakeVisible (inner);
    setSize (viewWidth, viewHeight);

    // Started last, since the callbacks use the channel arrays and the smoothing coefficients.
    startTimer (pitchTimer, pitchTimerMs);
    startTimer (smoothingTimer, smoothingTimerMs);
}

VRealtimeSpectrumView::~VRealtimeSpectrumView()
{
    // The timer base class is destroyed after the members, so the timers end here while the
    // channel arrays still exist.
    stopTimer (pitchTimer);
    stopTimer (smoothingTimer);
    graphTypeBox.removeListener (this);
    fftLengthBox.removeListener (this);
}

juce::String VRealtimeSpectrumView::pitchText (double hz)
{
    // A negative estimate is the detector's "unreliable": shown as none, like no pitch at all.
    const double f = hz;
    if (! std::isfinite (f) || f <= 0.0)
        return {};
    // Note 69 is A4 at 440 Hz. For 450 Hz the distance is 0.39 semitones, which rounds to note 69;
    // the remaining 38.9 cents are cut towards zero, giving "450.00Hz (A4+38cents)".
    const int note = (int) std::round (12.0 * std::log2 (f / 440.0)) + 69;
    const int cents = (int) std::trunc (1200.0 * std::log2 (f / (440.0 * std::pow (2.0, (note - 69) / 12.0))));
    juce::String name;
    // Outside notes 0 to 127 the name stays empty and only frequency and cents are shown. The
    // range check also keeps the modulo from yielding a negative index.
    if (note >= 0 && note <= 127)
        name = juce::String (noteNames[note % 12]) + juce::String (note / 12 - 1);
    return juce::String::formatted ("%.2f", f) + "Hz (" + name + (cents >= 0 ? "+" : "") + juce::String (cents) + "cents)";
}

void VRealtimeSpectrumView::createChannelArrays()
{
    // Rebuilds everything that depends on the FFT size or channel count, and so discards the
    // smoothing history, the pitches and the cursor levels. Callers set numChannels first.
    fftSize = processor.getFftSize();
    numBins = (int) std::ceil (fftSize * 0.5);
    channels.resize ((size_t) juce::jmax (0, numChannels));
    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& channel = channels[c];
        // The arrays are fftSize long, but smoothing touches only the first numBins entries; the
        // rest of displayed and peak stay at silence.
        channel.current.assign ((size_t) fftSize, silence);
        channel.displayed.assign ((size_t) fftSize, silence);
        channel.peak.assign ((size_t) fftSize, silence);
        channel.pitch = 0.0;
        channel.cursorLevel = 0.0;
        // Further channels get random opaque colours.
        channel.colour = c < 2 ? juce::Colour (firstColours[c])
                               : juce::Colour ((juce::uint8) (random.nextInt() >> 24), (juce::uint8) (random.nextInt() >> 24),
                                               (juce::uint8) (random.nextInt() >> 24));
    }
}

void VRealtimeSpectrumView::followProcessor()
{
    // The sample rate sets the right end of the frequency axis, so a change makes the prepared
    // grid image stale. The channel arrays do not depend on it and are kept.
    const double rate = processor.getSpectrumSampleRate();
    if (rate != sampleRate)
    {
        sampleRate = rate;
        drawGridImage();
        repaint();
    }
    // Rebuilding here, before the timer loops run, is what lets them index channels by anything
    // below numChannels.
    const int count = processor.getNumChannels();
    if (count != numChannels || processor.getFftSize() != fftSize)
    {
        numChannels = count;
        createChannelArrays();
    }
}

void VRealtimeSpectrumView::timerCallback (int timerId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    followProcessor();
    if (timerId == pitchTimer)
    {
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c].pitch = processor.getPitch (c);
        repaint();
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];
        // A failed or too short copy is replaced by silence, so the loop below can read numBins
        // entries and the curve sinks smoothly instead of freezing.
        if (! processor.copySpectrum (c, channel.current) || (int) channel.current.size() < numBins)
            channel.current.assign ((size_t) fftSize, silence);
        for (int k = 0; k < numBins; ++k)
        {
            // One-pole smoothing on the decibel values. A bin shown at -60 dB whose input drops to
            // -100 dB moves to about -67.5 dB in one tick; one shown at -100 dB whose input jumps
            // to -60 dB reaches about -71.5 dB.
            const double now = channel.current[(size_t) k];
            auto& shown = channel.displayed[(size_t) k];
            const double a = shown > now ? fallCoefficient : riseCoefficient;
            shown = (1.0 - a) * now + a * shown;
            auto& peak = channel.peak[(size_t) k];
            // A peak above the input decays towards it; otherwise it takes the level just
            // smoothed, not the raw input, so markers rise together with the bars.
            peak = peak > now ? (1.0 - peakCoefficient) * now + peakCoefficient * peak : shown;
        }
    }
    repaint();
}

void VRealtimeSpectrumView::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &fftLengthBox)
    {
        // The analyser takes its FFT size from the parameter; the displayed spectra start afresh.
        const int id = fftLengthBox.getSelectedId();
        // When the box is only following its parameter, writing the parameter again would be
        // redundant, so the size goes straight to the analyser. A choice made by the user goes
        // through the parameter instead.
        if (fftLengthBox.isUpdatingFromParameter())
            processor.setFftSize (VSpectrum::fftSizeForParameter ((float) id));
        else
            processor.setParameterValue (1, (float) id, true);
        numChannels = processor.getNumChannels();
        createChannelArrays();
        repaint();
    }
    else if (box == &graphTypeBox)
    {
        // The type needs no copy of its own: paintSpectrum() reads the box, so a repaint is
        // enough.
        if (! graphTypeBox.isUpdatingFromParameter())
            processor.setParameterValue (0, (float) graphTypeBox.getSelectedId(), true);
        repaint();
    }
}

double VRealtimeSpectrumView::nyquist() const
{
    return sampleRate / 2.0;
}

// Converts a frequency to a fractional bin, with Nyquist landing on numBins. At 44100 Hz and 512
// bins, 1000 Hz gives 1000 * 1024 / 44100 = 23.22.
double VRealtimeSpectrumView::binPosition (double frequency) const
{
    return frequency * 2.0 * numBins / sampleRate;
}

double VRealtimeSpectrumView::valueAt (const std::vector<double>& values, double bin)
{
    // Interpolates linearly in decibels between the two neighbouring bins. A position outside the
    // array counts as silence, so callers need no range check of their own.
    const int below = (int) std::floor (bin), above = (int) std::ceil (bin);
    if (below < 0 || above >= (int) values.size())
        return silence;
    const double a = values[(size_t) below], b = values[(size_t) above];
    if (below == above)
        return b;
    return a + (b - a) * (bin - below);
}

int VRealtimeSpectrumView::levelToY (double level) const noexcept
{
    const double h = area.getHeight();
    // bottomLevel cancels out, leaving -level * 250 / 150 cut towards zero, plus zeroOffset. So 10
    // dB gives -16 + 16 = 0, and -140 dB gives 233 + 16 = 249. Nothing is clamped: silence at -300
    // dB gives 516, far below the area.
    return (int) (level / bottomLevel * h * (-bottomLevel) / (topLevel - bottomLevel)) + zeroOffset;
}

double VRealtimeSpectrumView::barLevel (double bin, bool peaks) const
{
    // Needs at least one channel and a bin from 0 to numBins - 1; getBarLevels() ensures both.
    // Each neighbouring bin is averaged over the channels first, and the two averages are then
    // interpolated in decibels.
    const auto levelAtBin = [&] (int k)
    {
        double sum = 0.0;
        for (const auto& channel : channels)
        {
            const double db = (peaks ? channel.peak : channel.displayed)[(size_t) k];
            // Decibels become amplitudes before averaging: one channel at 0 dB and one silent
            // average to 0.5, about -6 dB, where a mean of the decibel values would be far lower.
            sum += db <= barFloorDb ? 0.0 : std::pow (10.0, db / 20.0);
        }
        const double average = channels.empty() ? 0.0 : sum / (double) channels.size();
        // The logarithm of a zero average would be minus infinity, so silent bins use the first
        // channel's displayed level.
        return average < barSilence ? channels.front().displayed[(size_t) k] : 20.0 * std::log10 (average);
    };
    const int below = (int) std::floor (bin), above = (int) std::ceil (bin);
    const double a = levelAtBin (below), b = levelAtBin (above);
    return below == above ? b : a + (b - a) * (bin - below);
}

std::vector<double> VRealtimeSpectrumView::getBarLevels (bool peaks) const
{
    std::vector<double> levels;
    if (channels.empty())
        return levels;
    // 63 bars for the 630-pixel area, each sampled at its left edge.
    const int n = area.getWidth() / barWidth;
    const double low = std::log10 (20.0), high = std::log10 (nyquist());
    for (int j = 0; j < n; ++j)
    {
        // Equal steps in the logarithm of the frequency: at 44100 Hz bar 0 stands at 20 Hz and bar
        // 62 near 19.7 kHz.
        const double b = binPosition (std::pow (10.0, low + j * (high - low) / n));
        // Beyond the last bin, rounding up in barLevel() would leave the range that is being
        // smoothed. Frequencies only grow from here, so the loop can end.
        if (b > numBins - 1)
            break;
        levels.push_back (barLevel (b, peaks));
    }
    return levels;
}

std::vector<int> VRealtimeSpectrumView::getBarTops() const
{
    std::vector<int> tops;
    for (const double level : getBarLevels (false))
    {
        const int top = levelToY (level);
        // Nothing at or below the bottom of the scale: this bar and those to its right stay empty.
        if (level <= bottomLevel || top >= area.getHeight())
            break;
        tops.push_back (top);
    }
    return tops;
}

void VRealtimeSpectrumView::paintSpectrum (juce::Graphics& g)
{
    if (channels.empty())
        return;
    const float w = (float) area.getWidth(), maxFrequency = (float) nyquist();
    const int h = area.getHeight();

    if (graphTypeBox.getSelectedId() == barId)
    {
        // tops may be shorter than peaks but never longer, as both come from the same bar
        // positions and tops can stop early. Looping over tops therefore keeps peaks[j] in range.
        const auto tops = getBarTops();
        const auto peaks = getBarLevels (true);
        for (size_t j = 0; j < tops.size(); ++j)
        {
            const juce::Rectangle<int> bar ((int) j * barWidth, tops[j], barWidth, h - tops[j]);
            g.setColour (juce::Colour (barColour));
            g.fillRect (bar);
            g.setColour (juce::Colour (barOutline));
            g.drawRect (bar, 1);
            g.setColour (juce::Colour (markerColour));
            g.fillRect ((int) j * barWidth, levelToY (peaks[j]) - markerHeight, barWidth, markerHeight);
        }
        return;
    }

    for (const auto& channel : channels)
    {
        juce::Path path;
        path.startNewSubPath (0.0f, (float) levelToY (valueAt (channel.displayed, binPosition (20.0))));
        for (int x = 1; x < area.getWidth(); ++x)
        {
            // One point per pixel column, so the curve has the same detail at any FFT size. Column
            // 0 was placed at 20 Hz above.
            const double b = binPosition (positionToFrequency (x, w, maxFrequency));
            if (b > numBins - 1)
                break;
            path.lineTo ((float) x, (float) levelToY (valueAt (channel.displayed, b)));
        }
        g.setColour (channel.colour);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}

void VRealtimeSpectrumView::cursorMoved (int x, int y)
{
    // Coordinates are relative to the drawing area, whose left edge is 20 Hz.
    if (! inner.getLocalBounds().contains (x, y))
        return;
    cursorX = x;
    cursorY = y;
    cursorFrequency = positionToFrequency (x, (float) area.getWidth(), (float) nyquist());
    // Levels are sampled on mouse movement alone. While the mouse rests, the readout keeps these
    // values even though the curves go on moving.
    for (auto& channel : channels)
        channel.cursorLevel = valueAt (channel.displayed, binPosition (cursorFrequency));
    cursorValid = true;
    inner.repaint();
    // Only the strip with the cursor readout has to be painted again in the outer view.
    repaint (0, cursorLabel.getY(), getWidth(), cursorLabel.getHeight() + 2);
}

juce::StringArray VRealtimeSpectrumView::getReadoutTexts() const
{
    juce::StringArray texts;
    if (numChannels <= 0)
        return texts;
    // Mirrors the branches of paint(), so a change to the readout there belongs here too. Channels
    // after the second have curves but no readout.
    if (numChannels == 1)
        texts.addArray ({ TRANS ("Mono"), pitchText (channels[0].pitch) });
    else
        texts.addArray ({ "L", "R", pitchText (channels[0].pitch), pitchText (channels[1].pitch) });
    if (cursorValid)
    {
        for (int c = 0; c < juce::jmin (2, numChannels); ++c)
            texts.add (juce::String::formatted ("%.2f", channels[(size_t) c].cursorLevel) + "dB");
        texts.add (juce::String::formatted ("%.2f", (double) cursorFrequency) + "Hz");
    }
    return texts;
}

void VRealtimeSpectrumView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // The target has the image's logical size, 670 x 290, and starts 20 pixels above the area, so
    // grid lines and curves share the same coordinates.
    if (gridImage.isValid())
        g.drawImage (gridImage, juce::Rectangle<float> ((float) area.getX(), (float) (area.getY() - gridMarginTop),
                                                        (float) (area.getWidth() + gridMarginRight),
                                                        (float) (gridMarginTop + area.getHeight() + gridMarginBottom)));
    if (numChannels <= 0)
        return;

    g.setColour (juce::Colour (textColour));
    g.setFont (estimateLabel.getFont());
    // Readout columns hang off the right edge of the "Est. Freq." label and rows off the two
    // labels, so moving the controls in resized() moves the texts along.
    const int e = estimateLabel.getRight(), ey = estimateLabel.getY(), cy = cursorLabel.getY();
    const auto text = [&g] (const juce::String& s, int x, int y, int width)
    {
        g.drawText (s, x, y, width, readoutHeight, juce::Justification::centred, false);
    };
    if (numChannels == 1)
    {
        text (TRANS ("Mono"), e + 5, ey - 20, 150);
        text (pitchText (channels[0].pitch), e + 5, ey + 1, 150);
    }
    else
    {
        text ("L", e + 5, ey - 20, 150);
        text ("R", e + 170, ey - 20, 150);
        text (pitchText (channels[0].pitch), e + 5, ey + 1, 150);
        text (pitchText (channels[1].pitch), e + 175, ey + 1, 150);
    }
    if (! cursorValid)
        return;
    const auto level = [this] (int c) { return juce::String::formatted ("%.2f", channels[(size_t) c].cursorLevel) + "dB"; };
    const auto frequency = juce::String::formatted ("%.2f", (double) cursorFrequency) + "Hz";
    text (level (0), e + 5, cy + 1, 150);
    if (numChannels == 1)
        text (frequency, e + 175, cy + 1, 100);
    else
    {
        text (level (1), e + 175, cy + 1, 150);
        text (frequency, e + 325, cy + 1, 100);
    }
}

void VRealtimeSpectrumView::resized()
{
    // Positions chain from this box: it sits at y 315, the FFT box 10 pixels below its bottom at
    // 347, and the labels follow their boxes.
    graphTypeBox.setBounds (90, area.getY() + area.getHeight() + 45, 70, 22);
    graphTypeLabel.setBounds (graphTypeBox.getX() - 75, graphTypeBox.getY(), 70, 22);
    fftLengthBox.setBounds (90, graphTypeBox.getBottom() + 10, 70, 22);
    fftLengthLabel.setBounds (fftLengthBox.getX() - 75, fftLengthBox.getY(), 70, 22);
    estimateLabel.setBounds (graphTypeBox.getRight() + 20, graphTypeBox.getY() + 1, 60, 20);
    cursorLabel.setBounds (fftLengthBox.getRight() + 20, fftLengthBox.getY() + 1, 60, 20);
    // Also reached from parentHierarchyChanged(), where the size is the same but the pixel density
    // may differ.
    drawGridImage();
}

void VRealtimeSpectrumView::drawGridImage()
{
    // Rendered at the display's pixel density, drawn at the view's size.
    const float scale = juce::jmax (1.0f, getDisplayScale (*this));
    // At density 2 the image has 1340 x 580 pixels, while the transform lets the drawing below go
    // on in view units.
    const int w = area.getWidth() + gridMarginRight, h = gridMarginTop + area.getHeight() + gridMarginBottom;
    gridImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (gridImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::Array<int> levels;
    // A line every 10 dB from 10 down to -140, 16 in all.
    for (int level = (int) topLevel; level >= (int) bottomLevel; level -= 10)
        levels.add (level);
    drawFrequencyGrid (g, juce::Rectangle<float> (0.0f, (float) gridMarginTop, (float) area.getWidth(), (float) area.getHeight()),
                       levels, (float) nyquist());
}
