/*
 * Turns the visible frames into tick positions, labels and values, draws them once into an image
 * and lets paint() copy that image. A new file, range, size, unit or new audio data leads to
 * updateTicks(), which asks computeTicks() for a layout and renderTicks() for the image. The unit
 * decides stepCandidates, so the two change together in setTimeUnit(). A press on the marker stops
 * playback and starts a drag, mouseDrag() and timerCallback() move the play position while it
 * lasts, and mouseUp() clears the drag state and resumes playback if it was running.
 */
#include "ui/editor/VTimeRulerView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

namespace
{
constexpr double samplesPerPixelFallback = 10.0;
/** Powers of ten of the time candidates: 1 microsecond to 500 seconds. */
constexpr int firstTimePower = -6, lastTimePower = 2;
/** The frame candidates end with 5 x 10^10 and then 10^11. */
constexpr int lastFramePower = 10;
/** The marker: a downward arrow 15 pixels wide and 11 high whose tip touches the bottom edge. */
constexpr float markerHalfWidth = 7.0f, markerHeight = 11.0f;

juce::String formatFrames (double value)
{
    return juce::String::formatted ("%.0f", value);
}
} // namespace

// timeUnit is declared before stepCandidates, so it is set when the candidates are made from it.
// Swapping the two members would read the unit before it has a value.
VTimeRulerView::VTimeRulerView (VRangeUpdateManager& manager)
    : VTimeBasedFeatureView (manager), timeUnit (context.commands.getTimeUnit()), stepCandidates (makeStepCandidates (timeUnit))
{
    setName ("VTimeRulerView");

    auto path = std::make_unique<juce::DrawablePath>();
    path->setFill (juce::Colour (markerColour));
    path->setStrokeFill (juce::Colours::transparentBlack);
    // Taken before the move empties the pointer. The base owns the marker from then on; this one
    // is used to place, show and hide it.
    marker = path.get();
    setPlayHeadMarker (std::move (path));

    hoverMarker = std::make_unique<juce::DrawableRectangle>();
    hoverMarker->setFill (juce::Colour (hoverColour).withAlpha (hoverAlpha));
    hoverMarker->setStrokeFill (juce::Colour (hoverColour).withAlpha (hoverAlpha));
    hoverMarker->setCornerSize ({});
    addChildComponent (hoverMarker.get());
    setOpaque (true);
}

VTimeRulerView::~VTimeRulerView()
{
    stopTimer (autoScrollTimer);
    stopTimer (dragBroadcastTimer);
}

//==============================================================================
juce::Array<double> VTimeRulerView::makeStepCandidates (TimeUnit unit)
{
    // Steps go up by 1, 2, 5 per power of ten, which gives 27 for time and 34 for frames.
    // computeTicks() takes the first step that fits, so the list has to stay ascending. Another
    // unit leaves it empty and so yields no ticks.
    juce::Array<double> steps;
    if (unit == VMenuItemIds::unitTime)
    {
        for (int i = firstTimePower; i <= lastTimePower; ++i)
        {
            const double p = std::pow (10.0, i);
            steps.addArray ({ p, 2.0 * p, 5.0 * p });
        }
    }
    else if (unit == VMenuItemIds::unitSamples)
    {
        for (int i = 0; i <= lastFramePower; ++i)
        {
            const double p = std::pow (10.0, i);
            steps.addArray ({ p, 2.0 * p, 5.0 * p });
        }
        steps.add (std::pow (10.0, lastFramePower + 1));
    }
    return steps;
}

int VTimeRulerView::getDecimals (double step)
{
    // 0.05 becomes 0.5 and then 5, so it gets 2 decimals; 0.002 gets 3. Zero and negative steps
    // give 0, and the count stops at 12.
    int decimals = 0;
    // A small tolerance: 10^-i held as a double may stay a hair below 1 after i multiplications.
    for (double t = step; t > 0.0 && t * (1.0 + 1e-9) < 1.0 && decimals < 12; t *= 10.0)
        ++decimals;
    return decimals;
}

juce::Font VTimeRulerView::makeLabelFont()
{
    return juce::Font (labelFontHeight);
}

VTimeRulerView::TickLayout VTimeRulerView::computeTicks (const TickRequest& r, const juce::Array<double>& candidates,
                                                         const juce::Font& font)
{
    TickLayout layout;
    if (candidates.isEmpty() || r.width <= 0 || r.sampleRate <= 0.0)
        return layout;

    const int maxTicks = r.width / minimumTickSpacing;
    const double frames = r.endFrame - r.startFrame;
    const double duration = r.unit == VMenuItemIds::unitTime ? frames / r.sampleRate : frames;
    const double start = r.unit == VMenuItemIds::unitTime ? r.startFrame / r.sampleRate : r.startFrame;
    const double end = r.unit == VMenuItemIds::unitTime ? r.endFrame / r.sampleRate : r.endFrame;

    // Starts from the coarsest step in case none fits. Example: 800 pixels allow 800 / 30 = 26
    // ticks, so for 10 seconds a step of 0.2 is too dense with 50, and 0.5 is taken with 20.
    int index = candidates.size() - 1;
    for (int i = 0; i < candidates.size(); ++i)
    {
        if ((juce::int64) (duration / candidates[i]) <= maxTicks)
        {
            index = i;
            break;
        }
    }
    double t = candidates[index];
    juce::int64 n = (juce::int64) (duration / t);
    layout.firstStep = layout.step = t;
    layout.firstCount = n;
    // Without a scale there are no pixel positions, so the layout carries the first step and count
    // but no ticks.
    if (r.samplesPerPixel <= 0.0)
        return layout;

    // The whole length decides, not the visible part, so zooming into a long file does not switch
    // to the compact form.
    const bool compact = (double) r.totalFrames / r.sampleRate <= compactLabelSeconds;
    const auto label = [&] (double value, double step, bool compactLabel)
    {
        return r.unit == VMenuItemIds::unitTime ? formatTimeLabel (value, getDecimals (step), compactLabel) : formatFrames (value);
    };

    // Ticks stand on multiples of the step, not on the left edge: with start = 130 and t = 100 the
    // first is 200.
    double first = std::ceil (start / t) * t;
    const double last = std::ceil (end / t) * t;
    double w = 2.0 * font.getStringWidthFloat (label (last, t, compact));
    // So far n counts steps. Both ends of a run of steps can carry a tick, so 20 steps need 21
    // ticks.
    n += 1;
    // With 800 pixels and w = 40 there is room for 20, fewer than 21, so t goes from 0.5 to 1 and
    // n to 11. The loop gives up when the strip is narrower than w or no larger step is left.
    while (w > 0.0 && (double) r.width / w < (double) n)
    {
        if ((double) r.width / w < 1.0 || index + 1 >= candidates.size())
            break;
        t = candidates[++index];
        n = (juce::int64) (duration / t) + 1;
        first = std::ceil (start / t) * t;
        w = 2.0 * font.getStringWidthFloat (label (t, t, compact));
    }
    layout.step = t;

    for (juce::int64 j = 0; j < n; ++j)
    {
        // Each value is computed from its index, so rounding errors do not add up along the strip.
        const double value = (double) j * t + first;
        const double pixel = r.unit == VMenuItemIds::unitTime ? r.sampleRate * (value - start) / r.samplesPerPixel
                                                : (value - r.startFrame) / r.samplesPerPixel;
        const int x = (int) pixel;
        // Positions ascend, so nothing after this one fits either. At a width of 800 a tick at 800
        // is still kept, and 801 ends the loop.
        if (x - 1 >= r.width)
            break;
        layout.positions.add (x);
        layout.labels.add (label (value, t, compact || value == 0.0));
        layout.values.add (value);
    }
    return layout;
}

//==============================================================================
void VTimeRulerView::setTimeUnit (TimeUnit unit)
{
    if (unit == timeUnit)
        return;
    timeUnit = unit;
    stepCandidates = makeStepCandidates (unit);
    if (isFileReady())
        updateTicks (getSamplesPerPixel());
    // What stands on the ticks (the waveform's grid) follows now, not at its next zoom or scroll.
    for (auto& user : tickUsers)
        if (user != nullptr)
            user->ticksChanged();
}

void VTimeRulerView::addTickUser (VTimeBasedFeatureView& view)
{
    // A repeated call for the same view changes nothing, so a view is told once per unit change.
    // The entries are SafePointers: one whose view is gone reads as null, and setTimeUnit() skips
    // it.
    for (auto& user : tickUsers)
        if (user == &view)
            return;
    tickUsers.add (&view);
}

juce::Array<double> VTimeRulerView::getStepCandidates() const
{
    return stepCandidates;
}

double VTimeRulerView::getSamplesPerPixel() const
{
    if (audioFile == nullptr || getWidth() <= 0)
        return samplesPerPixelFallback;
    const auto count = (double) getMeasureLength();
    if (count <= 0.0)
        return samplesPerPixelFallback;
    // visibleRange serves as fractions of the file. When the measured length differs, the
    // fractions are worked out again from the visible frames, and the result is those frames over
    // the width: 44100 frames on 882 pixels give 50.
    juce::Range<double> range = visibleRange;
    if (getMeasureLength() != getFileLength())
        range = { (double) visibleSampleRange.getStart() / count, (double) visibleSampleRange.getEnd() / count };
    if (range.isEmpty())
        return samplesPerPixelFallback;
    return range.getLength() * count / getWidth();
}

void VTimeRulerView::setHoverPosition (double position)
{
    const int x = (int) position;
    if (x < 0 || x > getWidth() - 1)
    {
        hoverMarker->setVisible (false);
        return;
    }
    hoverMarker->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> ((float) x, 0.0f, 1.0f,
                                                                                    (float) getHeight() - 3.0f)));
    hoverMarker->setVisible (true);
}

bool VTimeRulerView::isHoverBarVisible() const
{
    return hoverMarker->isVisible();
}

juce::int64 VTimeRulerView::getTickFrame (int index) const
{
    if (! juce::isPositiveAndBelow (index, tickValues.size()))
        return 0;
    // In frames the value is the answer already; in time it is seconds, so 0.5 at 44100 Hz gives
    // 22050.
    if (timeUnit == VMenuItemIds::unitSamples)
        return (juce::int64) tickValues[index];
    if (audioFile == nullptr)
        return 0;
    return (juce::int64) ((double) audioFile->getSampleRate() * tickValues[index]);
}

juce::Array<int> VTimeRulerView::getTickPositions() const
{
    return tickPositions;
}

juce::StringArray VTimeRulerView::getTickLabels() const
{
    return tickLabels;
}

juce::Image VTimeRulerView::getTickImage() const
{
    return tickImage;
}

void VTimeRulerView::updateTicks (double samplesPerPixel)
{
    if (audioFile == nullptr || audioFile->getSampleRate() == 0 || audioFile->getNumChannels() == 0)
        return;

    TickRequest request;
    request.unit = timeUnit;
    request.width = getWidth();
    request.sampleRate = (double) audioFile->getSampleRate();
    request.totalFrames = getMeasureLength();
    request.startFrame = (double) visibleSampleRange.getStart();
    request.endFrame = (double) visibleSampleRange.getEnd();
    request.samplesPerPixel = samplesPerPixel;
    const auto layout = computeTicks (request, stepCandidates, makeLabelFont());

    // The three lists share one index: renderTicks() and getTickFrame() rely on entry i describing
    // the same tick in each.
    tickPositions = layout.positions;
    tickLabels = layout.labels;
    tickValues = layout.values;
    if (samplesPerPixel <= 0.0)
        return;
    renderTicks (getDisplayScale (*this));
    repaint();
}

void VTimeRulerView::renderTicks (float scale)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
    {
        tickImage = {};
        return;
    }
    // The image has physical pixels, while the transform keeps the drawing in component
    // coordinates: 800 wide at scale 1.5 gives 1200 pixels. paint() divides by the stored scale to
    // get back to 800.
    tickImageScale = scale;
    tickImage = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) w * scale)),
                             juce::jmax (1, juce::roundToInt ((float) h * scale)), true);
    juce::Graphics g (tickImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colour (tickColour));
    const auto font = makeLabelFont();
    g.setFont (font);
    // Leaves the lowest row to the line drawn by paint(): at h = 30 the marks fill rows 22 to 28.
    const float markTop = (float) (h - 1 - tickMarkHeight);
    for (int i = 0; i < tickPositions.size(); ++i)
    {
        const float x = (float) tickPositions[i];
        g.fillRect (x, markTop, 1.0f, (float) tickMarkHeight);
        // Centred on the tick, but kept inside the strip so the first and last labels stay whole.
        const float textWidth = font.getStringWidthFloat (tickLabels[i]) + 1.0f;
        const float left = juce::jlimit (0.0f, juce::jmax (0.0f, (float) w - textWidth), x - textWidth / 2.0f);
        g.drawText (tickLabels[i], juce::Rectangle<float> (left, markTop - font.getHeight(), textWidth, font.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void VTimeRulerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (bottomLineColour));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
    if (audioFile != nullptr && tickImage.isValid())
        g.drawImageTransformed (tickImage, juce::AffineTransform::scale (1.0f / tickImageScale));
}

void VTimeRulerView::resized()
{
    if (isFileReady())
        updateTicks (getSamplesPerPixel());
}

void VTimeRulerView::audioFileChanged()
{
    if (audioFile != nullptr)
        updateTicks (getSamplesPerPixel());
    else
        repaint();
}

void VTimeRulerView::visibleRangeChanged (juce::int64, juce::int64)
{
    updateTicks (getSamplesPerPixel());
}

void VTimeRulerView::audioDataChanged()
{
    if (isFileReady())
        updateTicks (getSamplesPerPixel());
}

void VTimeRulerView::setPlayHeadPosition (float x)
{
    if (marker == nullptr)
        return;
    const float width = (float) getWidth();
    // A position equal to the width is one past the last pixel and would be hidden below, so it is
    // pulled onto that pixel.
    if (x == width)
        x = width - 1.0f;
    // Written as a negation so that a NaN position also hides the marker.
    if (! (x >= 0.0f && x < width))
    {
        marker->setVisible (false);
        return;
    }
    juce::Path outline;
    outline.startNewSubPath (0.0f, 0.0f);
    outline.lineTo (15.0f, 0.0f);
    outline.lineTo (15.0f, 7.0f);
    outline.lineTo (9.0f, markerHeight);
    outline.lineTo (6.0f, markerHeight);
    outline.lineTo (0.0f, 7.0f);
    outline.closeSubPath();
    // Centres the arrow on the pixel: for x = 100 it spans 93 to 108, and its middle, 100.5, is
    // the centre of pixel 100.
    outline.applyTransform (juce::AffineTransform::translation (x - markerHalfWidth, (float) getHeight() - markerHeight));
    // Setting a path repaints: the play timer places the marker at every tick, mostly where it is.
    if (marker->getPath() != outline)
        marker->setPath (outline);
    if (! marker->isVisible())
        marker->setVisible (true);
}

//==============================================================================
bool VTimeRulerView::isOverMarker (juce::Point<int> position) const
{
    // Tests the bounding rectangle, so the corners beside the tip grab the marker too. A hidden
    // marker cannot be grabbed.
    return marker != nullptr && marker->isVisible() && marker->getBounds().contains (position);
}

void VTimeRulerView::mouseMove (const juce::MouseEvent& e)
{
    if (isOverMarker (e.getPosition()))
    {
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return;
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setHoverPosition (e.x);
}

void VTimeRulerView::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VTimeRulerView::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void VTimeRulerView::mouseDown (const juce::MouseEvent& e)
{
    if (audioFile == nullptr)
        return;
    if (e.mods.isCtrlDown() || e.mods.isPopupMenu())
    {
        showTimeUnitMenu (e.getScreenPosition());
        return;
    }
    pressX = lastDragX = e.x;
    if (isOverMarker (e.getPosition()))
    {
        dragMode = dragPlayHead;
        auto* engine = &context.engine;
        // Has to be read before stopPlayback(), since mouseUp() needs the state from before the
        // press.
        resumePlayback = engine->isPlaying();
        engine->stopPlayback();
        // Remembers the marker's centre so that it does not jump to the pointer: a press at 103 on
        // a marker centred at 100, dragged to 113, puts it at 110.
        markerGrabX = (float) marker->getX() + (float) marker->getWidth() / 2.0f;
        return;
    }
    dragMode = dragNone;
    setPlayPositionFromPixel (e.x, true);
}

void VTimeRulerView::mouseDrag (const juce::MouseEvent& e)
{
    if (audioFile == nullptr || dragMode != dragPlayHead)
        return;
    dragging = true;
    const float lastPixel = (float) getWidth() - 1.0f;
    float c;
    if (e.x >= 0 && e.x <= getWidth() - 1)
    {
        c = juce::jlimit (0.0f, lastPixel, (float) (e.x - pressX) + markerGrabX);
    }
    else
    {
        dragSelectTo (e.x, false);
        c = e.x < 0 ? 0.0f : lastPixel;
    }
    setPlayPositionFromPixel ((int) c, false);
    setPlayHeadPosition (c);
    // timerCallback() reads this to tell whether the pointer was last seen outside the strip, and
    // on which side.
    lastDragX = e.x;
}

void VTimeRulerView::mouseUp (const juce::MouseEvent&)
{
    if (audioFile == nullptr)
        return;
    if (resumePlayback)
    {
        resumePlayback = false;
        context.engine.startPlayback();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
    dragMode = dragNone;
    pressX = lastDragX = 0;
    markerGrabX = 0.0f;
    dragging = false;
    stopTimer (autoScrollTimer);
    stopTimer (dragBroadcastTimer);
}

void VTimeRulerView::timerCallback (int timerId)
{
    if (timerId != autoScrollTimer)
    {
        VTimeBasedFeatureView::timerCallback (timerId);
        return;
    }
    if (lastDragX >= 0 && lastDragX <= getWidth() - 1)
        return;
    // A pointer resting outside sends no drag events, so each timer call repeats the last position
    // and holds the play head on the edge pixel.
    dragSelectTo (lastDragX, false);
    setPlayPositionFromPixel (lastDragX < 0 ? 0 : getWidth() - 1, false);
    post (getVisibleRange(), VRangeUpdateManager::VisibleRange, 0);
}

void VTimeRulerView::showTimeUnitMenu (juce::Point<int> screenPosition)
{
    juce::PopupMenu menu;
    // The choice comes back through timeUnitFollower, which calls setTimeUnit().
    context.commands.addTimeUnitItems (menu);
    // The items are commands: the menu invokes the one chosen.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (screenPosition)));
}
