/*
 * Polls the analyser's sample rings on two timers and draws them. Each tick copies a full
 * snapshot, then swaps out just the arrays its own timer is responsible for: the short ones feed
 * the goniometer trace, the long ones are reduced at once to a single correlation value. Painting
 * works from these private copies, not from the rings. The display box chooses line or dots and
 * stores that choice in parameter 0.
 */
#include "VPhasescopeView.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

#include <cmath>

VPhasescopeView::VPhasescopeView (VPhasescope& p)
    : juce::AudioProcessorEditor (p), processor (p), displayBox (p, 0)
{
    for (auto* label : { &goniometerLabel, &correlationLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (VEditorCaption::colour));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }
    goniometerLabel.setText (TRANS ("Goniometer"), juce::dontSendNotification);
    correlationLabel.setText (TRANS ("Correlation"), juce::dontSendNotification);

    displayBox.addItem (TRANS ("Line"), lineId);
    displayBox.addItem (TRANS ("Dot"), dotId);
    // The box shows what the analyser remembers (a line for a fresh one).
    const auto* parameter = processor.getParameterAt (0);
    // Any stored value other than dotId falls back to the line. The listener is added after this
    // silent selection, so comboBoxChanged() does not run for it.
    displayBox.setSelectedId (parameter != nullptr && (int) parameter->getPlainValue() == dotId ? dotId : lineId,
                              juce::dontSendNotification);
    displayBox.addListener (this);
    addAndMakeVisible (displayBox);

    // Fills the trace before the first tick, so the first paint can already draw it; the
    // correlation stays 0 until its own timer fires.
    timerCallback (goniometerTimer);
    setSize (viewWidth, viewHeight);
    startTimer (goniometerTimer, timerIntervalMs);
    startTimer (correlationTimer, timerIntervalMs);
}

VPhasescopeView::~VPhasescopeView()
{
    // The timer base class is destroyed after the members, so the timers are stopped here, before
    // the buffers they fill are gone.
    stopTimer (goniometerTimer);
    stopTimer (correlationTimer);
    displayBox.removeListener (this);
}

void VPhasescopeView::resized()
{
    const auto g = goniometerArea;
    goniometerLabel.setBounds ((int) (g.getX() + g.getWidth() / 2 - 40), (int) (g.getY() - 30), 80, 20);
    displayBox.setBounds ((int) (g.getRight() - 70), (int) (g.getBottom() + 5), 70, 20);
    correlationLabel.setBounds ((int) (g.getX() + g.getWidth() / 2 - 40), (int) (correlationArea.getY() - 30), 80, 20);
}

void VPhasescopeView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &displayBox)
        return;
    // A selection that only mirrors a parameter change is not written back, but the trace is still
    // redrawn.
    if (! displayBox.isUpdatingFromParameter())
        processor.setParameterValue (0, (float) displayBox.getSelectedId(), true);
    repaint();
}

float VPhasescopeView::correlationOf (const std::vector<float>& left, const std::vector<float>& right)
{
    const size_t n = juce::jmin (left.size(), right.size());
    if (n == 0)
        return 0.0f;
    double meanLeft = 0.0, meanRight = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        meanLeft += left[i];
        meanRight += right[i];
    }
    meanLeft /= (double) n;
    meanRight /= (double) n;

    double covariance = 0.0, varianceLeft = 0.0, varianceRight = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Subtracting the means makes a constant offset irrelevant. For left {1, -1} and right
        // {-1, 1} the covariance is -2 and both variances are 2, so the result is -2 / sqrt(4) =
        // -1.
        const double l = left[i] - meanLeft, r = right[i] - meanRight;
        covariance += r * l;
        varianceLeft += l * l;
        varianceRight += r * r;
    }
    const double v = varianceLeft * varianceRight;
    // A constant signal has zero variance and would divide by zero; the clamp removes rounding
    // overshoot beyond 1.
    return v > 0.0 ? (float) juce::jlimit (-1.0, 1.0, covariance / std::sqrt (v)) : 0.0f;
}

void VPhasescopeView::timerCallback (int timerId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    processor.copyRings (snapshot);
    channelCount = snapshot.channelCount;
    if (timerId == goniometerTimer)
    {
        writeIndex = snapshot.shortPosition;
        // Swapping avoids copying samples but leaves the previous arrays in the snapshot, so
        // copyRings() must run before they are read again.
        std::swap (goniometerLeft, snapshot.shortLeft);
        std::swap (goniometerRight, snapshot.shortRight);
    }
    else if (timerId == correlationTimer)
    {
        std::swap (correlationLeft, snapshot.longLeft);
        std::swap (correlationRight, snapshot.longRight);
        correlation = channelCount < 2 ? 1.0f : correlationOf (correlationLeft, correlationRight);
    }
    repaint();
}

juce::Point<float> VPhasescopeView::goniometerPoint (float left, float right) const noexcept
{
    const auto centre = goniometerArea.getCentre();
    // Dividing by sqrt 2 makes the turned square's corners touch the area's edges. A pair of (1,
    // 1) moves 88.4 pixels right and down from the centre (200, 165), and the 45 degree turn
    // brings it to (200, 290), the middle of the bottom edge.
    const float scaleX = goniometerArea.getWidth() / 2.0f / juce::MathConstants<float>::sqrt2;
    const float scaleY = goniometerArea.getHeight() / 2.0f / juce::MathConstants<float>::sqrt2;
    return juce::Point<float> (centre.x + left * scaleX, centre.y + right * scaleY)
        .transformedBy (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
}

juce::Rectangle<int> VPhasescopeView::getCorrelationMarker() const noexcept
{
    const auto& a = correlationArea;
    // A correlation of -1 gives x = 75, 0 gives 200 and +1 gives 325.
    return { (int) (a.getX() + a.getWidth() / 2 + a.getWidth() * correlation / 2), (int) (a.getY() + 1), 1,
             (int) (a.getHeight() - 2) };
}

void VPhasescopeView::drawGoniometer (juce::Graphics& g) const
{
    const size_t n = juce::jmin (goniometerLeft.size(), goniometerRight.size());
    if (n == 0)
        return;
    // The write position is taken as the oldest sample: with n = 4 and position 2 the order is 2,
    // 3, 0, 1. A position outside the copy falls back to 0.
    const size_t oldest = (size_t) writeIndex < n ? (size_t) writeIndex : 0;
    const int mode = displayBox.getSelectedId();

    if (mode == lineId)
    {
        juce::Path path;
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = (oldest + k) % n;
            const auto point = goniometerPoint (goniometerLeft[i], goniometerRight[i]);
            if (k == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
        path.closeSubPath();
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else if (mode == dotId)
    {
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = (oldest + k) % n;
            const auto point = goniometerPoint (goniometerLeft[i], goniometerRight[i]);
            g.fillRect ((int) point.x, (int) point.y, 1, 1);
        }
    }
}

void VPhasescopeView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (goniometerArea, 1.0f);
    g.setColour (juce::Colour (traceColour));
    {
        // Samples beyond full scale can land outside the square; the saved state lifts the clip
        // again before the correlation bar is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (goniometerArea.toNearestInt());
        drawGoniometer (g);
    }
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (correlationArea, 1.0f);
    g.setColour (juce::Colour (traceColour));
    g.fillRect (getCorrelationMarker());
}
