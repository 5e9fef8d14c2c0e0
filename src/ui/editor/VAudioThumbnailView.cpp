/*
 * Draws the waveform of the visible range and lets the user preview and apply a gain with a small
 * slider. updatePeakBuffer reduces the file to one entry per image column, and refreshDisplay
 * renders two images from it: the plain view, and an overlay with the selected band in its own
 * colours. paint lays the overlay on the plain view, so a changed selection needs just the overlay
 * redrawn. Image coordinates are view pixels times the display scale. At the closest zoom child
 * components stand on the samples. A slider drag scales a copy of the peaks until its end applies
 * the processor to the track.
 */
#include "ui/editor/VAudioThumbnailView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "document/settings/VLogger.h"
#include "processors/core/QMParameter.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VProcessorIds.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VTimeRulerView.h"
#include "ui/lookandfeel/VAmpSliderNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

namespace
{
/** Ten frames or fewer are visible (within rounding: a view of exactly ten frames counts). */
bool isHandleZoom (double samplesPerColumn, double columns)
{
    // The product is the number of visible frames: 0.01 frames per column over 1000 columns is 10.
    return samplesPerColumn * columns <= VAudioThumbnailView::handleFrameCount + 1.0e-9;
}

/** 10^(dB / 20), and silence at -100 dB and below. */
double decibelsToGain (double decibels)
{
    // For example 6 dB gives about 1.995 and -6 dB about 0.501.
    return decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0;
}
} // namespace

VAudioThumbnailView::VAudioThumbnailView (VRangeUpdateManager& manager)
    : VTimeBasedFeatureView (manager), quickAmpSlider (this)
{
    setName ("VAudioThumbnailView");
    auto marker = std::make_unique<juce::DrawableRectangle>();
    marker->setFill (juce::Colour (playHeadColour));
    marker->setStrokeFill (juce::Colour (playHeadColour));
    marker->setStrokeThickness (0.0f);
    marker->setCornerSize ({});
    marker->setInterceptsMouseClicks (false, false);
    // The raw pointer is taken before ownership moves on in the next line. Later code uses it to
    // place the marker.
    playHead = marker.get();
    setPlayHeadMarker (std::move (marker));

    quickAmpSlider.setName (TRANS ("Amp") + ":");
    quickAmpSlider.setShowsNameLabel();
    quickAmpSlider.setRange (quickAmpMinimumDb, quickAmpMaximumDb, 0.01);
    quickAmpSlider.setTextValueSuffix (" dB");
    quickAmpSlider.setValue (0.0, juce::dontSendNotification);
    quickAmpSlider.setLookAndFeel (VAmpSliderNumberSliderLookAndFeel::getInstance());
    // A dark backing keeps the white "Amp:" and its unit readable over the light selection.
    quickAmpSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (VPalette::quickAmpBackground));
    quickAmpSlider.setColour (juce::Label::textColourId, juce::Colour (sliderTextColour));
    quickAmpSlider.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    // Added hidden; audioFileChanged shows it once there is a file.
    addChildComponent (quickAmpSlider);

    // Both entries can share one empty image, because renderImage replaces an entry and does not
    // draw into it.
    images[0] = images[1] = juce::Image (juce::Image::ARGB, 1, 1, true);
    // The view listens to its own broadcasts and answers them with a repaint.
    addChangeListener (this);
}

VAudioThumbnailView::~VAudioThumbnailView()
{
    removeChangeListener (this);
    removeSampleHandles();
    {
        unscaledPeakBuffer.reset();
        peakBuffer.reset();
    }
    // A view destroyed in the middle of a slider drag still has its processor on the main track,
    // so it is taken off here.
    if (quickAmpProcessor != nullptr)
        if (auto* track = context.engine.getMainTrack())
                track->removeProcessor (quickAmpProcessor.get());
    quickAmpSlider.setLookAndFeel (nullptr);
}

//==============================================================================
int VAudioThumbnailView::getNumDisplayChannels() const
{
    // Without a buffer the view is laid out for two channels.
    return peakBuffer != nullptr ? peakBuffer->getNumChannels() : 2;
}

double VAudioThumbnailView::getVerticalZoom() const
{
    return verticalZoom;
}

void VAudioThumbnailView::releasePeakBuffer()
{
    // While recording the buffer is updated column by column, never rebuilt.
    if (! isEngineRecording())
        peakBuffer.reset();
}

void VAudioThumbnailView::setAmplitudeRuler (VAudioThumbnailRuler* ruler)
{
    // Storing the pointer does not subscribe the view. The ruler's zoom arrives through
    // changeListenerCallback, so the view must also be registered as its listener.
    amplitudeRuler = ruler;
}

juce::Array<int> VAudioThumbnailView::getAmplitudeGridTicks() const
{
    return amplitudeRuler != nullptr ? amplitudeRuler->getMajorTicks() : juce::Array<int>();
}

juce::Rectangle<int> VAudioThumbnailView::getPlayHeadBounds() const
{
    return playHead != nullptr ? playHead->getBounds() : juce::Rectangle<int>();
}

bool VAudioThumbnailView::isPlayHeadShown() const
{
    return playHead != nullptr && playHead->isVisible();
}

//==============================================================================
void VAudioThumbnailView::setVerticalZoom (double zoom)
{
    if (! isFileReady())
        return;
    // The zoom is applied while drawing, so the peak buffer stays as it is and just the images and
    // sample handles are made again.
    verticalZoom = zoom;
    refreshDisplay();
}

void VAudioThumbnailView::audioFileChanged()
{
    quickAmpSlider.setVisible (audioFile != nullptr);
    updatePeakBuffer (false);
}

void VAudioThumbnailView::visibleRangeChanged (juce::int64, juce::int64)
{
    // The range can be reported again unchanged; passing true keeps a buffer that already covers
    // it.
    updatePeakBuffer (true);
}

void VAudioThumbnailView::audioDataChanged()
{
    {
        // The copy shows the data before the change; a later preview must start from the new data.
        unscaledPeakBuffer.reset();
    }
    // The range is the same but the peaks are out of date, so the buffer must not be kept.
    updatePeakBuffer (false);
}

void VAudioThumbnailView::selectionChanged()
{
    // Image 0 does not depend on the selection and is left alone.
    renderImage (1);
    repaint();
}

void VAudioThumbnailView::placePlayHead (float x)
{
    // Callers must have checked playHead for null. The comparison with the current shape avoids
    // needless updates of the marker.
    juce::Parallelogram<float> bar ({ x, 0.0f }, { x + 1.0f, 0.0f }, { x, (float) getHeight() });
    if (playHead->getRectangle() != bar)
        playHead->setRectangle (bar);
}

void VAudioThumbnailView::setPlayHeadPosition (float x)
{
    if (playHead == nullptr)
        return;
    const float width = (float) getWidth();
    // A position exactly at the right end is moved into the last column, where it can still be
    // seen. With a width of 800, 800 becomes 799, while 801 hides the marker.
    if (x == width)
        x = width - 1.0f;
    else if (x < 0.0f || x > width)
    {
        playHead->setVisible (false);
        return;
    }
    if (! playHead->isVisible())
        playHead->setVisible (true);
    placePlayHead (x);
}

void VAudioThumbnailView::ticksChanged()
{
    // The grid is drawn into both images, so new ticks outdate both.
    renderImage (0);
    renderImage (1);
    repaint();
}

void VAudioThumbnailView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == this)
        repaint();
    else if (amplitudeRuler != nullptr && source == amplitudeRuler)
    {
        // The ruler's end is the amplitude at a lane's edge, and the zoom is its inverse: an end
        // of 0.5 draws the waveform twice as high. The test below keeps a zero end from being
        // divided by.
        const double end = amplitudeRuler->getZoomRange().getEnd();
        if (end > 0.0)
            setVerticalZoom (1.0 / end);
    }
}

void VAudioThumbnailView::resized()
{
    quickAmpSlider.setBounds (getWidth() - quickAmpWidth, quickAmpTop, quickAmpWidth, quickAmpHeight);
    // The number of columns follows from the width, so the buffer has to be built again even
    // though the range is the same.
    updatePeakBuffer (false);
}

void VAudioThumbnailView::mouseDown (const juce::MouseEvent& e)
{
    // The base class handles the press first, then the edit menu opens at the mouse position
    // without blocking.
    VTimeBasedFeatureView::mouseDown (e);
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        context.commands.addEditItems (menu);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 }));
    }
}

//==============================================================================
void VAudioThumbnailView::updatePeakBuffer (bool keepIfRangeUnchanged)
{
    // With no file the handles go too, since they stand for samples of the previous one. The
    // images are kept, but paint stops before drawing them.
    if (audioFile == nullptr)
    {
        releasePeakBuffer();
        removeSampleHandles();
        repaint();
        return;
    }
    // The fractions are compared exactly, so the smallest change of range leads to a new buffer.
    if (keepIfRangeUnchanged && peakBuffer != nullptr && peakBuffer->getStartFraction() == visibleRange.getStart()
        && peakBuffer->getEndFraction() == visibleRange.getEnd())
        return;

    releasePeakBuffer();
    if (audioFile->getNumPeaks() > 0)
    {
        const bool recording = isEngineRecording();
        const auto displayLength = recording ? rangeUpdateManager.getRecordingLength() : audioFile->getLength();
        auto range = visibleRange;
        // While recording, the fractions are taken from the visible frames and the recorded
        // length: frames 0 to 48000 of 96000 give 0..0.5. A length of 0 keeps visibleRange and
        // avoids the division.
        if (recording && displayLength > 0)
            range = { (double) visibleSampleRange.getStart() / (double) displayLength,
                      (double) visibleSampleRange.getEnd() / (double) displayLength };
        // Columns are image pixels, not view pixels: a width of 800 at a scale of 2 gives 1600.
        const int columns = (int) ((float) getWidth() * getDisplayScale (*this));
        // While recording, the previous buffer is handed over to be updated; otherwise a new one
        // is created from the file.
        if (recording)
            peakBuffer = VUiPeakBuffer::update (columns, range.getStart(), range.getEnd(), *audioFile, displayLength,
                                                std::move (peakBuffer));
        else
            peakBuffer = VUiPeakBuffer::create (columns, range.getStart(), range.getEnd(), *audioFile, displayLength);
    }
    // This also runs for a file without peaks, so the grid is still drawn and old handles
    // disappear.
    refreshDisplay();
}

void VAudioThumbnailView::refreshDisplay()
{
    renderImage (0);
    renderImage (1);
    repaint();
    // Handles are built from the buffer and the zoom, so they follow each refresh. While recording
    // there are none.
    if (! isEngineRecording() && audioFile != nullptr && audioFile->getNumPeaks() > 0)
        rebuildSampleHandles();
    else
        removeSampleHandles();
}

//==============================================================================
void VAudioThumbnailView::renderImage (int index)
{
    // Renders one of the two images: index 0 is the opaque view, any other index the transparent
    // selection overlay. Without a file or a size the old image stays in place.
    const float scale = getDisplayScale (*this);
    const int w = getWidth(), h = getHeight();
    if (audioFile == nullptr || w <= 0 || h <= 0)
        return;
    ++rendersRun;
    const int iw = juce::jmax (1, (int) ((float) w * scale));
    const int ih = juce::jmax (1, (int) ((float) h * scale));
    juce::Image image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics g (image);

    if (index == 0)
    {
        if (! visibleRange.isEmpty())
        {
            g.fillAll (juce::Colour (backgroundColour));
            drawGridAndWaveform (g, 0.0f, (float) w, scale, false);
        }
        images[0] = image;
        return;
    }

    const auto sel = selection;
    const auto vis = visibleRange;
    // A selection that merely touches the visible range at one end counts as outside it.
    if (! sel.isEmpty() && ! vis.isEmpty() && sel.getEnd() > vis.getStart() && sel.getStart() < vis.getEnd())
    {
        // Maps a file fraction to a view fraction and cuts it to the view. With 0.25..0.75 visible
        // in 800 pixels, a selection of 0.5..1.0 covers pixels 400 to 800.
        const auto toView = [&vis] (double f) { return juce::jlimit (0.0, 1.0, (f - vis.getStart()) / vis.getLength()); };
        double x0 = (double) w * toView (sel.getStart());
        double x1 = juce::jlimit (x0, (double) w, (double) w * toView (sel.getEnd()));
        x0 = std::floor (x0);
        x1 = std::floor (x1);
        bool draw = true;
        if (isZoomedToSamples())
        {
            draw = peakBuffer != nullptr && peakBuffer->getSamplesPerColumn() > 0.0;
            if (draw)
            {
                // The band's edges stand on the frames the selection ends at.
                const double length = (double) getFileLength();
                // Converts frames to view pixels. At a scale of 2 and 0.05 frames per column a
                // view pixel holds 0.1 frames, so frame 12 lies at pixel 20 when the view starts
                // at frame 10.
                const double framesPerPixel = (double) scale * peakBuffer->getSamplesPerColumn();
                x0 = sel.getStart() <= vis.getStart()
                         ? 0.0
                         : (std::floor (length * sel.getStart()) - length * vis.getStart()) / framesPerPixel;
                x1 = sel.getEnd() >= vis.getEnd()
                         ? (double) w
                         : (std::floor (length * sel.getEnd()) - length * vis.getStart()) / framesPerPixel;
                x0 = juce::jmax (0.0, x0);
                x1 = juce::jmin ((double) w, x1);
            }
        }
        // The band is filled first, then the grid and waveform are drawn over it again in their
        // selected colours, limited to the band.
        if (draw && x1 > x0)
        {
            g.setColour (getSelectionColour());
            g.fillRect (juce::Rectangle<float> ((float) x0 * scale, 0.0f, (float) (x1 - x0) * scale, (float) ih));
            drawGridAndWaveform (g, (float) x0, (float) x1, scale, true);
        }
    }
    // The image is stored even when nothing was drawn, which is how a removed selection disappears
    // from the view.
    images[1] = image;
    updateSliderColour();
}

void VAudioThumbnailView::updateSliderColour()
{
    const auto vis = visibleRange;
    const double w = (double) getWidth();
    const double s0 = vis.getLength() > 0.0 ? (selection.getStart() - vis.getStart()) / vis.getLength() : 0.0;
    const double s1 = vis.getLength() > 0.0 ? (selection.getEnd() - vis.getStart()) / vis.getLength() : 0.0;
    // One point at 40 % of the slider's width decides for the whole text. If it lies within the
    // selected band, the text takes the colour meant for that background.
    const double point = quickAmpSlider.getX() + quickAmpSlider.getWidth() * 0.4;
    const bool over = ! selection.isEmpty() && point >= w * s0 && point <= w * s1;
    const auto colour = juce::Colour (over ? sliderOverSelectionColour : sliderTextColour);
    // Setting the colour just when it differs spares a repaint of the slider on renders that do
    // not change it.
    if (quickAmpSlider.findColour (juce::Label::textColourId) != colour)
    {
        quickAmpSlider.setColour (juce::Label::textColourId, colour);
        quickAmpSlider.repaint();
    }
}

void VAudioThumbnailView::drawGridAndWaveform (juce::Graphics& g, float x0, float x1, float scale, bool selected)
{
    const float ih = (float) getHeight() * scale;
    g.setColour (selected ? juce::Colour (selectedGridColour).withAlpha (selectedGridAlpha)
                          : juce::Colour (gridColour).withAlpha (gridAlpha));
    // x0 and x1 are view pixels and tell which ticks belong to the band; the lines themselves are
    // one image pixel thick at any scale.
    if (tickSource != nullptr)
        for (const int x : tickSource->getTickPositions())
            if ((float) x >= x0 && (float) x < juce::jmax (x0, x1))
                g.fillRect (juce::Rectangle<float> ((float) x * scale, 0.0f, 1.0f, ih));
    for (const int y : getAmplitudeGridTicks())
        g.fillRect (juce::Rectangle<float> (x0 * scale, (float) y * scale, (x1 - x0) * scale, 1.0f));
    // The waveform comes last so that it covers the grid lines.
    drawWaveform (g, x0, x1, scale, selected);
}

void VAudioThumbnailView::drawWaveform (juce::Graphics& g, float x0, float x1, float scale, bool selected)
{
    if (peakBuffer == nullptr || peakBuffer->getSamplesPerColumn() <= 0.0)
        return;
    const auto& buffer = *peakBuffer;
    const int numChannels = buffer.getNumChannels();
    const int numColumns = buffer.getNumColumns();
    const int c0 = (int) (x0 * scale), c1 = (int) (x1 * scale);
    const auto waveColour = juce::Colour (selected ? selectedWaveformColour : waveformColour);
    const double spc = buffer.getSamplesPerColumn();
    // An amplitude of 1 reaches half the lane height at zoom 1. In a lane from 0 to 100 at zoom 2,
    // half is 100, so an amplitude of 0.5 already lies at y 0, the top.
    const double halfZoom = verticalZoom * 0.5;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto lane = getChannelLane (channel, numChannels);
        const float top = (float) lane.getStart(), bottom = (float) lane.getEnd();
        const float centre = (top + bottom) / 2.0f;
        const float half = (bottom - top) * (float) halfZoom;
        const auto yOf = [centre, half] (float a) { return centre - a * half; };

        g.setColour (juce::Colour (centreLineColour));
        g.fillRect (juce::Rectangle<float> (x0 * scale, centre * scale, (x1 - x0) * scale, scale));
        if (c1 <= c0)
            return;   // only the first lane's centre line
        if (numColumns <= 0)
            continue;
        const auto& columns = buffer.getColumns (channel);

        if (spc >= 1.0)
        {
            g.setColour (waveColour);
            for (int k = c0; k < c1; ++k)
            {
                // Image columns beyond the end of the buffer repeat its last entry, so the index
                // stays valid if the widths differ.
                const auto& entry = columns[(size_t) juce::jmin (k, numColumns - 1)];
                float yTop = yOf (entry.maximum), yBottom = yOf (entry.minimum);
                // Entries marked clipped, and those wholly above or below the lane, draw nothing.
                // The rest is cut to the lane so that a high zoom does not spill into the next
                // channel.
                if (yBottom < top || yTop > bottom || entry.clipped)
                    continue;
                yTop = juce::jlimit (top, bottom, yTop);
                yBottom = juce::jlimit (top, bottom, yBottom);
                // A span under one view pixel still gets a visible mark: the scale's thickness if
                // it has some height, or a single image pixel on a whole row if it has none.
                if (yBottom - yTop >= 1.0f)
                    g.fillRect (juce::Rectangle<float> ((float) k, yTop * scale, 1.0f, (yBottom - yTop) * scale));
                else if (yBottom == yTop)
                    g.fillRect (juce::Rectangle<float> ((float) k, std::floor (yTop * scale), 1.0f, 1.0f));
                else
                    g.fillRect (juce::Rectangle<float> ((float) k, yTop * scale, 1.0f, scale));
            }
            continue;
        }

        // Below one frame per column: the interpolated line, then dots on the real samples.
        const double p = 1.0 / spc;
        const double wide = (double) getWidth() * scale;
        // q grows from 0 at one frame per column to 1 when five frames fill the view, and the line
        // fades as the dots grow. With 1000 columns and 20 visible frames, p is 50 and q about
        // 0.25, so dots are about 5 view pixels wide and the line has an alpha of 0.93. The test
        // avoids dividing by zero at a width of 5.
        const double q = wide / 5.0 - 1.0 != 0.0 ? (p - 1.0) / (wide / 5.0 - 1.0) : 0.0;
        const bool fewFrames = isHandleZoom (spc, wide);
        const float dot = fewFrames ? 11.0f : (float) (3.0 + 8.0 * q);
        g.setColour (waveColour.withAlpha ((float) juce::jlimit (0.0, 1.0, 1.0 - 0.3 * q)));
        const auto inLane = [top, bottom] (float y) { return y >= top && y < bottom; };
        // A segment reads column k + 1 as well, so the loop stops one column before both the
        // band's end and the buffer's end.
        for (int k = c0; k <= c1 - 2 && k + 1 < numColumns; ++k)
        {
            const auto& a = columns[(size_t) k];
            const auto& b = columns[(size_t) k + 1];
            if (a.clipped)
                continue;
            float ya = yOf (a.maximum), yb = yOf (b.maximum);
            // Without a usable right neighbour there is no segment, just a mark at the column's
            // own value.
            if (b.clipped)
            {
                g.fillRect (juce::Rectangle<float> ((float) k, ya * scale, 1.0f, scale));
                continue;
            }
            if (! inLane (ya) && ! inLane (yb))
                continue;
            ya = juce::jlimit (top, bottom, ya);
            yb = juce::jlimit (top, bottom, yb);
            // The segment from column k to k + 1 covers this column's span, 2 pixels thick: one
            // rectangle per column instead of a stroked path, which is several times as costly.
            const float y0 = juce::jmin (ya, yb) * scale - 1.0f;
            const float y1 = juce::jmax (ya, yb) * scale + 1.0f;
            g.fillRect (juce::Rectangle<float> ((float) k, y0, 1.0f, y1 - y0));
        }
        // At handle zoom the child components from rebuildSampleHandles stand on the samples in
        // place of these dots.
        if (! fewFrames)
        {
            g.setColour (waveColour);
            for (const auto& point : buffer.getSamplePoints (channel))
            {
                if (point.clipped || point.position < (float) c0 || point.position >= (float) c1)
                    continue;
                const float y = yOf (point.maximum);
                // A sample above the lane gets its dot at the top edge, one at or below the bottom
                // gets none. rebuildSampleHandles follows the same rule, so the two stay in step
                // when the zoom switches between them.
                if (y >= bottom)
                    continue;
                const float d = dot * scale;
                g.fillEllipse (point.position - d / 2.0f, juce::jmax (y, top) * scale - d / 2.0f, d, d);
            }
        }
    }
}

void VAudioThumbnailView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (audioFile == nullptr)
        return;
    const float factor = juce::Desktop::getInstance().getGlobalScaleFactor();
    // At a factor of 1 or 2 the images are fitted to the view's bounds. At other factors the
    // transform below cancels the global scale, so that image pixels are drawn at their own size
    // and are not stretched a second time.
    if (factor == 1.0f || factor == 2.0f)
    {
        for (const auto& image : images)
            g.drawImage (image, getLocalBounds().toFloat());
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / factor));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        for (const auto& image : images)
            g.drawImageAt (image, 0, 0);
    }
    const int channels = getNumDisplayChannels();
    g.setColour (getSeparatorColour());
    for (int i = 1; i < channels; ++i)
    {
        // The lane height is a whole number of pixels: two channels in a height of 101 are
        // separated at y 50.
        const float y = (float) (i * (getHeight() / channels));
        g.drawLine (0.0f, y, (float) getWidth(), y, 0.5f);
    }
}

//==============================================================================
void VAudioThumbnailView::removeSampleHandles()
{
    // The handles are taken out of the view before the array lets go of them.
    for (auto* handle : sampleHandles)
        removeChildComponent (handle);
    sampleHandles.clear();
}

void VAudioThumbnailView::rebuildSampleHandles()
{
    removeSampleHandles();
    if (peakBuffer == nullptr)
        return;
    const double spc = peakBuffer->getSamplesPerColumn();
    const float scale = getDisplayScale (*this);
    const double wide = (double) getWidth() * scale;
    // Handles exist just for ten visible frames or fewer, and below one frame per column, where
    // the buffer's sample points are drawn too.
    if (spc <= 0.0 || spc >= 1.0 || ! isHandleZoom (spc, wide))
        return;
    if (peakBuffer->getNumColumns() == 0)
        return;
    const int numChannels = peakBuffer->getNumChannels();
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto lane = getChannelLane (channel, numChannels);
        const float top = (float) lane.getStart(), bottom = (float) lane.getEnd();
        const float centre = (top + bottom) / 2.0f;
        const float half = (bottom - top) * (float) verticalZoom * 0.5f;
        for (const auto& point : peakBuffer->getSamplePoints (channel))
        {
            if (point.clipped || point.position < 0.0f || (double) point.position >= wide)
                continue;
            const float y = centre - point.maximum * half;
            if (y >= bottom)
                continue;
            auto* handle = sampleHandles.add (new VSampleHandle (channel, point.sampleIndex, point.maximum, handleSize));
            // The point's position is in image pixels and has to be divided by the scale; y was
            // computed from the lane and is already in view pixels. The 5.5 moves the corner up
            // and left so that the handle surrounds the sample.
            handle->setBounds ((int) (point.position / scale - 5.5f), (int) (juce::jmax (y, top) - 5.5f), handleSize,
                               handleSize);
            addAndMakeVisible (handle);
        }
    }
    // New children are added in front, so the marker and then the slider are brought forward
    // again. This order leaves the slider on top of both.
    if (playHead != nullptr)
        playHead->toFront (false);
    quickAmpSlider.toFront (false);
}

void VAudioThumbnailView::writeSampleValue (int channel, juce::int64 frame, float value)
{
    if (audioFile == nullptr || channel < 0 || channel >= audioFile->getNumChannels())
        return;
    // The frame is read for all channels and one value is replaced, so that writing it back keeps
    // the other channels as they were. If the frame cannot be read, nothing is written.
    juce::AudioBuffer<float> samples (audioFile->getNumChannels(), 1);
    samples.clear();
    VLogger::logf (false, "VAudioFile::getSamples pos:%d", (int) frame);
    if (audioFile->readFrames (samples, frame) != 1)
        return;
    samples.setSample (channel, 0, value);
    audioFile->editSamples (frame, samples);
}

//==============================================================================
void VAudioThumbnailView::setQuickAmpParameters (double decibels)
{
    auto* processor = quickAmpProcessor != nullptr ? dynamic_cast<VInternalAudioProcessor*> (quickAmpProcessor->getProcessor())
                                                   : nullptr;
    if (processor == nullptr)
        return;
    // The same decibel value goes to each QMParameter of the processor, converted to that
    // parameter's own normalised scale. Parameters of other types are passed over, and without a
    // processor the call does nothing.
    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* parameter = dynamic_cast<QMParameter*> (parameters[i]))
            processor->setNormalisedParameterValue (i, parameter->convertToNormalised ((float) decibels), true);
}

void VAudioThumbnailView::sliderDragStarted (juce::Slider* slider)
{
    if (slider != &quickAmpSlider)
        return;
    if (peakBuffer == nullptr || ! isFileReady())
        return;
    // The copy holds the peaks at 0 dB, and sliderValueChanged starts from it for each new value.
    if (unscaledPeakBuffer == nullptr)
    {
        unscaledPeakBuffer = std::make_unique<VUiPeakBuffer> (1, 1, 0.0);
        *unscaledPeakBuffer = *peakBuffer;
    }
    if (quickAmpProcessor == nullptr)
    {
        quickAmpProcessor = context.processorFactory.createProcessor (VProcessorIds::amplification);
        // Without a processor the drag has no effect: sliderValueChanged and sliderDragEnded both
        // check for it.
        if (quickAmpProcessor == nullptr)
            return;
        context.engine.getMainTrack()->addProcessor (quickAmpProcessor.get());
        quickAmpProcessor->setNonRealtime (false);
    }
    // The processor starts at 0 dB, so the sound does not change until the slider moves.
    setQuickAmpParameters (0.0);
}

void VAudioThumbnailView::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &quickAmpSlider)
        return;
    // A value can arrive after the drag ended (drag values are delivered asynchronously, the end
    // synchronously): without a processor there is nothing to preview.
    if (quickAmpProcessor == nullptr || ! isFileReady() || peakBuffer == nullptr
        || peakBuffer->getSamplesPerColumn() <= 0.0)
        return;
    const double decibels = quickAmpSlider.getValue();
    juce::Array<double> gains;
    // One equal gain per column, at least one entry: 6 dB fills the array with about 1.995.
    gains.insertMultiple (0, decibelsToGain (decibels), juce::jmax (1, peakBuffer->getNumColumns()));
    const auto length = (double) audioFile->getLength();
    // With nothing selected the preview covers the whole file, 0..1. Frames 24000 to 48000 of
    // 96000 give 0.25..0.5.
    const auto frames = audioFile->getSelection();
    double from = 0.0, to = 1.0;
    if (! frames.isEmpty() && length > 0.0)
    {
        from = (double) frames.getStart() / length;
        to = (double) frames.getEnd() / length;
    }
    // The unscaled peaks are restored before each gain, otherwise the values would multiply: +6 dB
    // followed by +3 dB would show +9. If a data change dropped the copy during the drag, the
    // current buffer becomes the new starting point.
    if (unscaledPeakBuffer != nullptr)
        *peakBuffer = *unscaledPeakBuffer;
    else
    {
        unscaledPeakBuffer = std::make_unique<VUiPeakBuffer> (1, 1, 0.0);
        *unscaledPeakBuffer = *peakBuffer;
    }
    setQuickAmpParameters (decibels);
    peakBuffer->applyGain (gains, from, to);
    refreshDisplay();
}

void VAudioThumbnailView::sliderDragEnded (juce::Slider* slider)
{
    if (slider != &quickAmpSlider)
        return;
    VAudioProcessor::Ptr processor;
    {
        unscaledPeakBuffer.reset();
        // The local pointer keeps the processor alive while the member is cleared before the gain
        // is applied. A slider value that arrives late then finds no processor and cannot scale
        // the peaks again.
        processor = quickAmpProcessor;
        if (processor != nullptr)
        {
            // The slider holds the final value even when its last change is still on its way.
            setQuickAmpParameters (quickAmpSlider.getValue());
            processor->setNonRealtime (true);
        }
        quickAmpProcessor = nullptr;
    }
    if (processor != nullptr)
    {
        auto* track = context.engine.getMainTrack();
        // The processor has to be on the track while it is applied, so it is removed afterwards.
        track->applyProcessor (processor.get());
        track->removeProcessor (processor.get());
    }
    // Back to 0 dB for the next drag, without a notification that would start another preview.
    quickAmpSlider.setValue (0.0, juce::dontSendNotification);
}
