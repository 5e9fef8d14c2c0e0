/*
 * Keeps a zoom range and the pixel rows of the ticks, and draws them. Resizing and zooming run
 * through updateTicks(), which empties the lists, lets computeTicks() of the subclass refill them
 * and tells the view only if the result differs. Zooming then sends a change message, so the view
 * hears of the range after the ticks are in place. paint() draws from the stored lists and
 * computes no ticks.
 */
#include "ui/editor/VTimeBasedViewRuler.h"

#include "document/VAudioFile.h"
#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/lookandfeel/VPalette.h"

namespace
{
constexpr float labelFontHeight = 12.0f;
constexpr juce::uint32 separatorColour = VPalette::channelSeparator;
constexpr float separatorBrightening = 0.2f;
} // namespace

// The view is kept by reference, so it must outlive the ruler.
VTimeBasedViewRuler::VTimeBasedViewRuler (VTimeBasedFeatureView& v) : view (v)
{
    if (auto* listener = dynamic_cast<juce::ChangeListener*> (&view))
        addChangeListener (listener);
    setOpaque (true);
}

VTimeBasedViewRuler::~VTimeBasedViewRuler()
{
    removeAllChangeListeners();
}

//==============================================================================
juce::Range<double> VTimeBasedViewRuler::getZoomRange() const
{
    return zoomRange;
}

juce::Array<int> VTimeBasedViewRuler::getMinorTicks() const
{
    return minorTicks;
}

juce::Array<int> VTimeBasedViewRuler::getMajorTicks() const
{
    return majorTicks;
}

juce::StringArray VTimeBasedViewRuler::getTickLabels() const
{
    return tickLabels;
}

void VTimeBasedViewRuler::resetZoom()
{
    // Unlike setZoomRange(), this sends a message even when the range is already full.
    zoomRange = { 0.0, 1.0 };
    updateTicks();
    sendChangeMessage();
}

bool VTimeBasedViewRuler::setZoomRange (juce::Range<double> range)
{
    // The range is stored as given, with no clamping to 0..1, so keeping it in bounds is up to the
    // caller.
    if (range == zoomRange)
        return false;
    zoomRange = range;
    updateTicks();
    sendChangeMessage();
    return true;
}

void VTimeBasedViewRuler::updateTicks()
{
    // Copies taken before clearing let the comparison at the end catch moved ticks, and also ticks
    // that vanished because the file can no longer have any.
    const auto minorBefore = minorTicks;
    const auto majorBefore = majorTicks;
    const auto labelsBefore = tickLabels;
    minorTicks.clearQuick();
    majorTicks.clearQuick();
    tickLabels.clearQuick();
    if (canComputeTicks())
        computeTicks();
    repaint();
    if (minorTicks != minorBefore || majorTicks != majorBefore || tickLabels != labelsBefore)
        view.ticksChanged();
}

bool VTimeBasedViewRuler::canComputeTicks() const
{
    const auto* file = view.getAudioFile();
    return file != nullptr && file->getStatus() == statusReady && file->getSampleRate() > 0 && file->getNumChannels() > 0;
}

int VTimeBasedViewRuler::getNumChannels() const
{
    const auto* file = view.getAudioFile();
    return file != nullptr ? file->getNumChannels() : 0;
}

juce::Range<int> VTimeBasedViewRuler::laneOf (int channel, int numChannels) const
{
    return view.getChannelLane (channel, numChannels, getHeight());
}

double VTimeBasedViewRuler::laneFractionAt (const VTimeBasedFeatureView& v, int y)
{
    const auto* file = v.getAudioFile();
    if (file == nullptr)
        return 0.0;
    // Counts up from the lane's end: in a lane from 0 to 100, y = 25 gives 0.75 and y = 99 gives
    // 0.01. The end row is excluded, so a row inside never gives 0.
    const auto lane = v.getChannelLane (0, file->getNumChannels());
    if (lane.isEmpty() || y < lane.getStart() || y >= lane.getEnd())
        return 0.0;
    return (double) (lane.getEnd() - y) / (double) lane.getLength();
}

void VTimeBasedViewRuler::showPopupMenu (juce::PopupMenu menu)
{
    const auto at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    // The items are commands: the menu invokes the one chosen.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (at)));
}

//==============================================================================
void VTimeBasedViewRuler::mouseDoubleClick (const juce::MouseEvent&)
{
    resetZoom();
}

void VTimeBasedViewRuler::resized()
{
    updateTicks();
    repaint();
}

void VTimeBasedViewRuler::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (view.getAudioFile() == nullptr)
        return;

    g.setFont (labelFontHeight);
    g.setColour (juce::Colour (textColour));
    for (const int y : minorTicks)
        g.fillRect (0, y, minorTickWidth, 1);
    const auto font = g.getCurrentFont();
    for (int i = 0; i < majorTicks.size(); ++i)
    {
        const int y = majorTicks[i];
        g.fillRect (0, y, majorTickWidth, 1);
        // StringArray returns an empty string past its end, so a major tick without a matching
        // label is drawn as a bare mark.
        const auto& label = tickLabels[i];
        if (label.isNotEmpty())
            g.drawText (label, labelX, y - labelHeight / 2, font.getStringWidth (label) + 1, labelHeight,
                        juce::Justification::centredLeft, false);
    }

    const int channels = getNumChannels();
    g.setColour (juce::Colour (separatorColour).brighter (separatorBrightening));
    // Starts at 1, so a mono file gets no line, and zero channels never reach the division. With 3
    // channels and a height of 100 the lines are at 33 and 66.
    for (int i = 1; i < channels; ++i)
    {
        const auto y = (float) (i * (getHeight() / channels));
        g.drawLine (0.0f, y, (float) getWidth(), y, 0.5f);
    }
}
