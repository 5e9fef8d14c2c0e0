/*
 * Paints a level history as one-pixel columns with gain-reduction curves on top. A timer only asks
 * for repaints; all data is fetched from the source inside paint(), so the view holds no samples.
 * The number of curves and the width are taken once, at construction.
 */
#include "VScrollscopeView.h"

#include "ui/lookandfeel/VPalette.h"

namespace
{
constexpr juce::uint32 curveColours[] = { VPalette::loudnessMomentary, VPalette::loudnessShortTerm,
                                          VPalette::loudnessIntegrated, VPalette::loudnessRange };
constexpr int numCurveColours = (int) (sizeof (curveColours) / sizeof (curveColours[0]));
} // namespace

VScrollscopeView::VScrollscopeView (VScrollscopeProcessor& s)
    : source (s), numCurves (juce::jmax (0, s.getScrollscopeNumTraces()))
{
    // Valid because paint() fills the whole area first.
    setOpaque (true);
    setSize (juce::jmax (1, source.getScrollscopeNumPoints()), viewHeight);
    startTimer (refreshMs);
}

VScrollscopeView::~VScrollscopeView()
{
    stopTimer();
}

juce::Colour VScrollscopeView::getCurveColour (int curve)
{
    // Curve 5, say, is limited to index 3 and drawn like the fourth.
    const int index = juce::jlimit (0, numCurveColours - 1, curve);
    const juce::Colour colour (curveColours[index]);
    return index == numCurveColours - 1 ? colour.withAlpha (lastCurveAlpha) : colour;
}

void VScrollscopeView::timerCallback()
{
    repaint();
}

void VScrollscopeView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // Fetched anew at every paint: the pointers stay valid for the processor's life, the values
    // are the newest whole history the audio thread has handed over.
    const int pointCount = source.getScrollscopeNumPoints();
    const int halfHeight = getHeight() / 2;

    if (const float* envelope = source.getScrollscopeData (0))
    {
        g.setColour (juce::Colour (envelopeColour));
        for (int i = 0; i < pointCount; ++i)
        {
            // Points are stored as minimum and maximum pairs. With a half height of 60, a pair of
            // -0.5 and 0.5 starts at y 30 and is 60 pixels tall; silence still gets one pixel on
            // the centre line.
            const float minimum = envelope[2 * i], maximum = envelope[2 * i + 1];
            const int top = (int) ((float) halfHeight - (float) halfHeight * maximum);
            const int height = juce::jmax (1, (int) ((maximum - minimum) * (float) halfHeight));
            g.fillRect (i, top, 1, height);
        }
    }

    const auto curves = source.copyScrollscopeHistory (0);
    // The source may return fewer curves than it announced at construction, so both limits apply.
    for (int c = 0; c < numCurves && c < (int) curves.size(); ++c)
    {
        const float* values = curves[(size_t) c];
        if (values == nullptr || pointCount <= 0)
            continue;

        // Whole pixels, drawn through the pixel centres so a 1-pixel stroke fills one row.
        juce::Path path;
        for (int k = 0; k < pointCount; ++k)
        {
            // A reduction of -10 dB gives -3 * -10 = 30 and is drawn at y 30.5; deeper reduction
            // lies further down.
            const juce::Point<float> p ((float) k + 0.5f, (float) (int) ((float) curveScale * values[k]) + 0.5f);
            if (k == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (getCurveColour (c));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}
