/*
 * Shows the Doppler path pad, its knobs and the bypass switch, and follows the moving source with
 * a marker. The timer turns the processor's source position into editor coordinates and requests a
 * repaint when it has moved. paintOverChildren draws the marker, since the pad is a child
 * component and would cover anything drawn in paint. The bypass state reaches the pitch knob
 * through showBypassState, both at construction and when valueShown reports a change.
 */
#include "VDopplerView.h"

#include "processors/spectral/VDoppler.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
// These numbers serve both as parameter indexes and as control positions, so the rows of
// controlTable have to stay in parameter order. bypassControl in the class must keep the same
// value as bypassIndex.
constexpr int bypassIndex = 3;
constexpr int pitchIndex = 1;
constexpr int captionWidth = 100, captionHeight = 20, captionGap = 10, rowGap = 20;
constexpr int firstCaptionInset = 92;   // the first caption starts this far left of the pad
constexpr int toggleWidth = 80, toggleHeight = 20, toggleGap = 5;
constexpr int markerMargin = 10;

struct KnobSpec
{
    const char* caption;
    double interval;
};
constexpr KnobSpec knobSpecs[] = { { "Dist. Scale", 0.1 }, { "Pitch Scale", 0.01 }, { "Gain", 0.01 } };

std::vector<VParameterEditor::Control> controlTable()
{
    std::vector<VParameterEditor::Control> table;
    for (int i = 0; i < (int) std::size (knobSpecs); ++i)
        table.push_back (VParameterEditor::knob (i, knobSpecs[i].caption, {}, "", knobSpecs[i].interval));
    // The processor bypasses its pitch stage from the parameter: the switch is announced.
    table.push_back ({ bypassIndex, VParameterEditor::Kind::toggle, nullptr, {}, {}, 1.0, "", true });
    return table;
}
} // namespace

VDopplerView::VDopplerView (VDoppler& processor)
    : VParameterEditor (processor, controlTable(), editorWidth, editorHeight), doppler (processor), pad (processor)
{
    // Pitch scale 1 in the middle of the travel.
    getKnob (pitchIndex).setSkewFactorFromMidPoint (1.0);

    auto& bypass = getBypassToggle();
    bypass.setButtonText (TRANS ("Bypass"));
    bypass.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    // The stored value counts as on from 0.5 upwards. It is shown silently, so opening the editor
    // does not count as a click.
    if (const auto* parameter = processor.getParameterAt (bypassIndex))
        bypass.setToggleState (parameter->getPlainValue() >= 0.5f, juce::dontSendNotification);
    // An editor opened on a bypassed processor shows the pitch knob disabled from the start.
    showBypassState();

    startTimer (timerIntervalMs);
    addAndMakeVisible (pad);
    // Gives the pad its bounds before setPathPoints asks it to lay itself out.
    resized();
    setPathPoints();
}

VDopplerView::~VDopplerView()
{
    stopTimer();
    getBypassToggle().setLookAndFeel (nullptr);
}

void VDopplerView::setPathPoints()
{
    // Clearing first makes a reload replace the marks: reloading a four-point path leaves four
    // marks, not eight.
    pad.clearPoints();
    const auto points = doppler.getPathData().getPoints();
    // Just the number of points is carried over here; addDragPoint is given no position.
    for (int i = 0; i < points.size(); ++i)
        pad.addDragPoint();
    pad.repaint();
    pad.resized();
    doppler.rebuildPath();
}

void VDopplerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (padColour));
    g.fillRect (pad.getBounds());
}

void VDopplerView::paintOverChildren (juce::Graphics& g)
{
    // Edges included; a source off the pad (no path) is not drawn.
    const auto area = pad.getBounds().toFloat();
    // The marker starts at (-100, -100), outside the pad, so nothing is drawn until a tick brings
    // a position on the pad.
    const bool onPad = marker.x >= area.getX() && marker.x <= area.getRight() && marker.y >= area.getY() && marker.y <= area.getBottom();
    if (! isTimerRunning() || ! onPad)
        return;
    g.setColour (juce::Colour (markerColour));
    g.fillEllipse (juce::Rectangle<float> ((float) markerSize, (float) markerSize).withCentre (marker));
}

void VDopplerView::resized()
{
    pad.setBounds (padX, padY, padWidth, padHeight);

    const int rowY = pad.getBottom() + rowGap;
    // The first caption starts at 100 - 92 = 8 and its knob at 8 + 100 + 10 = 118. The next
    // caption begins at that knob's right edge.
    int x = pad.getX() - firstCaptionInset;
    for (int i = 0; i < numKnobs; ++i)
    {
        getCaption (i).setBounds (x, rowY, captionWidth, captionHeight);
        getKnob (i).setBounds (x + captionWidth + captionGap, rowY, knobWidth, knobHeight);
        x = getKnob (i).getRight();
    }
    const auto& pitch = getKnob (pitchIndex);
    // Centred under the pitch knob, which the loop above must already have placed.
    getBypassToggle().setBounds (pitch.getX() + pitch.getWidth() / 2 - toggleWidth / 2, pitch.getBottom() + toggleGap,
                                 toggleWidth, toggleHeight);
}

void VDopplerView::valueShown (int control)
{
    if (control == bypassControl)
        showBypassState();
}

void VDopplerView::showBypassState()
{
    const bool on = getBypassToggle().getToggleState();
    // The caption is disabled along with the knob so that the two look alike.
    getKnob (pitchIndex).setEnabled (! on);
    getCaption (pitchIndex).setEnabled (! on);
}

void VDopplerView::timerCallback()
{
    const auto source = doppler.getSourcePosition();
    // The source position is relative to the pad: (200, 50) becomes (300, 60) in the editor, with
    // the pad at (100, 10).
    const auto next = juce::Point<float> ((float) pad.getX() + source.x, (float) pad.getY() + source.y);
    if (next == marker)
        return;
    marker = next;
    // Repainting the whole pad erases the old mark as well as drawing the new one. The margin
    // covers the 5 pixels by which a mark centred on the edge sticks out.
    repaint (pad.getBounds().expanded (markerMargin));
}
