/*
 * Draws a half dial whose wedge and needle show a stereo direction and width, and ties it to a
 * width slider, number boxes and the Remove and Extract toggles. The angle and half width are the
 * state behind the drawing: a drag, the centre button or a parameter change sets them, then the
 * needle or wedge path is rebuilt and a repaint requested. Direction has no entry in the control
 * table, so it is read and written here directly, with a watcher reporting changes. Mode and
 * cutoff edits pass through userChanged, which filters them before they are written.
 */
#include "VStereoSourceSeparationView.h"

#include "processors/separation/VStereoSourceSeparation.h"
#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
// In radians, roughly 0.0006 degrees: enough to absorb float rounding when the centre direction is
// converted to an angle.
constexpr float centredTolerance = 1.0e-5f;
constexpr float directionRange = 90.0f;
// The gap is in Hz and is the narrowest band that userChanged lets through and dragEnded restores.
constexpr double widthStep = 0.1, cutoffStep = 1.0, cutoffGap = 10.0;
constexpr int modeRadioGroup = 1000;
constexpr float strokeThickness = 1.2f, ringThickness = 8.0f;

constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 captionColour = VPalette::caption;
constexpr juce::uint32 dimCaptionColour = VPalette::dimCaption;
constexpr juce::uint32 needleColour = VPalette::stereoNeedle;
constexpr juce::uint32 ringColour = VPalette::stereoRing;
constexpr juce::uint32 centreButtonColour = VPalette::fieldBackground, centreButtonOnColour = VPalette::button,
                       accentColour = VPalette::accent;

/** The needle, 25 x 268 units, tip up: a round base and a round tip joined by two long flanks. */
juce::Path makeNeedle()
{
    // Only the proportions drawn here are provisional: resized() stretches the shape to the dial,
    // and turnNeedle() rotates a copy of it.
    juce::Path p;
    p.startNewSubPath (25.0f, 255.699f);
    p.cubicTo (25.0f, 262.493f, 19.404f, 268.0f, 12.5f, 268.0f);
    p.cubicTo (5.597f, 268.0f, 0.0f, 262.493f, 0.0f, 255.699f);
    p.cubicTo (0.0f, 248.906f, 11.0f, 2.0f, 11.0f, 2.0f);
    p.cubicTo (11.0f, 2.0f, 11.032f, 1.999f, 11.086f, 1.997f);
    p.cubicTo (11.031f, 1.841f, 11.0f, 1.674f, 11.0f, 1.5f);
    p.cubicTo (11.0f, 0.672f, 11.672f, 0.0f, 12.5f, 0.0f);
    p.cubicTo (13.328f, 0.0f, 14.0f, 0.672f, 14.0f, 1.5f);
    p.cubicTo (14.0f, 1.667f, 13.971f, 1.827f, 13.921f, 1.977f);
    p.cubicTo (13.962f, 1.983f, 13.991f, 1.991f, 14.0f, 2.0f);
    p.cubicTo (14.034f, 2.034f, 25.0f, 249.458f, 25.0f, 255.699f);
    p.closeSubPath();
    p.setUsingNonZeroWinding (true);
    return p;
}

// Direction 0 gives pi (hard left), 45 gives pi / 2 (straight up) and 90 gives 0 (hard right).
// mouseDrag applies the inverse, so the two formulas must change together.
float angleForDirection (float direction) { return pi - direction / directionRange * pi; }
// Half the wedge's opening in radians: a width of 11.25 gives pi / 16, and the full 90 gives pi /
// 2, a wedge that fills the half dial.
float halfWidthFor (double width) { return (float) (width / directionRange * halfPi); }

std::unique_ptr<VLabel> makeLabel (juce::Component& owner, const juce::String& text, juce::uint32 colour,
                                   juce::Justification justification, bool bold)
{
    auto label = std::make_unique<VLabel>();
    label->setText (text, juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    label->setJustificationType (justification);
    // The program's Chinese typeface has no bold face of its own: its captions stay plain.
    if (bold && ! VLookAndFeel::isChineseLanguage())
        label->setFont (label->getFont().boldened());
    // Drags over the captions turn the dial as anywhere else above the pivot.
    label->setInterceptsMouseClicks (false, false);
    // The owner only displays the label; ownership stays with the returned pointer, which the
    // caller has to keep for as long as the label is to be shown.
    owner.addAndMakeVisible (*label);
    return label;
}

// The mute entry is the toggle captioned "Remove" and the solo entry the one captioned "Extract";
// userChanged keeps the two parameters opposite.
std::vector<VParameterEditor::Control> controlTable()
{
    using E = VParameterEditor;
    using P = VStereoSourceSeparation;
    // Mode writes are announced: the processor switches its engine.
    return { { P::widthParameter, E::Kind::slider, nullptr, {}, {}, widthStep },
             { P::muteParameter, E::Kind::toggle, nullptr, {}, {}, 1.0, "", true },
             { P::soloParameter, E::Kind::toggle, nullptr, {}, {}, 1.0, "", true },
             E::number (P::cutoff1Parameter, nullptr, {}, {}, cutoffStep, " Hz"),
             E::number (P::cutoff2Parameter, nullptr, {}, {}, cutoffStep, " Hz") };
}
} // namespace

/** An invisible binding to a parameter that has no control of its own: a change from outside
    (a preset, a reset) calls back on the message thread. */
class VStereoSourceSeparationView::ParameterWatcher : public QMHostParamControl
{
public:
    ParameterWatcher (VInternalAudioProcessor& p, int index, std::function<void()> onChange)
        : QMHostParamControl (p, index), callback (std::move (onChange)) {}
    // Unbinding has to happen here and not later: once this destructor is done, a refresh could no
    // longer reach the override below or use its callback.
    ~ParameterWatcher() override { unbind(); }

protected:
    void refreshFromParameter() override { callback(); }

private:
    std::function<void()> callback;
};

VStereoSourceSeparationView::VStereoSourceSeparationView (VStereoSourceSeparation& processor)
    : VParameterEditor (processor, controlTable(), editorWidth, editorHeight), separation (processor), angle (halfPi),
      halfWidth (pi / 16.0f)
{
    // Has to be filled before resized() runs, which scales this shape and derives the drawn needle
    // from it.
    needleShape = makeNeedle();

    // The cast to a reference throws if the width entry of the table ever produces another kind of
    // slider.
    auto& widthSlider = dynamic_cast<VSlider&> (getWidthSlider());
    widthSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    widthSlider.hideScaleTicks();

    widthBox.setRange (0.0, directionRange, widthStep);
    widthBox.setValue (readParameter (VStereoSourceSeparation::widthParameter), juce::dontSendNotification);
    // Box edits are handed to the width slider with a synchronous notification, so they take the
    // same route as a drag of the slider itself. valueShown copies the slider back into the box
    // silently, which keeps the two from calling each other in a loop.
    widthBoxListener.onValueChange = widthBoxListener.onDragEnd = [this]
    {
        getWidthSlider().setValue (widthBox.getValue(), juce::sendNotificationSync);
    };
    addAndMakeVisible (widthBox);

    modeCaption = makeLabel (*this, TRANS ("Mode"), captionColour, juce::Justification::centredRight, true);
    getRemoveButton().setButtonText (TRANS ("Remove"));
    getExtractButton().setButtonText (TRANS ("Extract"));
    for (auto* toggle : { &getRemoveButton(), &getExtractButton() })
    {
        // Joining a group can switch a partner off, so it is done silently: building the editor
        // must not count as a choice of mode.
        toggle->setRadioGroupId (modeRadioGroup, juce::dontSendNotification);
        toggle->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    }

    cutoffCaption = makeLabel (*this, TRANS ("Cutoff"), captionColour, juce::Justification::centredRight, true);
    centreButton = std::make_unique<juce::TextButton> ("C");
    centreButton->setColour (juce::TextButton::buttonColourId, juce::Colour (centreButtonColour));
    centreButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (centreButtonOnColour));
    centreButton->setColour (juce::TextButton::textColourOffId, juce::Colour (accentColour));
    centreButton->setColour (juce::TextButton::textColourOnId, juce::Colour (accentColour));
    centreButton->setToggleState (true, juce::dontSendNotification);
    centreButton->onClick = [this] { centre(); };
    addAndMakeVisible (*centreButton);

    directionCaption = makeLabel (*this, TRANS ("Direction") + "  ", captionColour, juce::Justification::centred, true);
    mark = makeLabel (*this, TRANS ("M"), captionColour, juce::Justification::centred, false);
    readout = makeLabel (*this, "0", captionColour, juce::Justification::centred, false);
    widthCaption = makeLabel (*this, TRANS ("Width") + "     +/-", captionColour, juce::Justification::centred, true);
    lowMark = makeLabel (*this, TRANS ("L"), captionColour, juce::Justification::centred, false);
    highMark = makeLabel (*this, TRANS ("H"), captionColour, juce::Justification::centred, false);
    for (auto* small : { lowMark.get(), highMark.get() })
        small->setFont (juce::Font (12.0f));
    centreCaption = makeLabel (*this, TRANS ("Center"), dimCaptionColour, juce::Justification::centred, false);
    leftCaption = makeLabel (*this, TRANS ("Left"), dimCaptionColour, juce::Justification::centred, true);
    rightCaption = makeLabel (*this, TRANS ("Right"), dimCaptionColour, juce::Justification::centred, true);
    for (auto* side : { leftCaption.get(), rightCaption.get() })
        side->setFont (directionCaption->getFont());

    // Created once the labels, boxes and centre button exist, because its callback dereferences
    // them.
    directionWatcher = std::make_unique<ParameterWatcher> (processor, VStereoSourceSeparation::directionParameter,
                                                           [this] { updateFromParameters(); });

    // This first layout uses the angle and half width from the initialiser list;
    // updateFromParameters() below replaces them with the processor's values.
    resized();
    setWantsKeyboardFocus (true);
    updateFromParameters();
}

VStereoSourceSeparationView::~VStereoSourceSeparationView()
{
    // Goes first so that no parameter change can call back into a view that is being taken apart.
    directionWatcher.reset();
    for (auto* toggle : { &getRemoveButton(), &getExtractButton() })
        toggle->setLookAndFeel (nullptr);
}

float VStereoSourceSeparationView::readParameter (int index) const
{
    const auto* parameter = separation.getParameterAt (index);
    return parameter != nullptr ? parameter->getPlainValue() : 0.0f;
}

bool VStereoSourceSeparationView::isCentred (float a)
{
    // Compares angles in radians, where pi / 2 is straight up; a direction of 45 is the centred
    // one.
    return std::abs (a - halfPi) <= centredTolerance;
}

juce::String VStereoSourceSeparationView::getMark() const { return mark->getText(); }
juce::String VStereoSourceSeparationView::getReadout() const { return readout->getText(); }
juce::Colour VStereoSourceSeparationView::getWedgeColour() const
{
    // Extract must be on and Remove off to get the extract colour; both on or both off falls back
    // to the remove colour.
    const bool extracting = ! getRemoveButton().getToggleState() && getExtractButton().getToggleState();
    return juce::Colour (extracting ? extractColour : removeColour);
}

void VStereoSourceSeparationView::resized()
{
    const auto pivot = getPivot();
    const float r = radius;
    rebuildWedge();
    // The fit ignores the proportions: 10 pixels wide and 0.7 of the radius tall, ending on the
    // pivot. It is computed from the shape's current bounds, so running resized() again does not
    // shrink the needle further. The shape itself stays upright, and turnNeedle() must follow to
    // refresh the drawn copy.
    needleShape.applyTransform (needleShape.getTransformToScaleToFit (
        juce::Rectangle<float> ((float) cx - 5.0f, pivot.y - r + 0.3f * r, 10.0f, 0.7f * r), false));
    turnNeedle();

    const int needleBottom = (int) pivot.y;   // the fitted needle ends on the pivot line
    directionCaption->setBounds (cx - (int) r, 20, 80, 25);
    mark->setBounds (135, 20, 30, 25);
    readout->setBounds (155, 20, 60, 25);
    centreButton->setBounds (cx - 14, 20, 28, 22);
    widthCaption->setBounds (centreButton->getRight() + 30, 20, 100, 25);
    widthBox.setBounds (widthCaption->getX() + 110, 24, 40, 17);
    getWidthSlider().setBounds (cx - 100, needleBottom + 10, 200, 25);
    // From here each row reads the bounds of components placed just before it, so a caption has to
    // be placed ahead of the controls beside and below it.
    modeCaption->setBounds (100, needleBottom + 40, 80, 30);
    getRemoveButton().setBounds (200, modeCaption->getY(), 80, 30);
    getExtractButton().setBounds (290, modeCaption->getY(), 80, 30);
    cutoffCaption->setBounds (60, modeCaption->getBottom() + 5, 120, 30);
    auto& low = getLowCutoffBox();
    auto& high = getHighCutoffBox();
    low.setBounds (cutoffCaption->getRight() + 40, cutoffCaption->getY() + 5, 70, 20);
    lowMark->setBounds (low.getX() - 20, low.getY(), 20, 20);
    high.setBounds (low.getRight() + 40, low.getY(), 70, 20);
    highMark->setBounds (high.getX() - 20, high.getY(), 20, 20);
    leftCaption->setBounds (cx - (int) r - 35, needleBottom + 5, 70, 20);
    rightCaption->setBounds (cx + (int) r - 35, needleBottom + 5, 70, 20);
    centreCaption->setBounds (cx - 35, needleBottom - (int) r - 30, 70, 20);
}

void VStereoSourceSeparationView::rebuildWedge()
{
    const auto pivot = getPivot();
    const float towards = halfPi - angle;   // clockwise from straight up
    wedge.clear();
    wedge.startNewSubPath (pivot);
    // Arc angles run clockwise from straight up. The added full turn leaves the arc where it is
    // and keeps both ends positive, even at hard left with the widest wedge, where the start would
    // be -pi. The final false continues from the pivot instead of starting a new sub-path, which
    // makes the outline a closed sector.
    wedge.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, towards - halfWidth + 2.0f * pi,
                         towards + halfWidth + 2.0f * pi, false);
    wedge.closeSubPath();
}

void VStereoSourceSeparationView::turnNeedle()
{
    const auto pivot = getPivot();
    // Each turn starts from the upright shape, so the rotation is absolute and rounding does not
    // build up over a long drag. Hard left, with an angle of pi, turns it by -pi / 2.
    needle = needleShape;
    needle.applyTransform (juce::AffineTransform::rotation (halfPi - angle, pivot.x, pivot.y));
}

void VStereoSourceSeparationView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    const juce::PathStrokeType stroke (strokeThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    g.setColour (getWedgeColour());
    g.fillPath (wedge);
    g.strokePath (wedge, stroke);

    g.setColour (juce::Colour (needleColour));
    g.fillPath (needle);
    g.strokePath (needle, stroke);

    // Drawn after the wedge and needle so that the ring stays on top where they overlap.
    g.setColour (juce::Colour (ringColour));
    g.drawEllipse (juce::Rectangle<float> ((float) cx - radius, 80.0f, (float) dialBoxWidth - 10.0f, 2.0f * cy - 10.0f),
                   ringThickness);
    juce::Path topMark;
    topMark.addTriangle ((float) cx - 6.0f, 80.0f, (float) cx + 6.0f, 80.0f, (float) cx, 93.0f);
    g.fillPath (topMark);

    // Everything below the pivot line is hidden: a half dial.
    const int pivotY = (int) getPivot().y;
    // Child components paint after this method, so the captions and controls below the pivot
    // remain visible.
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (0, pivotY, getWidth(), getHeight() - pivotY);
}

void VStereoSourceSeparationView::showAngle()
{
    const float upper = halfPi + centredTolerance, lower = halfPi - centredTolerance;
    // The readout is the deviation from straight up in degrees, without a sign, and the mark
    // supplies the side: a direction of 20 is an angle of 140 degrees and shows "L" and 50.0.
    mark->setText (angle > upper ? TRANS ("L") : angle < lower ? TRANS ("R") : TRANS ("M"), juce::sendNotification);
    readout->setText (juce::String::formatted ("%.1f", (double) (std::abs (angle - halfPi) * 180.0f / pi)),
                      juce::dontSendNotification);
}

void VStereoSourceSeparationView::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    // The pointer may go up to 10 pixels below the reference point used further down. In that
    // strip dy is zero or negative and the direction snaps to one end; lower positions are
    // ignored, leaving the dial as it was.
    if (position.y > cy + 110)
        return;

    // The reference point lies 25 pixels below the drawn pivot.
    const auto dy = (float) ((cy + 100) - position.y);
    const auto dx = (float) (position.x - cx);
    if (dy > 0.0f)
    {
        // The test for zero avoids a division by zero straight above the reference point. Left of
        // it the arctangent is negative and needs half a turn added: dx = -50 and dy = 50 give -pi
        // / 4, then 3 pi / 4, which is written as direction 22.5.
        angle = dx == 0.0f ? halfPi : std::atan (dy / dx);
        if (angle < 0.0f)
            angle += pi;
    }
    else
    {
        angle = dx < 0.0f ? pi : 0.0f;
    }

    const float direction = juce::jlimit (0.0f, directionRange, (pi - angle) / pi * directionRange);
    separation.setParameterValue (VStereoSourceSeparation::directionParameter, direction, false);
    // The dial is redrawn from the pointer's angle at once and does not depend on the watcher
    // reporting the write.
    showAngle();
    turnNeedle();
    rebuildWedge();
    centreButton->setToggleState (isCentred (angle), juce::dontSendNotification);
    repaint();
}

void VStereoSourceSeparationView::updateFromParameters()
{
    // Runs at construction and whenever the watcher reports the direction. The angle is recomputed
    // from the stored parameter, replacing whatever a drag or the centre button left in the field.
    angle = angleForDirection (readParameter (VStereoSourceSeparation::directionParameter));
    showAngle();
    turnNeedle();
    if (centreButton->getToggleState() != isCentred (angle))
        centreButton->setToggleState (isCentred (angle), juce::dontSendNotification);

    // Shown, not written: the width is what the processor holds.
    const float width = readParameter (VStereoSourceSeparation::widthParameter);
    widthBox.setValue (width, juce::dontSendNotification);
    getWidthSlider().setValue (width, juce::dontSendNotification);
    halfWidth = halfWidthFor (width);
    rebuildWedge();
    repaint();
}

void VStereoSourceSeparationView::centre()
{
    angle = halfPi;
    mark->setText (TRANS ("M"), juce::sendNotification);
    readout->setText ("0", juce::dontSendNotification);
    // Half the range is 45, which angleForDirection maps back to a quarter turn, so a later
    // refresh from the parameter leaves the needle upright.
    separation.setParameterValue (VStereoSourceSeparation::directionParameter, directionRange / 2.0f, false);
    turnNeedle();
    rebuildWedge();
    centreButton->setToggleState (true, juce::dontSendNotification);
    repaint();
}

void VStereoSourceSeparationView::userChanged (int control, float plainValue)
{
    if (control == removeControl || control == extractControl)
    {
        // The toggle switched on sets the mode, its radio partner switching off writes nothing;
        // a click on the mode in force changes nothing.
        const bool extract = control == extractControl;
        const int wanted = extract ? StereoSourceSeparationEngine::solo : StereoSourceSeparationEngine::mute;
        // The toggle that goes off arrives with a value below 1 and stops here; without this test
        // it would ask for the mode being left.
        if (plainValue >= 1.0f && separation.getMode() != wanted)
        {
            // The two parameters are written as a pair, solo first. Coming from the opposite mode,
            // both are briefly on (towards extract) or both off (towards remove) until the second
            // write.
            separation.setParameterValue (VStereoSourceSeparation::soloParameter, extract ? 1.0f : 0.0f, true);
            separation.setParameterValue (VStereoSourceSeparation::muteParameter, extract ? 0.0f : 1.0f, true);
        }
        return;
    }
    // Only a band of at least 10 Hz is written; the end of a drag pulls the box back into it.
    if ((control == lowCutoffControl && plainValue > getHighCutoffBox().getValue() - cutoffGap)
        || (control == highCutoffControl && plainValue < getLowCutoffBox().getValue() + cutoffGap))
        return;
    // With the high box at 200 Hz, a low value of 190 gets here and 191 does not. Controls other
    // than the toggles and cutoffs come through unfiltered.
    VParameterEditor::userChanged (control, plainValue);
}

void VStereoSourceSeparationView::valueShown (int control)
{
    if (control == widthControl)
    {
        // The wedge follows the slider's displayed value, so it stays in step with the slider
        // without reading the parameter again.
        const double value = getWidthSlider().getValue();
        halfWidth = halfWidthFor (value);
        rebuildWedge();
        widthBox.setValue (value, juce::dontSendNotification);
    }
    // Needed for the other controls too, since the wedge colour depends on the mode toggles.
    repaint();
}

void VStereoSourceSeparationView::dragEnded (int control)
{
    auto& low = getLowCutoffBox();
    auto& high = getHighCutoffBox();
    // A drag can leave a box showing a value that userChanged refused. With high at 200 and low
    // let go at 195, low becomes 190, which just passes the filter; the synchronous notification
    // sends the correction along as an ordinary edit. The box that was dragged gives way, and the
    // other one stays put.
    if (control == lowCutoffControl && low.getValue() > high.getValue() - cutoffGap)
        low.setValue (high.getValue() - cutoffGap, juce::sendNotificationSync);
    else if (control == highCutoffControl && high.getValue() < low.getValue() + cutoffGap)
        high.setValue (low.getValue() + cutoffGap, juce::sendNotificationSync);
}
