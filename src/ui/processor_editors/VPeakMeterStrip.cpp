/*
 * Smooths incoming magnitudes into a level and a slower peak marker per channel, and draws both as
 * heights on a decibel scale. rebuild() sizes the levels, markers and clip buttons together, so
 * one channel index serves all three; advance() then moves the levels and drawBars() paints them.
 * setDecayInterval() belongs before the first advance(), since the initial coefficients of 0 mean
 * no smoothing. The scale is handled apart from this: computeTicks() picks positions and labels,
 * and renderScale() paints them into an image.
 */
#include "VPeakMeterStrip.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double attackSeconds = 0.09, releaseSeconds = 0.15, markerSeconds = 1.0;
constexpr int pixelsPerStep = 5;
constexpr int labelX = 9, tickWidth = 5;

const juce::uint32 gradientBottom = 0xff18889f, gradientLow = 0xff18889f, gradientHigh = 0xfff0ff50,
                   gradientTop = 0xfffc2f41;
// Measured from the bottom: on the 60 dB scale, 0.28 is -43.2 dB and 0.72 is -16.8 dB. Below the
// lower stop the colour is flat, as both of its ends are the same.
constexpr double gradientLowStop = 0.28, gradientHighStop = 0.72;
} // namespace

VPeakMeterStrip::VPeakMeterStrip (juce::Component& o, juce::Button::Listener& l)
    : owner (o), listener (l)
{
}

VPeakMeterStrip::~VPeakMeterStrip()
{
    for (auto* button : clipButtons)
    {
        button->removeListener (&listener);
        owner.removeChildComponent (button);
    }
}

void VPeakMeterStrip::setDecayInterval (int timerIntervalMs)
{
    // Each factor is the share of the old value kept per tick. A 30 ms timer gives exp(-1/3) =
    // 0.717 for attack, exp(-1/5) = 0.819 for release and exp(-0.03) = 0.970 for the marker. The
    // interval must be above zero.
    const double ticksPerSecond = 1000.0 / timerIntervalMs;
    attack = (float) std::exp (-1.0 / (attackSeconds * ticksPerSecond));
    release = (float) std::exp (-1.0 / (releaseSeconds * ticksPerSecond));
    marker = (float) std::exp (-1.0 / (markerSeconds * ticksPerSecond));
}

void VPeakMeterStrip::rebuild (int numChannels)
{
    // A negative count would become a huge size in the casts below. The new buttons have no bounds
    // until layoutClipButtons() runs.
    numChannels = juce::jmax (0, numChannels);
    level.assign ((size_t) numChannels, 0.0f);
    peakMarker.assign ((size_t) numChannels, 0.0f);

    for (auto* button : clipButtons)
    {
        button->removeListener (&listener);
        owner.removeChildComponent (button);
    }
    clipButtons.clear();

    for (int i = 0; i < numChannels; ++i)
    {
        auto* button = clipButtons.add (new juce::TextButton());
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (clipOnColour));
        // An indicator, not a control: a click that finds no other taker of the keyboard (on the
        // waveform beside the meter) must not hand it the focus and its outline.
        button->setWantsKeyboardFocus (false);
        button->addListener (&listener);
        owner.addAndMakeVisible (button);
    }
}

void VPeakMeterStrip::clearLevels()
{
    std::fill (level.begin(), level.end(), 0.0f);
    std::fill (peakMarker.begin(), peakMarker.end(), 0.0f);
}

void VPeakMeterStrip::resetClipIndicators()
{
    // advance() turns indicators on but not off, so a clip stays shown until it is cleared here or
    // the buttons are rebuilt.
    for (auto* button : clipButtons)
        button->setToggleState (false, juce::dontSendNotification);
}

bool VPeakMeterStrip::isClipButton (const juce::Button* button) const
{
    return button != nullptr && clipButtons.contains (static_cast<const juce::TextButton*> (button));
}

void VPeakMeterStrip::advance (const std::vector<float>& values)
{
    // The shorter list decides, so a differing channel count cannot index past the end; surplus
    // channels keep their level.
    const auto n = std::min (values.size(), level.size());
    for (size_t i = 0; i < n; ++i)
    {
        const float v = std::abs (values[i]);
        // With a 30 ms timer, a value of 1 on an idle channel lifts bar and marker to 0.283. If 0
        // follows, the bar falls to 0.232 but the marker only to 0.275.
        if (v >= level[i])
        {
            level[i] = (1.0f - attack) * v + attack * level[i];
            peakMarker[i] = level[i];
        }
        else
        {
            level[i] = (1.0f - release) * v + release * level[i];
            peakMarker[i] = (1.0f - marker) * v + marker * peakMarker[i];
        }

        // The smoothed level is tested, not the raw value: with a 30 ms timer, a steady 1.2 after
        // silence passes 1.0 on the sixth tick.
        if (toDb (level[i]) > 0.0f)
            if (auto* button = clipButtons[(int) i]; button != nullptr && ! button->getToggleState())
                button->setToggleState (true, juce::dontSendNotification);
    }
}

bool VPeakMeterStrip::allMarkersBelowBottom() const
{
    // Also true with no channels, as all_of is for an empty range.
    return std::all_of (peakMarker.begin(), peakMarker.end(),
                        [] (float m) { return toDb (m) < (float) bottomDb; });
}

void VPeakMeterStrip::layoutClipButtons (juce::Rectangle<int> meterArea, int columnWidth)
{
    // Same x and width as in drawBars(): for an area at x = 4 with 10-pixel columns, channel 2
    // sits at 4 + 1 + 20 = 25 and is 8 wide.
    for (int i = 0; i < clipButtons.size(); ++i)
        clipButtons[i]->setBounds (meterArea.getX() + 1 + i * columnWidth, clipButtonY,
                                   columnWidth - 2, clipButtonHeight);
}

void VPeakMeterStrip::drawBars (juce::Graphics& g, juce::Rectangle<int> meterArea, int columnWidth) const
{
    const float top = (float) meterArea.getY(), bottom = (float) meterArea.getBottom();
    // Spans the whole area rather than the bar, so a colour stands for a level and a short bar
    // stays in the lower colours.
    juce::ColourGradient gradient (juce::Colour (gradientTop), 0.0f, top, juce::Colour (gradientBottom), 0.0f, bottom, false);
    gradient.addColour (1.0 - gradientLowStop, juce::Colour (gradientLow));
    gradient.addColour (1.0 - gradientHighStop, juce::Colour (gradientHigh));

    const int barWidth = juce::jmax (0, columnWidth - 2);
    for (size_t i = 0; i < level.size(); ++i)
    {
        const int x = meterArea.getX() + 1 + (int) i * columnWidth;
        const float height = heightFor (level[i], bottomDb, meterArea.getHeight());
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> ((float) x, bottom - height, (float) barWidth, height));

        const float markerHeight = heightFor (peakMarker[i], bottomDb, meterArea.getHeight());
        g.setColour (juce::Colour (markerColour));
        g.fillRect (juce::Rectangle<float> ((float) x, bottom - markerHeight, (float) barWidth, 1.0f));
    }
}

float VPeakMeterStrip::toDb (float linear)
{
    // The negated comparison catches NaN as well as zero and negative values before log10.
    if (! (linear > 0.0f))
        return minimumDb;
    return juce::jmax (minimumDb, 20.0f * std::log10 (linear));
}

float VPeakMeterStrip::heightFor (float linear, double bottom, int areaHeight)
{
    // An input of 0.1 is -20 dB, so on a -60 dB scale 300 pixels high it gives (1 - 20 / 60) * 300
    // = 200. Levels above 0 dB stop at full height. bottom must be negative.
    const double d = juce::jlimit (bottom, 0.0, (double) toDb (linear));
    return (float) ((1.0 - d / bottom) * areaHeight);
}

VPeakMeterStrip::Ticks VPeakMeterStrip::computeTicks (int areaTop, int areaHeight, double rangeDb,
                                                      const std::vector<double>& steps)
{
    Ticks ticks;
    if (steps.empty())
        return ticks;

    const double h = areaHeight;
    size_t index = 0;
    // The steps must ascend. With 200 pixels, 60 dB and steps 1, 2, 5, 10, 20, a step of 1 gives
    // 60 intervals, over the limit of 200 / 5 = 40, so 2 is taken with 30.
    while (index + 1 < steps.size() && (int) (rangeDb / steps[index]) > areaHeight / pixelsPerStep)
        ++index;

    auto step = steps[index];
    auto n = (int) (rangeDb / step) + 1;
    // Continuing that example, 200 / 24 leaves room for 8.3 labels: step 2 needs 31 and step 5
    // needs 13, so 10 is kept with 7.
    while (h / (2.0 * scaleFontHeight) < n)
    {
        if (h / (2.0 * scaleFontHeight) < 1.0 || index + 2 >= steps.size())
            break;
        step = steps[++index];
        n = (int) (rangeDb / step) + 1;
    }

    ticks.step = step;
    // 2 * n is just a ceiling; the loop is meant to end when y passes the bottom. The example
    // yields 0, 33, 66, 100, 133, 166 and 200 below areaTop.
    for (int k = 0; k <= 2 * n; ++k)
    {
        const int y = (int) (h * (k * step / rangeDb) + areaTop);
        if (y > areaTop + areaHeight)
            break;
        ticks.y.add (y);
        ticks.labels.add (tickLabel (-k * step));
    }
    return ticks;
}

juce::String VPeakMeterStrip::tickLabel (double value)
{
    char text[32];
    // Adding 0.0 turns a negative zero into a positive one, which %g prints without the sign.
    std::snprintf (text, sizeof (text), "%g", (double) (float) value + 0.0);
    return juce::String (text);
}

int VPeakMeterStrip::textWidth (const juce::String& text)
{
    return (int) std::ceil (juce::Font (scaleFontHeight).getStringWidthFloat (text));
}

juce::Image VPeakMeterStrip::renderScale (int width, int height, float pixelScale, const Ticks& ticks, int labelWidth)
{
    // The image is sized in device pixels while the transform keeps the drawing in view units: 40
    // by 200 at a scale of 1.5 becomes 60 by 300.
    const int w = juce::jmax (1, juce::roundToInt ((float) width * pixelScale));
    const int h = juce::jmax (1, juce::roundToInt ((float) height * pixelScale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.setColour (juce::Colour (scaleColour));
    g.setFont (juce::Font (scaleFontHeight));
    for (int i = 0; i < ticks.y.size(); ++i)
    {
        const int y = ticks.y[i];
        g.fillRect (0, y, tickWidth, 1);
        // Starting 6 pixels above the tick centres the label on it, so a tick with y below 6 loses
        // the top of its box at the image edge.
        g.drawText (ticks.labels[i], juce::Rectangle<int> (labelX, y - 6, labelWidth, 12),
                    juce::Justification::centredLeft, false);
    }
    return image;
}

float VPeakMeterStrip::pixelScaleFor (const juce::Component& component)
{
    auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // A component that is not showing has no screen position to look up, so the global factor is
    // used alone.
    if (component.isShowing())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (component.getScreenPosition()))
            scale *= (float) display->scale;
    return scale > 0.0f ? scale : 1.0f;
}
