/*
 * Draws a live peak meter whose measuring is driven by painting. The timer only asks for a
 * repaint; paint then reads a peak per channel, advances the strip by them and draws the bars and
 * the scale image prepared in resized. The strip and the peaks are shared state under one lock,
 * since a reset may come from another thread. A change message from the meter rebuilds the
 * channels and lays everything out again.
 */
#include "VLevelMeterView.h"

#include "document/engine/VAudioEngine.h"

namespace
{
const std::vector<double> scaleSteps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0 };
constexpr int titleHeight = 32;
constexpr int bottomMargin = 47;
constexpr float titleFontHeight = 13.0f;
} // namespace

VLevelMeterView::VLevelMeterView (VLevelMeter& m, VAudioEngine& engineToUse)
    : juce::AudioProcessorEditor (m), meter (m), engine (engineToUse)
{
    setName ("VLevelMeterView");
    setOpaque (true);
    labelWidth = VPeakMeterStrip::textWidth ("-24.0");

    setMeasuresInput (false);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (VPeakMeterStrip::scaleColour));
    titleLabel.setFont (titleLabel.getFont().withHeight (titleFontHeight));
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    updateDecayCoefficients();
    {
        const juce::ScopedLock sl (lock);
        strip.rebuild (meter.getTotalNumInputChannels());
        peaks.assign ((size_t) strip.getNumChannels(), 0.0f);
    }
    // Comes after the strip is built, because setSize calls resized, which divides the width by
    // the channel count.
    setSize (defaultWidth, defaultHeight);
    meter.addChangeListener (this);
}

VLevelMeterView::~VLevelMeterView()
{
    // All three sources of callbacks are cut off here, while the members those callbacks use still
    // exist.
    meter.removeChangeListener (this);
    stopTimer();
    cancelPendingUpdate();
}

void VLevelMeterView::start()
{
    running = true;
    startTimer (timerIntervalMs);
}

void VLevelMeterView::setMeasuresInput (bool input)
{
    titleLabel.setText ((input ? TRANS ("Input") : TRANS ("Output")) + " (dB)", juce::dontSendNotification);
}

void VLevelMeterView::stop()
{
    // The timer is left running so that the markers can still fall; paint stops it once they are
    // all below the bottom.
    running = false;
}

void VLevelMeterView::resetMeter()
{
    {
        const juce::ScopedLock sl (lock);
        strip.clearLevels();
    }
    // The buttons belong to the message thread; the processor may reset from another one.
    if (juce::MessageManager::existsAndIsCurrentThread())
        resetClipIndicators();
    else
        triggerAsyncUpdate();
}

void VLevelMeterView::handleAsyncUpdate()
{
    resetClipIndicators();
}

void VLevelMeterView::resetClipIndicators()
{
    const juce::ScopedLock sl (lock);
    strip.resetClipIndicators();
}

void VLevelMeterView::updateDecayCoefficients()
{
    const juce::ScopedLock sl (lock);
    strip.setDecayInterval (timerIntervalMs);
}

float VLevelMeterView::readPeak (int channel) const
{
    // With the engine idle the strip is fed silence, so the meter can fall instead of holding the
    // last measured peak.
    if (! (engine.isPlaying() || engine.isRecording()))
        return 0.0f;
    return (float) meter.getTruePeak (channel);
}

void VLevelMeterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VPeakMeterStrip::backgroundColour));

    {
        const juce::ScopedLock sl (lock);
        for (int i = 0; i < (int) peaks.size(); ++i)
            peaks[(size_t) i] = readPeak (i);
        strip.advance (peaks);
        strip.drawBars (g, meterArea, columnWidth);

        if (! running && strip.allMarkersBelowBottom())
            stopTimer();
    }

    if (hasScale && scaleImage.isValid())
    {
        const int x0 = meterArea.getRight() + 1;
        g.drawImage (scaleImage, juce::Rectangle<int> (x0, 0, getWidth() - x0, getHeight()).toFloat());
    }
}

int VLevelMeterView::scaleSpace()
{
    return VPeakMeterStrip::textWidth ("-24") + 16 + 6;
}

int VLevelMeterView::getWidthWithScale()
{
    const juce::ScopedLock sl (lock);
    return scaleSpace() + juce::jmax (1, strip.getNumChannels()) * VPeakMeterStrip::minimumColumnWidth;
}

void VLevelMeterView::resized()
{
    const juce::ScopedLock sl (lock);
    const int numChannels = strip.getNumChannels();

    // The first try reserves room for the scale. If the columns come out too narrow, the scale is
    // dropped and the bars get all but 12 pixels. With a text width of 20, scaleSpace is 42: at
    // width 100, two channels get 58 / 2 = 29 pixels each, or 88 / 2 = 44 without the scale. Zero
    // channels skip the division.
    int barsWidth = getWidth() - scaleSpace();
    int w = numChannels > 0 ? barsWidth / numChannels : meterArea.getWidth();
    hasScale = w >= VPeakMeterStrip::minimumColumnWidth;
    if (! hasScale)
    {
        barsWidth = getWidth() - 12;
        w = numChannels > 0 ? barsWidth / numChannels : meterArea.getWidth();
    }

    meterArea = { meterX, meterY, barsWidth, getHeight() - bottomMargin };
    columnWidth = numChannels > 0 ? (int) ((float) meterArea.getWidth() / (float) numChannels) : w;
    titleLabel.setBounds (0, 0, getWidth(), titleHeight);
    strip.layoutClipButtons (meterArea, w);
    ticks = VPeakMeterStrip::computeTicks (meterArea.getY(), meterArea.getHeight(), -VPeakMeterStrip::bottomDb, scaleSteps);

    const int x0 = meterArea.getRight() + 1;
    if (hasScale && getWidth() > x0 && getHeight() > 0)
        scaleImage = VPeakMeterStrip::renderScale (getWidth() - x0, getHeight(), VPeakMeterStrip::pixelScaleFor (*this),
                                                   ticks, labelWidth);
    else
        scaleImage = juce::Image (juce::Image::ARGB, 1, 1, true);
}

void VLevelMeterView::timerCallback()
{
    repaint();
}

void VLevelMeterView::buttonClicked (juce::Button* button)
{
    // A click can only clear a clip indicator: whatever state the click left, the button ends up
    // off.
    if (strip.isClipButton (button))
        button->setToggleState (false, juce::dontSendNotification);
}

void VLevelMeterView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &meter)
        return;
    rebuildChannels();
    updateDecayCoefficients();
}

void VLevelMeterView::rebuildChannels()
{
    {
        // The strip and the peaks change under one lock, so their channel counts agree whenever
        // paint holds it.
        const juce::ScopedLock sl (lock);
        strip.rebuild (meter.getTotalNumInputChannels());
        peaks.assign ((size_t) strip.getNumChannels(), 0.0f);
    }
    // Called directly because the view's size has not changed, so nothing else would recompute the
    // column width and the clip buttons for the new channel count.
    resized();
    repaint();
    // The width the scale needs follows the channel count.
    if (auto* parent = getParentComponent())
        parent->resized();
}
